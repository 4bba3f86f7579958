#include "pack/SpillFile.h"
#include "pack/FileBeside.h"
#include "pack/PackError.h"
#include <errno.h>
#include <string.h>
#include <string>
#include <system_error>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

int SeekTo(FILE* file, uint64_t offset)
{
#ifdef _WIN32
    return _fseeki64(file, int64_t(offset), SEEK_SET);
#else
    return fseeko(file, off_t(offset), SEEK_SET);
#endif
}

// Works below the buffer of the FILE, so Truncate flushes before it calls this.
int CutTo(FILE* file, uint64_t size)
{
#ifdef _WIN32
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    LARGE_INTEGER at;
    at.QuadPart = int64_t(size);
    return SetFilePointerEx(handle, at, nullptr, FILE_BEGIN) && SetEndOfFile(handle) ? 0 : -1;
#else
    return ftruncate(fileno(file), off_t(size));
#endif
}

}  // namespace

SpillFile::SpillFile(const fs::path& beside)
{
    file = CreateFileBeside(beside, ".payload", "a scratch file", path);
}

SpillFile::~SpillFile()
{
    // Closed before the removal, since Windows does not normally delete an open file. A failed
    // removal is ignored, as a destructor must not throw.
    fclose(file);
    std::error_code ignored;
    fs::remove(path, ignored);
}

void SpillFile::Fail(const char* what) const
{
    throw PackError(path.u8string() + ": cannot " + what + ": " + strerror(errno));
}

// A FILE that has been written must be positioned before it is read, and the other way round;
// only writes that follow each other at the end go without.
void SpillFile::Seek(uint64_t offset) const
{
    if (SeekTo(file, offset) != 0)
        Fail("seek");
    position = offset;
}

void SpillFile::Append(const uint8_t* data, size_t count)
{
    WriteAt(size, data, count);
}

void SpillFile::WriteAt(uint64_t offset, const uint8_t* data, size_t count)
{
    if (count == 0)
        return;
    if (!writing || position != offset)
        Seek(offset);
    writing = true;
    if (fwrite(data, 1, count, file) != count)
        Fail("write");
    position += count;
    // Writing over earlier bytes leaves the size as it is; only a write that passes the end moves
    // it.
    if (position > size)
        size = position;
}

void SpillFile::ReadAt(uint64_t offset, uint8_t* data, size_t count) const
{
    if (count == 0)
        return;
    Seek(offset);
    // Makes the next write seek even when it starts exactly where this read stops.
    writing = false;
    if (fread(data, 1, count, file) != count)
        Fail("read back");
    position += count;
}

void SpillFile::Truncate(uint64_t newSize)
{
    if (fflush(file) != 0 || CutTo(file, newSize) != 0)
        Fail("write");
    size = newSize;
    // Cutting the file does not move its position, which could now lie behind the new end.
    Seek(size);
}
