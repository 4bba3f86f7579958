/*
 * Reads files into memory for the packer, either whole or as one exact range, and turns each
 * failure into a PackError that starts with the name to display. Each call opens its own stream,
 * so calls share no file position.
 */
#include "pack/FileBytes.h"
#include "pack/PackError.h"
#include <fstream>

std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path, const std::string& displayName,
                                   uint64_t maxSize)
{
    // With an error code the file system queries do not throw their own exceptions; a failed query
    // counts as no.
    std::error_code error;
    // A folder or a device would open and then report any size at all.
    if (!std::filesystem::is_regular_file(path, error))
        throw PackError(displayName +
                        (std::filesystem::exists(path, error) ? ": not a file" : ": no such file"));
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw PackError(displayName + ": cannot open the file");
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    if (size < 0)
        throw PackError(displayName + ": cannot read the file");
    // Checked before the buffer is allocated, so a refused file costs no memory.
    if (uint64_t(size) > maxSize)
        throw PackError(displayName + ": the file is 4 GiB or larger; entries hold 32-bit sizes");
    std::vector<uint8_t> data(static_cast<size_t>(size));
    in.seekg(0);
    // An empty file is a valid result and needs no read.
    if (!data.empty() && !in.read(reinterpret_cast<char*>(data.data()), size))
        throw PackError(displayName + ": cannot read the file");
    return data;
}

void ReadFileRange(const std::filesystem::path& path, const std::string& displayName, uint64_t offset,
                   size_t size, std::vector<uint8_t>& out)
{
    out.resize(size);
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw PackError(displayName + ": cannot open the file");
    // An empty range still requires that the file can be opened.
    if (size == 0)
        return;
    in.seekg(std::streamoff(offset));
    in.read(reinterpret_cast<char*>(out.data()), std::streamsize(size));
    // A short count has two causes: bad() means the device or stream failed, otherwise the end of
    // the file came too early.
    if (in.gcount() != std::streamsize(size))
        throw PackError(displayName + (in.bad() ? ": cannot read the file"
                                                : ": the file became shorter while it was packed"));
}
