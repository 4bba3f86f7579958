#include "pack/OutputFile.h"
#include "pack/PackError.h"
#include <errno.h>
#include <string.h>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

FILE* CreateExclusive(const fs::path& path)
{
#ifdef _WIN32
    return _wfopen(path.c_str(), L"wbx");
#else
    return fopen(path.c_str(), "wbx");
#endif
}

}  // namespace

OutputFile::OutputFile(const fs::path& destination) : destination(destination)
{
    for (int attempt = 1; attempt <= 100 && !file; ++attempt) {
        temporary = destination;
        temporary += ".tmp" + std::to_string(attempt);
        file = CreateExclusive(temporary);
        if (!file && errno != EEXIST)
            break;
    }
    if (!file)
        throw PackError(destination.u8string() +
                        ": cannot create a temporary file beside it: " + strerror(errno));
}

OutputFile::~OutputFile()
{
    if (!file && temporary.empty())
        return;
    if (file)
        fclose(file);
    std::error_code ignored;
    fs::remove(temporary, ignored);
}

void OutputFile::Write(const ByteChain& bytes)
{
    bytes.Visit([&](const uint8_t* data, size_t size) {
        if (fwrite(data, 1, size, file) != size)
            throw PackError(temporary.u8string() + ": cannot write: " + strerror(errno));
    });
}

void OutputFile::Commit()
{
    int flushed = fflush(file);
    int closed = fclose(file);
    file = nullptr;
    if (flushed != 0 || closed != 0)
        throw PackError(temporary.u8string() + ": cannot write: " + strerror(errno));
    std::error_code error;
    fs::rename(temporary, destination, error);
    if (error)
        throw PackError(destination.u8string() + ": cannot move the new file into place: " + error.message());
    temporary.clear();
}
