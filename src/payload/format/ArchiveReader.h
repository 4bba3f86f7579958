#pragma once
#include <stdint.h>
#include "payload/format/ArchiveFormat.h"

// Reading the archive's bytes: the record walk, the checksum and the decoders (LZMA's in LzmaEntry.h). Plain
// portable C++, shared by the installer, the packer's --list and --verify, and the fuzzers. Nothing here
// reads outside the block it is given or writes past the size of its output.
namespace ArchiveFormat {

struct EntryView {
    uint32_t method;
    uint32_t storedSize;
    uint32_t size;
    uint32_t crc;
    uint64_t modified;    // FILETIME
    uint32_t nameLength;  // UTF-16 code units
    const uint8_t* name;  // UTF-16LE, nameLength units, not aligned, no terminator
    const uint8_t* data;  // storedSize bytes
    uint32_t offset;      // of the record within the block
};

// What stands where a walk has come, with left bytes to the end of the block: an entry record (of
// total bytes, header, name and data), the end record (its marker, with at least 4 bytes left), or a
// record that does not fit, which ends the walk as damaged. header holds min(left, 28) bytes.
enum class RecordKind { Entry, End, Broken };
RecordKind ClassifyRecord(const uint8_t* header, uint32_t left, uint64_t& total) noexcept;

// Walks the records of a block. The walk ends at the end record, at the end of the block, or at a
// record whose header, name or data would reach past the block (what stands before it stays
// usable). Bytes behind the end record are never looked at.
class ArchiveReader {
public:
    ArchiveReader(const uint8_t* block, uint32_t blockSize) noexcept;
    // Fills the next entry; false when the walk has ended.
    bool Next(EntryView& entry) noexcept;
    // Once the walk has ended: whether it ended at the end record. The builder always writes one,
    // so a walk that ends anywhere else has met a damaged archive.
    bool EndedAtEndRecord() const noexcept { return ended && endRecord; }

private:
    const uint8_t* block;
    uint32_t blockSize;
    uint32_t offset;
    bool ended;
    bool endRecord;
};

// The standard CRC-32 (zlib's crc32), and the same carried on from the CRC of the bytes before.
uint32_t Crc32(const uint8_t* data, uint32_t size) noexcept;
uint32_t UpdateCrc32(uint32_t crc, const uint8_t* data, uint32_t size) noexcept;

// A reference (kMethodSame) is no coding of its own: its caller decodes the record it names.
enum class DecodeResult { Ok, CrcMismatch, BadMethod, Corrupt, Reference };

// Whether the record is a reference: method kMethodSame and not raw.
inline bool IsReference(uint32_t method, uint32_t storedSize, uint32_t size) noexcept
{
    return method == kMethodSame && storedSize != size;
}
// The offset of the record that a reference names: false when its stored bytes are not the 4 of
// an offset with their CRC, or the offset does not lie before the reference's own record.
bool ReadReference(const EntryView& reference, uint32_t& target) noexcept;
// Whether the entry record at the offset that a reference of size bytes names may serve it: the
// same size, and no reference itself, so that no chain and no loop is ever followed.
inline bool ServesReference(uint32_t method, uint32_t storedSize, uint32_t targetSize, uint32_t size) noexcept
{
    return targetSize == size && !IsReference(method, storedSize, targetSize);
}

// Checks the stored bytes against the entry's CRC and decodes them into exactly entry.size bytes at
// output (which the caller has sized; it need not be zeroed: Ok means every byte was written, and
// the decoders read back only output they have written). A raw record (storedSize == size) is
// copied; a reference gives Reference once its CRC matched.
DecodeResult DecodeEntry(const EntryView& entry, uint8_t* output) noexcept;
// The same for an entry whose CRC the caller has already checked (so that it can refuse a damaged
// entry before sizing the output): never CrcMismatch.
DecodeResult DecodeVerified(const EntryView& entry, uint8_t* output) noexcept;

// The run decoder: succeeds exactly when outputSize bytes were produced.
bool DecodeRuns(const uint8_t* input, uint32_t inputSize, uint8_t* output, uint32_t outputSize) noexcept;
// A zlib or gzip stream (the header detected) decoded whole, as zlib's inflate with Z_FINISH would:
// succeeds only at the stream's end with exactly outputSize bytes whose Adler-32 (or, for gzip,
// CRC-32 and size) the stream's trailer holds, and a gzip header's own CRC when it has one.
bool DecodeZlib(const uint8_t* input, uint32_t inputSize, uint8_t* output, uint32_t outputSize) noexcept;
// The same without the trailer's check value (its bytes must still be there): the packer's way to
// tell a stream that decodes to wrong bytes from one that does not decode.
bool DecodeZlibIgnoringCheckValue(const uint8_t* input, uint32_t inputSize, uint8_t* output,
                                  uint32_t outputSize) noexcept;
// The same as DecodeZlib through zlib's own inflate, for the tests, the fuzzers and the packer.
bool DecodeZlibChecked(const uint8_t* input, uint32_t inputSize, uint8_t* output,
                       uint32_t outputSize) noexcept;

// Finds the archive of the appended form from the whole file: false when the file is 16 bytes or
// fewer, the trailer's magic or trailerOffset is wrong, or the archive it names does not lie within
// the file before the trailer. The trailer ends the file, or, when the PE header's security
// directory names a certificate table that ends the file, stands right before that table (up to 7
// zero bytes of the table's alignment between them).
bool ParseTrailer(const uint8_t* file, uint32_t fileSize, uint32_t& archiveOffset,
                  uint32_t& archiveSize) noexcept;
// The pieces of ParseTrailer, for a reader that does not hold the whole file. Where the certificate
// table starts when the file's first headersSize bytes name one that ends the file, else fileSize.
uint32_t CertificateTableStart(const uint8_t* headers, uint32_t headersSize, uint32_t fileSize) noexcept;
// The trailer given as the 16 bytes that end at file offset end.
bool ParseTrailerAt(const uint8_t* trailer, uint32_t end, uint32_t& archiveOffset,
                    uint32_t& archiveSize) noexcept;
// The trailer right before a certificate table that starts at file offset table; tableStart points
// at the table, behind the kTrailerSize + kCertificateTableAlignment - 1 bytes before it, which
// must be readable as far as the file reaches.
bool ParseTrailerBeforeTable(const uint8_t* tableStart, uint32_t table, uint32_t& archiveOffset,
                             uint32_t& archiveSize) noexcept;

}  // namespace ArchiveFormat
