// Writes the archive of testpayload::kEntries to the file named on the command line; the build
// links it into install_tests as their resource 103.
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>
#include <zlib.h>
#include "install/TestPayload.h"
#include "payload/format/ArchiveReader.h"
#include "payload/format/ArchiveWriter.h"

namespace {

// compress2 reads size as the room in the buffer and sets it to the length used, hence the resize.
// An empty result means failure, which AppendEntry passes on.
std::vector<uint8_t> Deflated(const std::vector<uint8_t>& data)
{
    uLongf size = compressBound(uLong(data.size()));
    std::vector<uint8_t> out(size);
    if (compress2(out.data(), &size, data.data(), uLong(data.size()), 9) != Z_OK)
        return {};
    out.resize(size);
    return out;
}

bool AppendEntry(std::vector<uint8_t>& archive, const testpayload::Entry& entry)
{
    std::vector<uint8_t> content(entry.content, entry.content + strlen(entry.content));
    std::vector<uint8_t> stored = entry.compressed ? Deflated(content) : content;
    // A zlib entry must come out smaller than its content, so a new compressed entry needs text
    // that repeats itself, as that of app.exe does.
    if (stored.empty() || (entry.compressed && stored.size() >= content.size()))
        return false;
    std::u16string name;
    // Copied one by one because wchar_t can be wider than 16 bits on the building system; each
    // character of these names fits in one unit.
    for (const wchar_t* c = entry.name; *c; c++)
        name.push_back(char16_t(*c));
    ArchiveFormat::RecordHeader header;
    header.method = entry.compressed ? ArchiveFormat::kMethodZlib : ArchiveFormat::kMethodRun;
    header.storedSize = uint32_t(stored.size());
    header.size = uint32_t(content.size());
    // The checksum covers the stored bytes, compressed or not. Flipping its lowest bit guarantees
    // a mismatch for a damaged entry.
    header.crc = ArchiveFormat::Crc32(stored.data(), uint32_t(stored.size())) ^ (entry.damaged ? 1u : 0u);
    header.modified = entry.modified;
    header.nameLength = uint32_t(name.size());
    ArchiveFormat::AppendRecord(archive, header, name.data(), stored.data());
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 1;
    std::vector<uint8_t> archive;
    for (const testpayload::Entry& entry : testpayload::kEntries)
        if (!AppendEntry(archive, entry))
            return 1;
    ArchiveFormat::AppendEndRecord(archive);
    FILE* file = fopen(argv[1], "wb");
    if (!file)
        return 1;
    size_t written = fwrite(archive.data(), 1, archive.size(), file);
    return fclose(file) == 0 && written == archive.size() ? 0 : 1;
}
