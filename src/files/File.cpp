/*
 * Reads and writes files through a counted record that holds the Windows handle, the name for
 * errors, the buffer and the failure flag. Open completes a record before the File points to it,
 * and each transfer passes Usable first, which refuses a closed or failed record. Text goes from
 * WriteText through WriteChar to Write, which either calls the system at once or fills the buffer
 * that Flush empties. Encoding and newline translation belong to each File and are copied with it,
 * while position and failure are shared. The count is a plain integer without locking, so copies
 * of one file belong on one thread.
 */
#include "files/File.h"
#include <new>
#include <string.h>
#include "core/Error.h"

File::File(const File& other) noexcept
    : encoding(other.encoding), translateNewlines(other.translateNewlines), record(other.record)
{
    if (record)
        record->refcount++;
}

File::File(File&& other) noexcept
    : encoding(other.encoding), translateNewlines(other.translateNewlines), record(other.record)
{
    other.record = nullptr;
}

File& File::operator=(const File& other) noexcept
{
    // The new share is counted before the old one is dropped, so assigning a File to itself or to
    // another copy of the same file cannot end the record midway: a sole holder goes 1, 2, 1.
    if (other.record)
        other.record->refcount++;
    Release();
    record = other.record;
    encoding = other.encoding;
    translateNewlines = other.translateNewlines;
    return *this;
}

File& File::operator=(File&& other) noexcept
{
    // Without this test a move onto itself would release the record and leave the File empty.
    if (this != &other) {
        Release();
        record = other.record;
        other.record = nullptr;
        encoding = other.encoding;
        translateNewlines = other.translateNewlines;
    }
    return *this;
}

void File::Release() noexcept
{
    // The pointer is cleared first, so a second Release does nothing. With two copies the count
    // goes from 2 to 1 and the handle stays open; the next Release takes it to 0 and frees
    // everything.
    FileRecord* r = record;
    record = nullptr;
    if (!r || --r->refcount > 0)
        return;
    if (r->handle != INVALID_HANDLE_VALUE)
        CloseHandle(r->handle);
    delete r;
}

namespace {

struct OpenArguments {
    DWORD access;
    DWORD sharing;
    DWORD creation;
    int32_t kind;
};

OpenArguments ArgumentsFor(int32_t mode)
{
    switch (mode) {
        case kFileModeRead:
            return {GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, kFileKindRead};
        case kFileModeCreate:
            return {GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS, kFileKindWrite};
        case kFileModeCreateNew:
            return {GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW, kFileKindWrite};
        default:
            throw InternalError();
    }
}

// Turns Open's size into bytes: 4096 stays 4096 and -64 becomes 65536. The lowest size taken is
// -2097151, because one KiB more would not fit in int32_t.
int32_t BufferBytes(int32_t bufferSize)
{
    if (bufferSize >= 0)
        return bufferSize;
    if (bufferSize < -(INT32_MAX / 1024))
        throw InternalError();
    return -bufferSize * 1024;
}

// Owns a record until it is handed to a File, so that every error on the way frees it.
struct RecordOwner {
    FileRecord* record;
    ~RecordOwner()
    {
        if (!record)
            return;
        if (record->handle != INVALID_HANDLE_VALUE)
            CloseHandle(record->handle);
        delete record;
    }
};

}  // namespace

void File::Open(const Str& name, int32_t mode, int32_t bufferSize)
{
    // Close acts on the shared record, so other copies of the old file find it closed too. If it
    // fails, this share is still dropped before the error goes on, and the new file is not opened.
    if (record) {
        try {
            Close();
        } catch (...) {
            Release();
            throw;
        }
        Release();
    }
    OpenArguments arguments = ArgumentsFor(mode);
    int32_t bytes = BufferBytes(bufferSize);

    RecordOwner owner{new (std::nothrow) FileRecord()};
    if (!owner.record)
        throw MemoryError();
    FileRecord& r = *owner.record;
    r.refcount = 1;
    // RecordOwner closes any handle but this value, so it has to be set before a later step can
    // fail.
    r.handle = INVALID_HANDLE_VALUE;
    r.kind = arguments.kind;
    if (bytes > 0)
        r.buffer.Resize(bytes);
    r.name = name;

    r.handle = CreateFileW(name.Text(), arguments.access, arguments.sharing, nullptr, arguments.creation,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (r.handle == INVALID_HANDLE_VALUE) {
        // Kept because the second attempt overwrites the system's last error; when both fail, the
        // first reason is reported.
        DWORD firstError = GetLastError();
        // A program that holds our own file (or any file we only read) may have opened it with
        // delete access; asking for delete sharing too lets us in beside it.
        if (r.kind == kFileKindRead &&
            (firstError == ERROR_ACCESS_DENIED || firstError == ERROR_SHARING_VIOLATION))
            r.handle = CreateFileW(name.Text(), arguments.access, arguments.sharing | FILE_SHARE_DELETE,
                                   nullptr, arguments.creation, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (r.handle == INVALID_HANDLE_VALUE)
            ThrowWinError(firstError, name.Text());
    }
    // From here the File owns the record; clearing the owner keeps its destructor from deleting
    // it.
    record = owner.record;
    owner.record = nullptr;
}

FileRecord& File::Usable()
{
    if (!record || record->failed || record->handle == INVALID_HANDLE_VALUE)
        throw InternalError();
    return *record;
}

// Marks the record before throwing, so every copy refuses further transfers afterwards. It needs a
// record, which its callers have already checked.
void File::Fail(uint32_t code)
{
    record->failed = true;
    ThrowWinError(code, record->name.Text());
}

void File::Refill()
{
    FileRecord& r = *record;
    DWORD got = 0;
    if (!ReadFile(r.handle, r.buffer.Data(), static_cast<DWORD>(r.buffer.Count()), &got, nullptr))
        Fail(GetLastError());
    // Cursor and count change only after a successful read. A count of 0 is how Read learns that
    // the file has ended.
    r.cursor = 0;
    r.filled = static_cast<int32_t>(got);
}

int32_t File::Read(int32_t count, void* destination)
{
    FileRecord& r = Usable();
    if (count < 0)
        throw InternalError();
    // Unbuffered files get a single ReadFile straight into destination.
    if (r.buffer.Count() == 0) {
        DWORD got = 0;
        if (!ReadFile(r.handle, destination, static_cast<DWORD>(count), &got, nullptr))
            Fail(GetLastError());
        return static_cast<int32_t>(got);
    }
    uint8_t* out = static_cast<uint8_t*>(destination);
    int32_t done = 0;
    // Takes what the buffer still holds, then refills. For 5000 bytes from a 4500-byte file with a
    // 4096-byte buffer, the refills bring 4096, 404 and 0, and the result is 4500.
    while (done < count) {
        if (r.cursor >= r.filled) {
            Refill();
            if (r.filled == 0)
                break;
        }
        int32_t n = r.filled - r.cursor;
        if (n > count - done)
            n = count - done;
        memcpy(out + done, r.buffer.Data() + r.cursor, n);
        r.cursor += n;
        done += n;
    }
    return done;
}

int32_t File::ReadAt(int64_t offset, int32_t count, void* destination)
{
    FileRecord& r = Usable();
    // A buffered file is refused: reading at an offset also moves the position of a synchronous
    // handle, so the next Refill would continue from the wrong place.
    if (count < 0 || offset < 0 || r.buffer.Count() != 0)
        throw InternalError();
    uint8_t* out = static_cast<uint8_t*>(destination);
    int32_t done = 0;
    while (done < count) {
        OVERLAPPED at = {};
        // The 64-bit offset is split into halves: 0x100000010 gives Offset 0x10 and OffsetHigh 1.
        at.Offset = DWORD(uint64_t(offset + done));
        at.OffsetHigh = DWORD(uint64_t(offset + done) >> 32);
        DWORD got = 0;
        if (!ReadFile(r.handle, out + done, DWORD(count - done), &got, &at)) {
            DWORD code = GetLastError();
            // With an explicit offset the system reports the end of the file as an error. It is an
            // ordinary short read here and must not mark the file as failed.
            if (code == ERROR_HANDLE_EOF)
                break;
            Fail(code);
        }
        if (got == 0)
            break;
        done += int32_t(got);
    }
    return done;
}

void File::Write(int32_t count, const void* source)
{
    FileRecord& r = Usable();
    if (count < 0)
        throw InternalError();
    if (r.buffer.Count() == 0) {
        DWORD written = 0;
        if (!WriteFile(r.handle, source, static_cast<DWORD>(count), &written, nullptr))
            Fail(GetLastError());
        if (written != static_cast<DWORD>(count))
            Fail(ERROR_WRITE_FAULT);
        return;
    }
    const uint8_t* in = static_cast<const uint8_t*>(source);
    int32_t size = r.buffer.Count();
    // A full buffer is flushed only when more bytes arrive. With 4096 bytes of buffer, writing
    // 5000 sends 4096 to the system and leaves 904 waiting; writing exactly 4096 leaves them all
    // waiting.
    while (count > 0) {
        if (r.cursor == size)
            Flush();
        int32_t n = size - r.cursor;
        if (n > count)
            n = count;
        memcpy(r.buffer.Data() + r.cursor, in, n);
        r.cursor += n;
        in += n;
        count -= n;
    }
}

void File::Flush()
{
    FileRecord& r = Usable();
    if (r.cursor == 0)
        return;
    DWORD written = 0;
    if (!WriteFile(r.handle, r.buffer.Data(), static_cast<DWORD>(r.cursor), &written, nullptr))
        Fail(GetLastError());
    if (written != static_cast<DWORD>(r.cursor))
        Fail(ERROR_DISK_FULL);
    // Reached only when all waiting bytes were written; after an error the cursor stays and the
    // file counts as failed.
    r.cursor = 0;
}

int64_t File::Size()
{
    // Asks the system, so bytes still waiting in the buffer are not counted.
    FileRecord& r = Usable();
    LARGE_INTEGER size;
    if (!GetFileSizeEx(r.handle, &size))
        Fail(GetLastError());
    return size.QuadPart;
}

void File::Close()
{
    if (!record || record->handle == INVALID_HANDLE_VALUE)
        return;
    // The kind matters because in a file opened for reading the cursor counts bytes already read,
    // not output that waits.
    if (!record->failed && record->kind == kFileKindWrite && record->cursor > 0)
        Flush();
    HANDLE handle = record->handle;
    // Marked closed before the call, so that a failing CloseHandle is not repeated by Release.
    record->handle = INVALID_HANDLE_VALUE;
    if (!CloseHandle(handle))
        Fail(GetLastError());
}

namespace {

// Standard UTF-8 of one code point up to 10FFFF; returns the number of bytes.
int32_t EncodeUtf8(uint32_t codePoint, uint8_t* bytes)
{
    if (codePoint < 0x80) {
        bytes[0] = static_cast<uint8_t>(codePoint);
        return 1;
    }
    int32_t count = codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
    static const uint8_t kLead[] = {0, 0, 0xC0, 0xE0, 0xF0};
    // Fills from the last byte back, six bits at a time; what remains goes beside the length mark
    // in the first byte. 20AC takes three bytes: AC, then 82, then E2 in front.
    for (int32_t i = count - 1; i > 0; i--) {
        bytes[i] = static_cast<uint8_t>(0x80 | (codePoint & 0x3F));
        codePoint >>= 6;
    }
    bytes[0] = static_cast<uint8_t>(kLead[count] | codePoint);
    return count;
}

// One or two UTF-16 units; returns the number of units.
int32_t EncodeUtf16(uint32_t codePoint, uint16_t* units)
{
    if (codePoint < 0x10000) {
        units[0] = static_cast<uint16_t>(codePoint);
        return 1;
    }
    // 1F600 less 10000 is F600, whose upper bits 3D give D83D. The subtraction leaves the low ten
    // bits alone, so the second unit can take them from the code point itself: DE00.
    units[0] = static_cast<uint16_t>(0xD800 | ((codePoint - 0x10000) >> 10));
    units[1] = static_cast<uint16_t>(0xDC00 | (codePoint & 0x3FF));
    return 2;
}

int32_t UnitsToBytes(const uint16_t* units, int32_t count, bool littleEndian, uint8_t* bytes)
{
    for (int32_t i = 0; i < count; i++) {
        uint8_t low = static_cast<uint8_t>(units[i]);
        uint8_t high = static_cast<uint8_t>(units[i] >> 8);
        bytes[2 * i] = littleEndian ? low : high;
        bytes[2 * i + 1] = littleEndian ? high : low;
    }
    return 2 * count;
}

}  // namespace

void File::WriteChar(uint32_t codePoint)
{
    // The encoding is a public field and indexes the tables below, so its range is checked on
    // every call.
    if (encoding < kEncodingUtf8 || encoding > kEncodingSingleByte || codePoint > 0x10FFFF)
        throw InternalError();
    if (codePoint == '\n' && translateNewlines) {
        static const uint8_t kCrLf[][4] = {
            {0x0D, 0x0A}, {0x0D, 0, 0x0A, 0}, {0, 0x0D, 0, 0x0A}, {0x0D, 0x0A}};
        static const int32_t kCrLfLength[] = {2, 4, 4, 2};
        Write(kCrLfLength[encoding], kCrLf[encoding]);
        return;
    }
    uint8_t bytes[4];
    uint16_t units[2];
    int32_t n = 1;
    switch (encoding) {
        case kEncodingUtf8:
            n = EncodeUtf8(codePoint, bytes);
            break;
        case kEncodingUtf16Le:
        case kEncodingUtf16Be:
            // EncodeUtf16 runs while the arguments are evaluated, so units is filled before
            // UnitsToBytes reads it.
            n = UnitsToBytes(units, EncodeUtf16(codePoint, units), encoding == kEncodingUtf16Le, bytes);
            break;
        default:
            // Only the low eight bits are kept.
            bytes[0] = static_cast<uint8_t>(codePoint);
            break;
    }
    Write(n, bytes);
}

void File::WriteText(const wchar_t* text, int32_t count)
{
    for (int32_t i = 0; i < count; i++) {
        uint32_t unit = static_cast<uint16_t>(text[i]);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < count) {
            uint32_t next = static_cast<uint16_t>(text[i + 1]);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                // D83D DE00 gives 10000 + F400 + 200 = 1F600. The extra step of i passes over the
                // second unit.
                WriteChar(0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
                i++;
                continue;
            }
        }
        WriteChar(unit);
    }
}

File File::CreateText(const Str& name)
{
    File file;
    file.encoding = kEncodingUtf8;
    file.translateNewlines = true;
    // Open leaves encoding and translation alone, so they can be set before it. Without a buffer,
    // each character written is a system call of its own.
    file.Open(name, kFileModeCreate, 0);
    return file;
}

File File::CreateNewBinary(const Str& name)
{
    File file;
    file.Open(name, kFileModeCreateNew, 0);
    return file;
}

File File::CreateBinary(const wchar_t* name)
{
    File file;
    file.Open(Str::FromText(name), kFileModeCreate, 0);
    return file;
}

Str FinalPathOfHandle(HANDLE handle)
{
    // With no room given, the call returns the size needed, counting the final null.
    DWORD needed = GetFinalPathNameByHandleW(handle, nullptr, 0, FILE_NAME_NORMALIZED);
    if (needed == 0)
        return Str();
    Str path = Str::Allocate(int32_t(needed));
    DWORD length = GetFinalPathNameByHandleW(handle, path.Buffer(), needed, FILE_NAME_NORMALIZED);
    // On success the length leaves out the null and is below needed; a length that is not means
    // the path grew between the two calls.
    return length == 0 || length >= needed ? Str() : Str::FromText(path.Text(), int32_t(length));
}
