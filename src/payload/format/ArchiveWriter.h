#pragma once
#include <stddef.h>
#include <stdint.h>
#include <vector>
#include "payload/format/ArchiveFormat.h"

// Writing the archive's bytes: entry records, the end record and the trailer of the appended form.
// Plain portable C++, used by the packer and by tests that need archives of their own. A record's
// data are kept apart from its header so that large stored blocks are never copied.
namespace ArchiveFormat {

struct RecordHeader {
    uint32_t method;
    uint32_t storedSize;
    uint32_t size;
    uint32_t crc;
    uint64_t modified;  // FILETIME
    uint32_t nameLength;
};

constexpr uint32_t kEndRecordSize = 28;

// Bytes of a whole record with its name and data.
inline uint64_t RecordSize(uint32_t nameLength, uint32_t storedSize)
{
    return uint64_t(kRecordHeaderSize) + 2 * uint64_t(nameLength) + storedSize;
}

// Appends the record's 28-byte header and its name (nameLength UTF-16 units, written little-endian);
// the storedSize data bytes come next and are the caller's to write.
void AppendRecordHeader(std::vector<uint8_t>& out, const RecordHeader& header, const char16_t* name);
// Appends a whole record: its header, its name and its data.
void AppendRecord(std::vector<uint8_t>& out, const RecordHeader& header, const char16_t* name,
                  const uint8_t* data);
// Appends a reference record (kMethodSame) to the record at target, for a file of size bytes.
void AppendReference(std::vector<uint8_t>& out, const char16_t* name, uint32_t nameLength, uint32_t size,
                     uint64_t modified, uint32_t target);
void AppendEndRecord(std::vector<uint8_t>& out);
// The trailer stands at trailerOffset, which must be the file's length without the trailer.
void AppendTrailer(std::vector<uint8_t>& out, uint32_t archiveOffset, uint32_t archiveSize,
                   uint32_t trailerOffset);

}  // namespace ArchiveFormat
