/*
 * Creates a new numbered file next to a given path, leaving the check for an existing name to the
 * system's exclusive open, so that two runs cannot both get the same file.
 */
#include "pack/FileBeside.h"
#include "pack/PackError.h"
#include <errno.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#endif
#include <string.h>
#include <string>

namespace fs = std::filesystem;

namespace {

FILE* CreateExclusive(const fs::path& path)
{
#ifdef _WIN32
    // The C runtime of Windows knows no "x" mode.
    int descriptor = _wopen(path.c_str(), _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (descriptor < 0)
        return nullptr;
    FILE* file = _fdopen(descriptor, "w+b");
    if (!file)
        _close(descriptor);
    return file;
#else
    return fopen(path.c_str(), "w+bx");
#endif
}

}  // namespace

FILE* CreateFileBeside(const fs::path& beside, const char* suffix, const char* purpose, fs::path& created)
{
    FILE* file = nullptr;
    for (int attempt = 1; attempt <= 100 && !file; ++attempt) {
        created = beside;
        created += suffix + std::to_string(attempt);
        file = CreateExclusive(created);
        // Only a taken name is worth another number; other errors, such as a missing folder, would
        // repeat, and errno still holds the cause for the message.
        if (!file && errno != EEXIST)
            break;
    }
    if (!file)
        throw PackError(beside.u8string() + ": cannot create " + purpose + " beside it: " + strerror(errno));
    return file;
}
