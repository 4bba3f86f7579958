#include "pack/SolidEncoder.h"
#include "pack/LzmaEncoder.h"
#include "pack/PackError.h"
#include "payload/format/ArchiveFormat.h"
#include "payload/format/ArchiveReader.h"
#include <algorithm>

namespace {

void AppendU32(std::vector<uint8_t>& out, uint32_t value)
{
    uint8_t bytes[4];
    ArchiveFormat::WriteU32(bytes, value);
    out.insert(out.end(), bytes, bytes + 4);
}

struct Placed {
    uint32_t flags = 0;
    uint32_t offset = 0;
    uint32_t size = 0;
    uint32_t crc = 0;
};

}  // namespace

SolidContent LayOutSolidBlock(const std::vector<SolidItem>& items)
{
    uint64_t indexSize = 0;
    for (const SolidItem& item : items)
        indexSize += ArchiveFormat::kSolidEntrySize + 2 * uint64_t(item.name.size());
    std::vector<uint8_t> data;
    std::vector<Placed> placed(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].sameAs != size_t(-1))
            continue;
        std::vector<uint8_t> bytes = items[i].bytes;
        Placed& place = placed[i];
        place.offset = uint32_t(indexSize + data.size());
        place.size = uint32_t(bytes.size());
        place.crc = ArchiveFormat::Crc32(bytes.data(), uint32_t(bytes.size()));
        if (HoldsX86Code(bytes.data(), bytes.size())) {
            FilterX86(bytes);
            place.flags = ArchiveFormat::kSolidX86;
        }
        data.insert(data.end(), bytes.begin(), bytes.end());
    }
    std::vector<uint8_t> block;
    for (size_t i = 0; i < items.size(); ++i) {
        const Placed& place = placed[items[i].sameAs != size_t(-1) ? items[i].sameAs : i];
        AppendU32(block, place.flags);
        AppendU32(block, place.offset);
        AppendU32(block, place.size);
        AppendU32(block, place.crc);
        AppendU32(block, uint32_t(items[i].modified));
        AppendU32(block, uint32_t(items[i].modified >> 32));
        AppendU32(block, uint32_t(items[i].name.size()));
        for (char16_t c : items[i].name) {
            block.push_back(uint8_t(c));
            block.push_back(uint8_t(c >> 8));
        }
    }
    block.insert(block.end(), data.begin(), data.end());
    if (block.size() > ArchiveFormat::kMaxSolidBlock)
        throw PackError("a solid block would hold more than 32 MiB");
    return {std::move(block), uint32_t(indexSize), uint32_t(items.size())};
}

std::vector<uint8_t> CompressSolidBlock(const SolidContent& content)
{
    const std::vector<uint8_t>& block = content.decoded;
    uint8_t properties[5];
    std::vector<uint8_t> stream;
    if (!EncodeLzmaStream(block.data(), block.size(), uint32_t(std::max<size_t>(block.size(), 4096)),
                          block.size() + block.size() / 8 + 4096, properties, stream))
        throw PackError("the LZMA encoder could not code a solid block");
    std::vector<uint8_t> stored(properties, properties + 5);
    AppendU32(stored, uint32_t(block.size()));
    AppendU32(stored, content.indexSize);
    AppendU32(stored, content.entryCount);
    stored.insert(stored.end(), stream.begin(), stream.end());
    return stored;
}
