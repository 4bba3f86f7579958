/*
 * Serialises archive pieces by appending them to a byte vector, in the little-endian layout that
 * ArchiveReader walks. Nothing is remembered between calls: the caller appends records first, then
 * the end record, and supplies the offsets for references and the trailer itself.
 */
#include "payload/format/ArchiveWriter.h"
#include "payload/format/ArchiveReader.h"

namespace ArchiveFormat {

namespace {

void AppendU32(std::vector<uint8_t>& out, uint32_t value)
{
    uint8_t bytes[4];
    WriteU32(bytes, value);
    out.insert(out.end(), bytes, bytes + 4);
}

}  // namespace

void AppendRecordHeader(std::vector<uint8_t>& out, const RecordHeader& header, const char16_t* name)
{
    out.reserve(out.size() + kRecordHeaderSize + 2 * size_t(header.nameLength));
    AppendU32(out, header.method);
    AppendU32(out, header.storedSize);
    AppendU32(out, header.size);
    AppendU32(out, header.crc);
    AppendU32(out, uint32_t(header.modified));
    AppendU32(out, uint32_t(header.modified >> 32));
    AppendU32(out, header.nameLength);
    // Each unit is split by shifts, so the output does not depend on the machine's byte order.
    for (uint32_t i = 0; i < header.nameLength; ++i) {
        out.push_back(uint8_t(name[i]));
        out.push_back(uint8_t(name[i] >> 8));
    }
}

void AppendRecord(std::vector<uint8_t>& out, const RecordHeader& header, const char16_t* name,
                  const uint8_t* data)
{
    AppendRecordHeader(out, header, name);
    out.insert(out.end(), data, data + header.storedSize);
}

void AppendReference(std::vector<uint8_t>& out, const char16_t* name, uint32_t nameLength, uint32_t size,
                     uint64_t modified, uint32_t target)
{
    uint8_t offset[kReferenceSize];
    WriteU32(offset, target);
    // The CRC covers the four offset bytes, as ReadReference expects, while size is that of the
    // file. A size of 4 would equal storedSize and be read back as raw data.
    AppendRecord(out,
                 {kMethodSame, kReferenceSize, size, Crc32(offset, kReferenceSize), modified, nameLength},
                 name, offset);
}

void AppendEndRecord(std::vector<uint8_t>& out)
{
    AppendU32(out, kEndMarker);
    // Zeros fill the 24 bytes behind the marker, 28 in all.
    out.insert(out.end(), kEndRecordSize - 4, 0);
}

void AppendTrailer(std::vector<uint8_t>& out, uint32_t archiveOffset, uint32_t archiveSize,
                   uint32_t trailerOffset)
{
    // ParseTrailerAt reads these fields at 0, 4, 8 and 12, so their order is fixed.
    AppendU32(out, kTrailerMagic);
    AppendU32(out, archiveOffset);
    AppendU32(out, archiveSize);
    AppendU32(out, trailerOffset);
}

}  // namespace ArchiveFormat
