#pragma once
#include "core/Win32.h"
#include <stdint.h>
#include "core/Array.h"
#include "core/Str.h"

// The state that every copy of one open File shares.
struct FileRecord {
    int32_t refcount;
    bool failed;       // sticky: after any failed system call only closing and releasing remain useful
    Str name;          // the subject of every error about this file
    HANDLE handle;     // INVALID_HANDLE_VALUE once closed
    int32_t kind;      // kFileKindRead or kFileKindWrite
    ByteArray buffer;  // its size is the buffer size; empty means unbuffered
    int32_t filled;    // reading: valid bytes in the buffer
    int32_t cursor;    // reading: next unread byte; writing: bytes waiting in the buffer
};

// Modes of File::Open.
constexpr int32_t kFileModeRead = 0;       // read access, others may read too
constexpr int32_t kFileModeCreate = 2;     // read and write access, no sharing, always created anew
constexpr int32_t kFileModeCreateNew = 3;  // the same, but fails when the name exists (even as a link)

constexpr int32_t kFileKindRead = 0;
constexpr int32_t kFileKindWrite = 2;

// Encodings of the text operations.
constexpr int32_t kEncodingUtf8 = 0;
constexpr int32_t kEncodingUtf16Le = 1;
constexpr int32_t kEncodingUtf16Be = 2;
constexpr int32_t kEncodingSingleByte = 3;

// A Windows file handle with an optional buffer, a sticky failure flag and text output. Copies
// share one FileRecord; releasing the last copy closes the handle without flushing, so output that
// must reach the disk needs Close first. Every failure names the file: WinError with the system's
// code, or InternalError for a call on a file that is not open or has failed.
class File {
public:
    File() noexcept : encoding(kEncodingUtf8), translateNewlines(false), record(nullptr) {}
    File(const File& other) noexcept;
    File(File&& other) noexcept;
    File& operator=(const File& other) noexcept;
    File& operator=(File&& other) noexcept;
    ~File() { Release(); }

    // Closes and releases what the File held, then opens name. A positive bufferSize is a size in
    // bytes, -k means k KiB, 0 unbuffered. A failed open leaves the File empty.
    void Open(const Str& name, int32_t mode, int32_t bufferSize);
    // Fewer bytes than count only at the end of the file.
    int32_t Read(int32_t count, void* destination);
    // The same at an offset, for an unbuffered file; the file position does not matter.
    int32_t ReadAt(int64_t offset, int32_t count, void* destination);
    // All count bytes, or an error.
    void Write(int32_t count, const void* source);
    void Flush();
    int64_t Size();
    // Flushes waiting output unless the file has failed, then closes the handle. The record lives
    // on until the last copy is released.
    void Close();
    // Drops this copy's share; the last one closes the handle (no flush) and frees the record.
    void Release() noexcept;

    void WriteChar(uint32_t codePoint);
    // Surrogate pairs are written as one code point, lone surrogates as they are.
    void WriteText(const wchar_t* text, int32_t count);
    void WriteText(const Str& text) { WriteText(text.Text(), text.Length()); }

    // UTF-8 without byte-order mark, line feeds as CR LF, unbuffered, created anew.
    static File CreateText(const Str& name);
    // Unbuffered, created anew.
    static File CreateBinary(const wchar_t* name);
    // Unbuffered, a name that does not exist yet; WinError 80 when it does.
    static File CreateNewBinary(const Str& name);

    bool IsOpen() const noexcept { return record && record->handle != INVALID_HANDLE_VALUE; }
    bool Failed() const noexcept { return record && record->failed; }
    // The name the file was opened with; null when nothing is open.
    Str Name() const noexcept { return record ? record->name : Str(); }
    // The system's handle for calls that File does not make itself; INVALID_HANDLE_VALUE when
    // nothing is open. It stays owned by the File.
    HANDLE Handle() const noexcept { return record ? record->handle : INVALID_HANDLE_VALUE; }

    int32_t encoding;
    bool translateNewlines;

private:
    FileRecord& Usable();
    [[noreturn]] void Fail(uint32_t code);
    void Refill();

    FileRecord* record;
};

// The path at which the system reached an open file or folder, links followed, in the "\\?\" form
// that it gives; empty when it cannot tell.
Str FinalPathOfHandle(HANDLE handle);
