#include "pack/OutputFile.h"
#include "pack/FileBeside.h"
#include "pack/PackError.h"
#include "payload/format/EntryName.h"
#include <errno.h>
#include <string.h>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

[[noreturn]] void RefuseOutput(const fs::path& output, const std::string& why)
{
    throw PackError(output.u8string() + ": " + why + "; the installer is written to files only");
}

}  // namespace

fs::path ResolveOutput(const fs::path& output)
{
    if (output == "-")
        RefuseOutput(output, "standard output carries the summary");
#ifdef _WIN32
    // Windows opens the device for such a name, in any folder and with any extension.
    std::u16string name = output.filename().u16string();
    if (ArchiveFormat::CheckEntryName(name.data(), uint32_t(name.size())) ==
        ArchiveFormat::EntryNameCheck::DeviceName)
        RefuseOutput(output, "it names a device");
#endif
    std::error_code error;
    fs::file_status status = fs::symlink_status(output, error);
    // Tested before error, since a missing file may set error as well, and here it is a normal
    // case.
    if (status.type() == fs::file_type::not_found)
        return output;
    if (error)
        throw PackError(output.u8string() + ": " + error.message());
    fs::path target = output;
    if (fs::is_symlink(status)) {
        // Written through: the new installer replaces the file that the link names, and the link stays.
        target = fs::canonical(output, error);
        if (error)
            RefuseOutput(output, "the link leads nowhere");
        status = fs::status(target, error);
    }
    // Asks about output again because status describes the link's target by now.
    const char* what = fs::is_symlink(output, error) ? "a link to " : "";
    switch (status.type()) {
        case fs::file_type::regular:
            return target;
        case fs::file_type::directory:
            RefuseOutput(output, std::string("it is ") + what + "a folder");
        default:
            RefuseOutput(output,
                         std::string("it is ") + what + "no regular file (a device, a pipe or a socket)");
    }
}

OutputFile::OutputFile(const fs::path& output) : destination(ResolveOutput(output))
{
    file = CreateFileBeside(destination, ".tmp", "a temporary file", temporary);
}

OutputFile::~OutputFile()
{
    // Both are clear only after a successful Commit. After a failed one, file is null but
    // temporary is still set, so the leftover is removed without a second fclose.
    if (!file && temporary.empty())
        return;
    if (file)
        fclose(file);
    std::error_code ignored;
    fs::remove(temporary, ignored);
}

// Writes piece by piece, without joining the chain in memory. It needs the open file, so it must
// not be called after Commit.
void OutputFile::Write(const ByteChain& bytes)
{
    bytes.Visit([&](const uint8_t* data, size_t size) {
        if (fwrite(data, 1, size, file) != size)
            throw PackError(temporary.u8string() + ": cannot write: " + strerror(errno));
    });
}

void OutputFile::Commit()
{
    // The file is closed even when the flush failed, and both results count, as buffered bytes may
    // fail to reach the disk only here.
    int flushed = fflush(file);
    int closed = fclose(file);
    file = nullptr;
    if (flushed != 0 || closed != 0)
        throw PackError(temporary.u8string() + ": cannot write: " + strerror(errno));
    std::error_code error;
    fs::rename(temporary, destination, error);
    if (error)
        throw PackError(destination.u8string() + ": cannot move the new file into place: " + error.message());
    // The name no longer belongs to a temporary file, so the destructor must not remove it.
    temporary.clear();
}
