/*
 * Takes a solid block apart: the stored header gives the sizes, the index walk yields the entries,
 * and each entry is copied out and checked against its CRC. The walk relies on indexSize lying
 * within the block, so the header must have passed ReadSolidHeader. ExtractSolidEntry tests no
 * bounds itself and needs an entry from a Next that returned true.
 */
#include "payload/format/SolidBlock.h"
#include <string.h>
#include <Bra.h>
#include "payload/format/ArchiveReader.h"

namespace ArchiveFormat {

bool ReadSolidHeader(const uint8_t* stored, uint32_t storedSize, SolidHeader& header) noexcept
{
    LzmaHeader lzma;
    if (storedSize < kSolidHeaderSize || !ReadLzmaHeader(stored, storedSize, lzma))
        return false;
    memcpy(header.properties, stored, sizeof header.properties);
    header.decodedSize = ReadU32(stored + 5);
    header.indexSize = ReadU32(stored + 9);
    header.entryCount = ReadU32(stored + 13);
    return header.decodedSize <= kMaxSolidBlock && header.indexSize <= header.decodedSize &&
           header.entryCount <= header.indexSize / kSolidEntrySize;
}

SolidIndex::SolidIndex(const uint8_t* index, const SolidHeader& header) noexcept
    : index(index), header(header)
{
}

bool SolidIndex::Next(SolidEntry& entry) noexcept
{
    if (damaged || count == header.entryCount)
        return false;
    uint32_t left = header.indexSize - at;
    const uint8_t* p = index + at;
    // The name length may be read only once a whole fixed part is known to remain, and halving the
    // rest avoids the overflow that doubling the length could cause.
    if (left < kSolidEntrySize || ReadU32(p + 24) > (left - kSolidEntrySize) / 2) {
        damaged = true;
        return false;
    }
    entry.flags = ReadU32(p);
    entry.offset = ReadU32(p + 4);
    entry.size = ReadU32(p + 8);
    entry.crc = ReadU32(p + 12);
    entry.modified = ReadU64(p + 16);
    entry.nameLength = ReadU32(p + 24);
    entry.name = p + kSolidEntrySize;
    // Testing offset against decodedSize first keeps the subtraction from wrapping.
    if ((entry.flags & ~kSolidX86) != 0 || entry.offset < header.indexSize ||
        entry.offset > header.decodedSize || entry.size > header.decodedSize - entry.offset) {
        damaged = true;
        return false;
    }
    at += kSolidEntrySize + 2 * entry.nameLength;
    ++count;
    return true;
}

bool ExtractSolidEntry(const uint8_t* block, const SolidEntry& entry, uint8_t* output) noexcept
{
    // The CRC-32 of no bytes is 0; output is left untouched.
    if (entry.size == 0)
        return entry.crc == 0;
    memcpy(output, block + entry.offset, entry.size);
    if (entry.flags & kSolidX86) {
        // The filter starts at position 0 for each entry, wherever the entry lies in the block.
        UInt32 state;
        x86_Convert_Init(state);
        x86_Convert(output, entry.size, 0, &state, 0);
    }
    return Crc32(output, entry.size) == entry.crc;
}

}  // namespace ArchiveFormat
