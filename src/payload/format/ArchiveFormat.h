#pragma once
#include <stdint.h>

// The byte format of the payload archive, shared by the installer, the packer and the fuzzers.
// Plain portable C++: no Win32 here. All integers are little-endian.
//
// An archive is a sequence of entry records closed by an end record:
//   u32 method        0 run coding, 1 zlib or gzip stream, 2 LZMA, 3 LZMA of x86 code,
//                     4 the same bytes as an earlier record, 5 a solid block
//   u32 storedSize    stored data bytes after the name
//   u32 size          file size after decoding
//   u32 crc           CRC-32 of the stored bytes
//   u64 modified      FILETIME, low 32 bits first
//   u32 nameLength    UTF-16 code units
//   name              UTF-16LE, no terminator, backslashes between folders
//   data              storedSize bytes
// A record whose storedSize equals its size is raw, whatever its method says.
// The data of the LZMA methods is a header and a raw LZMA stream (LZMA1, without end marker):
//   u8  properties    (pb * 5 + lp) * 9 + lc, with lc + lp <= 4 and pb <= 4
//   u32 dictionary    at most kMaxLzmaDictionary
//   u32 decodedCrc    CRC-32 of the size bytes that the record decodes to
//   stream            decodes to exactly size bytes and ends with the data, its range coder at zero
// Method 3 went through the x86 branch filter (BCJ) before it was compressed, as the LZMA SDK's
// x86_Convert encodes from position 0 in one pass; the reader undoes it after decoding.
// Method 4 stores each distinct content once: its data is the u32 offset, within the archive, of
// an earlier record that decodes to the same size bytes, and its crc is that of those 4 bytes. The
// reader takes one only when it names the start of an earlier entry record that is not itself a
// reference and has the same size; a file of 4 bytes or fewer is stored again, since its reference
// would read as raw or save nothing. The name and the time stay the reference's own.
// Method 5 is a solid block: many entries' bytes compressed as one LZMA stream. Its record has no
// name, size 0 and time 0, and its crc is that of its stored bytes, which are
//   u8  properties    as an LZMA record's
//   u32 dictionary    at most kMaxLzmaDictionary
//   u32 decodedSize   of the whole block, at most kMaxSolidBlock
//   u32 indexSize     the first bytes of the decoded block, which hold its index
//   u32 entryCount
//   stream            decodes to exactly decodedSize bytes and ends with the data
// The index is entryCount entries, one after the other, filling indexSize exactly:
//   u32 flags         kSolidX86: the bytes went through the x86 branch filter, from position 0
//   u32 offset        of the entry's bytes in the decoded block, at or behind the index
//   u32 size
//   u32 crc           CRC-32 of the entry's bytes, the filter undone
//   u64 modified
//   u32 nameLength
//   name
// Entries of the same bytes share them: their offsets are the same. The installer reads the
// index when it starts, from the first bytes of the stream alone.
// The end record is 28 bytes: kEndMarker, then 24 zero bytes.
//
// The appended form puts the archive behind the executable and ends the file with a trailer:
//   u32 kTrailerMagic, u32 archiveOffset, u32 archiveSize, u32 trailerOffset (file length - 16).
// A signed installer of that form carries its certificate table behind the trailer: the trailer
// then ends where the table starts, or a few zero bytes before it (the table's alignment).
namespace ArchiveFormat {

constexpr uint32_t kEndMarker = 0xE1D2C3B4u;
constexpr uint32_t kTrailerMagic = 0x5C9F3A6Eu;
constexpr uint32_t kRecordHeaderSize = 28;
constexpr uint32_t kTrailerSize = 16;
// An Authenticode certificate table starts on a multiple of 8 bytes.
constexpr uint32_t kCertificateTableAlignment = 8;
constexpr uint32_t kMethodRun = 0;
constexpr uint32_t kMethodZlib = 1;
constexpr uint32_t kMethodLzma = 2;
constexpr uint32_t kMethodLzmaX86 = 3;
constexpr uint32_t kMethodSame = 4;
constexpr uint32_t kLzmaHeaderSize = 9;
constexpr uint32_t kReferenceSize = 4;
constexpr uint32_t kMethodSolid = 5;
constexpr uint32_t kSolidHeaderSize = 17;
constexpr uint32_t kSolidEntrySize = 28;  // an index entry without its name
constexpr uint32_t kSolidX86 = 1;
// A decoded block is held whole by the installer while its entries are written.
constexpr uint32_t kMaxSolidBlock = 32u << 20;
// What a hostile record can make the installer allocate: the dictionary of an entry decoded in
// pieces (never more than the entry's size), and the literal coder's probabilities, which take
// 1.5 KiB << (lc + lp).
constexpr uint32_t kMaxLzmaDictionary = 64u << 20;
constexpr uint32_t kMaxLzmaLiteralBits = 4;
constexpr int kResourceId = 103;  // RCDATA resource of the embedded form

// A run of the run coding: a control byte c, n = c & 0x7F bytes long. Below 0x80 the n bytes
// follow (literal); from 0x80 on a u16 distance d follows and n bytes are copied from d bytes
// back in the output, with d >= n so that source and destination never overlap.
constexpr uint32_t kMaxRunLength = 127;
constexpr uint32_t kMaxRunDistance = 65535;

inline uint32_t ReadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Two u32 fields, the low half first, as a record stores a file time.
inline uint64_t ReadU64(const uint8_t* p)
{
    return uint64_t(ReadU32(p)) | uint64_t(ReadU32(p + 4)) << 32;
}

inline void WriteU32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

}  // namespace ArchiveFormat
