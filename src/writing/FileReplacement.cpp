#include "writing/FileReplacement.h"
#include <ntsecapi.h>
#include <wchar.h>
#include "core/Error.h"
#include "writing/FilePlacement.h"

namespace {

// Tries before giving up on unforeseeable names that all exist: only a broken random source gets
// there.
constexpr int kTemporaryNameTries = 8;

bool NameExists(const Error& error)
{
    return error.Code() == ERROR_FILE_EXISTS || error.Code() == ERROR_ALREADY_EXISTS;
}

}  // namespace

// Set on the handle that wrote the bytes: the file system keeps a time set this way when the handle is
// closed, and the move keeps it too, so the destination needs no second open. Creation and access times stay
// as the system set them (zero means "leave it"). A failure is ignored, as a time that could not be set
// always was: the bytes are complete either way, and the close is still checked.
void StampWrittenFile(HANDLE file, const FILETIME& time)
{
    FILE_BASIC_INFO info = {};
    info.LastWriteTime.LowPart = time.dwLowDateTime;
    info.LastWriteTime.HighPart = LONG(time.dwHighDateTime);
    info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    SetFileInformationByHandle(file, FileBasicInfo, &info, sizeof info);
}

Str UnforeseeableName(const Str& path, const wchar_t* ending)
{
    uint8_t random[8];
    if (!RtlGenRandom(random, sizeof random))
        throw InternalError();
    wchar_t suffix[1 + 2 * sizeof random];
    suffix[0] = L'.';
    for (size_t i = 0; i < sizeof random; i++) {
        suffix[1 + 2 * i] = L"0123456789abcdef"[random[i] >> 4];
        suffix[2 + 2 * i] = L"0123456789abcdef"[random[i] & 15];
    }
    Str name = Str::Concat(path.Text(), path.Length(), suffix, int32_t(sizeof suffix / sizeof suffix[0]));
    name.Append(ending, int32_t(wcslen(ending)));
    return name;
}

FileReplacement::FileReplacement(const Str& destination, int32_t bufferSize)
    : destination(destination), completed(false)
{
    try {
        file.Open(destination, kFileModeCreateNew, bufferSize);
        return;
    } catch (const Error& error) {
        if (!NameExists(error))
            throw;
    }
    for (int attempt = 1;; attempt++) {
        Str name = UnforeseeableName(destination, L"$$");
        try {
            file.Open(name, kFileModeCreateNew, bufferSize);
            temporary = name;
            return;
        } catch (const Error& error) {
            if (!NameExists(error) || attempt == kTemporaryNameTries)
                throw;
        }
    }
}

FileReplacement::~FileReplacement()
{
    if (completed)
        return;
    file.Release();
    DeleteFileW(Replaces() ? temporary.Text() : destination.Text());
}

// Written on the handle, not through File::Write: a write that only partly fits is taken as far as
// it went, and the next one tells why the rest did not. Windows fails a write onto a full disk with
// ERROR_DISK_FULL, which the user is asked about; wine writes what fits and reports success with the
// shorter count, and only the next write fails with ERROR_DISK_FULL.
void FileReplacement::Write(const uint8_t* data, uint32_t count)
{
    file.Flush();
    while (count > 0) {
        DWORD piece = count > 0x40000000u ? 0x40000000u : count;
        DWORD written = 0;
        if (!WriteFile(file.Handle(), data, piece, &written, nullptr))
            ThrowLastError(file.Name().Text());
        if (written == 0)
            ThrowWinError(ERROR_WRITE_FAULT, file.Name().Text());
        data += written;
        count -= written;
    }
}

void FileReplacement::Complete(const FILETIME* time)
{
    file.Flush();
    if (time)
        StampWrittenFile(file.Handle(), *time);
    file.Close();
    if (Replaces()) {
        // ReplaceFile deletes the temporary file when the move fails.
        completed = true;
        ReplaceFile(destination, nullptr, temporary);
        return;
    }
    completed = true;
}
