#pragma once
#include <stdint.h>
#include "payload/format/ArchiveFormat.h"
#include "payload/format/LzmaEntry.h"

// The solid blocks of the archive (kMethodSolid): the header of the stored bytes, the index at the
// front of the decoded block, and an entry taken out of the block (LzmaInPlace decodes it). Plain portable
// C++ beside ArchiveReader.h; nothing here reads outside the bytes it is given or writes past its output.
namespace ArchiveFormat {

struct SolidHeader {
    uint8_t properties[5];  // as LzmaDec takes them
    uint32_t decodedSize;
    uint32_t indexSize;
    uint32_t entryCount;
};

// False when the stored bytes cannot hold the header or it is beyond what the installer takes: the
// LZMA properties of ReadLzmaHeader, a block above kMaxSolidBlock, an index larger than the block or
// too small for its entries.
bool ReadSolidHeader(const uint8_t* stored, uint32_t storedSize, SolidHeader& header) noexcept;

struct SolidEntry {
    uint32_t flags;
    uint32_t offset;  // in the decoded block
    uint32_t size;
    uint32_t crc;
    uint64_t modified;    // FILETIME
    uint32_t nameLength;  // UTF-16 code units
    const uint8_t* name;  // UTF-16LE, not aligned
};

// Walks the index at the front of a decoded block. An entry whose name reaches past the index, or
// whose bytes lie in the index or past the block, or an unknown flag, ends the walk as damaged.
class SolidIndex {
public:
    SolidIndex(const uint8_t* index, const SolidHeader& header) noexcept;
    bool Next(SolidEntry& entry) noexcept;
    // Once the walk has ended: whether it met entryCount sound entries that fill the index exactly.
    bool Complete() const noexcept
    {
        return !damaged && count == header.entryCount && at == header.indexSize;
    }

private:
    const uint8_t* index;
    SolidHeader header;
    uint32_t at = 0;
    uint32_t count = 0;
    bool damaged = false;
};

// An entry's bytes taken out of its decoded block into output (entry.size bytes), the filter
// undone; false when their CRC-32 is not the index's.
bool ExtractSolidEntry(const uint8_t* block, const SolidEntry& entry, uint8_t* output) noexcept;

}  // namespace ArchiveFormat
