#pragma once
#include <stddef.h>
#include <stdint.h>
#include <string>
#include <vector>

// One entry of a solid block (payload/format/ArchiveFormat.h): its bytes, or the number of an
// item of the same block whose bytes it has.
struct SolidItem {
    std::u16string name;
    uint64_t modified = 0;  // FILETIME
    std::vector<uint8_t> bytes;
    size_t sameAs = size_t(-1);
};

// A solid block before it is compressed: the index and the bytes, a program's through the x86
// branch filter.
struct SolidContent {
    std::vector<uint8_t> decoded;
    uint32_t indexSize = 0;
    uint32_t entryCount = 0;
};

// The items in their order. PackError when the block would be larger than the installer takes.
SolidContent LayOutSolidBlock(const std::vector<SolidItem>& items);
// The stored bytes of the block: its header and its LZMA stream, with a dictionary of the block's
// size.
std::vector<uint8_t> CompressSolidBlock(const SolidContent& content);

inline std::vector<uint8_t> EncodeSolidBlock(const std::vector<SolidItem>& items)
{
    return CompressSolidBlock(LayOutSolidBlock(items));
}
