/*
 * Walks the records of an archive block in memory, checks their stored bytes by CRC-32, decodes
 * them by method, and finds an archive appended to an executable. Next lays an EntryView over the
 * block without copying, so name and data stay good only as long as the block does. DecodeEntry
 * checks the CRC and hands over to DecodeVerified, which picks the decoder; a reference is
 * resolved by the caller through ReadReference. ParseTrailer tries the end of the file first and
 * then the place before a certificate table. The walk's position lives in ArchiveReader, and the
 * decoders keep no state between calls.
 */
#include "payload/format/ArchiveReader.h"
#include <string.h>
#include <libdeflate.h>
#include <zlib.h>
#include "payload/format/LzmaEntry.h"

namespace ArchiveFormat {

RecordKind ClassifyRecord(const uint8_t* header, uint32_t left, uint64_t& total) noexcept
{
    // A record that does not fit ends the walk like an end record: the builder never writes one,
    // so the block is damaged from here on and nothing behind it can be trusted.
    if (left < 4)
        return RecordKind::Broken;
    // The marker is tested before the full header length, so four bytes are enough to recognise
    // the end record.
    if (ReadU32(header) == kEndMarker)
        return RecordKind::End;
    if (left < kRecordHeaderSize)
        return RecordKind::Broken;
    // The sum is made in 64 bits because a nameLength of 0x80000000 doubled would wrap to 0 in 32
    // bits and pass as an empty name. A name of 5 units with 100 stored bytes gives 28 + 10 + 100
    // = 138.
    total = uint64_t(kRecordHeaderSize) + 2 * uint64_t(ReadU32(header + 24)) + ReadU32(header + 4);
    return total > left ? RecordKind::Broken : RecordKind::Entry;
}

// A null block gets size 0, so the first Next finds nothing left and ends the walk as broken
// without reading.
ArchiveReader::ArchiveReader(const uint8_t* block, uint32_t blockSize) noexcept
    : block(block), blockSize(block ? blockSize : 0), offset(0), ended(false), endRecord(false)
{
}

bool ArchiveReader::Next(EntryView& entry) noexcept
{
    if (ended)
        return false;
    uint64_t total = 0;
    // offset never passes blockSize, since each step adds a total that was found to fit, so the
    // subtraction cannot wrap.
    RecordKind kind = ClassifyRecord(block + offset, blockSize - offset, total);
    if (kind != RecordKind::Entry) {
        ended = true;
        endRecord = kind == RecordKind::End;
        return false;
    }
    const uint8_t* record = block + offset;
    entry.method = ReadU32(record);
    entry.storedSize = ReadU32(record + 4);
    entry.size = ReadU32(record + 8);
    entry.crc = ReadU32(record + 12);
    entry.modified = ReadU64(record + 16);
    entry.nameLength = ReadU32(record + 24);
    entry.name = record + kRecordHeaderSize;
    // Neither this product nor the cast of total below can overflow: the whole record was found to
    // fit into a 32-bit remainder.
    entry.data = entry.name + 2 * entry.nameLength;
    entry.offset = offset;
    offset += uint32_t(total);
    return true;
}

uint32_t Crc32(const uint8_t* data, uint32_t size) noexcept
{
    // The CRC of no bytes is 0, given without touching data, which may then be null.
    if (size == 0)
        return 0;
    return libdeflate_crc32(0, data, size);
}

uint32_t UpdateCrc32(uint32_t crc, const uint8_t* data, uint32_t size) noexcept
{
    return size == 0 ? crc : libdeflate_crc32(crc, data, size);
}

DecodeResult DecodeEntry(const EntryView& entry, uint8_t* output) noexcept
{
    if (Crc32(entry.data, entry.storedSize) != entry.crc)
        return DecodeResult::CrcMismatch;
    return DecodeVerified(entry, output);
}

DecodeResult DecodeVerified(const EntryView& entry, uint8_t* output) noexcept
{
    // Equal sizes are tested before the method, as IsReference does: a kMethodSame record with
    // storedSize 4 and size 4 is copied as raw, not followed.
    if (entry.storedSize == entry.size) {
        if (entry.size != 0)
            memcpy(output, entry.data, entry.size);
        return DecodeResult::Ok;
    }
    bool decoded;
    if (entry.method == kMethodSame)
        return DecodeResult::Reference;
    if (entry.method == kMethodRun)
        decoded = DecodeRuns(entry.data, entry.storedSize, output, entry.size);
    else if (entry.method == kMethodZlib)
        decoded = DecodeZlib(entry.data, entry.storedSize, output, entry.size);
    else if (entry.method == kMethodLzma || entry.method == kMethodLzmaX86)
        decoded =
            DecodeLzma(entry.method == kMethodLzmaX86, entry.data, entry.storedSize, output, entry.size);
    else
        return DecodeResult::BadMethod;
    return decoded ? DecodeResult::Ok : DecodeResult::Corrupt;
}

bool ReadReference(const EntryView& reference, uint32_t& target) noexcept
{
    // The size is checked first, so that the CRC and ReadU32 find their four bytes.
    if (reference.storedSize != kReferenceSize || Crc32(reference.data, kReferenceSize) != reference.crc)
        return false;
    target = ReadU32(reference.data);
    // Strictly less, so a record can name neither itself nor a later one. Whether an entry record
    // starts at target is left for the caller to establish.
    return target < reference.offset;
}

// For example, 03 61 62 63 83 03 00 with outputSize 6 copies three literal bytes, then reads n = 3
// and d = 3 and repeats them. Each round consumes at least the control byte, so runs of length 0
// cannot stall the loop.
bool DecodeRuns(const uint8_t* input, uint32_t inputSize, uint8_t* output, uint32_t outputSize) noexcept
{
    uint32_t in = 0;
    uint32_t produced = 0;
    while (in < inputSize && produced < outputSize) {
        uint32_t c = input[in++];
        uint32_t n = c & 0x7F;
        // Limits are compared with what remains rather than by adding to a position, so no sum can
        // wrap.
        if (n > outputSize - produced)
            return false;
        if (c < 0x80) {
            if (n > inputSize - in)
                return false;
            memcpy(output + produced, input + in, n);
            in += n;
        } else {
            if (inputSize - in < 2)
                return false;
            uint32_t d = uint32_t(input[in]) | uint32_t(input[in + 1]) << 8;
            in += 2;
            // The first test keeps the source inside the output already written; the second keeps
            // memcpy's ranges apart. With 10 bytes produced, n = 5 and d = 3 is refused, n = 5 and
            // d = 5 accepted.
            if (d > produced || d < n)
                return false;
            memcpy(output + produced, output + produced - d, n);
        }
        produced += n;
    }
    // Input that ran out early leaves produced short and fails here.
    return produced == outputSize;
}

namespace {

uint32_t ReadU16(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

// Skips a zero-terminated field of a gzip header; false when the stream ends inside it.
bool SkipTerminated(const uint8_t* input, uint32_t inputSize, uint32_t& at)
{
    // The field must begin inside the stream; at equal to inputSize fails without a search.
    const void* zero = at < inputSize ? memchr(input + at, 0, inputSize - at) : nullptr;
    if (!zero)
        return false;
    at = uint32_t(static_cast<const uint8_t*>(zero) - input) + 1;
    return true;
}

// The header of a gzip stream as zlib's inflate reads it, its own CRC checked when it has one.
bool ReadGzipHeader(const uint8_t* input, uint32_t inputSize, uint32_t& header)
{
    constexpr uint32_t kFixed = 10;
    // Byte 2 is the compression method, 8 for deflate, and the top three flag bits are reserved
    // and must be zero. The caller has already matched the two magic bytes.
    if (inputSize < kFixed || input[2] != 8 || (input[3] & 0xE0) != 0)
        return false;
    uint8_t flags = input[3];
    uint32_t at = kFixed;
    // The optional parts follow in a fixed order, extra field, name, comment, header CRC, so these
    // tests cannot be rearranged.
    if (flags & 0x04) {
        if (inputSize - at < 2)
            return false;
        uint32_t extra = uint32_t(input[at]) | uint32_t(input[at + 1]) << 8;
        at += 2;
        if (inputSize - at < extra)
            return false;
        at += extra;
    }
    if ((flags & 0x08) && !SkipTerminated(input, inputSize, at))
        return false;
    if ((flags & 0x10) && !SkipTerminated(input, inputSize, at))
        return false;
    if (flags & 0x02) {
        if (inputSize - at < 2)
            return false;
        // The header CRC is the low half of a CRC-32 over all header bytes before it, which is why
        // at must have passed the other parts by now.
        if ((libdeflate_crc32(0, input, at) & 0xFFFF) != ReadU16(input + at))
            return false;
        at += 2;
    }
    header = at;
    return true;
}

// The two-byte header of a zlib stream: deflate, a window of at most 32 KiB, no preset dictionary.
bool ReadZlibHeader(const uint8_t* input, uint32_t inputSize)
{
    // Both bytes, read big-endian, must be a multiple of 31: 78 9C is 30876 = 31 * 996.
    if (inputSize < 2 || (uint32_t(input[0]) << 8 | input[1]) % 31 != 0)
        return false;
    // The high four bits are the window's exponent less 8, so 7 means 2^15 = 32768 bytes.
    return (input[0] & 0x0F) == 8 && (input[0] >> 4) <= 7 && (input[1] & 0x20) == 0;
}

}  // namespace

namespace {

bool DecodeStream(const uint8_t* input, uint32_t inputSize, uint8_t* output, uint32_t outputSize,
                  bool compareCheckValue) noexcept
{
    // The wrapper is read here and only the deflate data handed to libdeflate. The stream's own
    // check value is compared afterwards, as zlib's inflate does: the CRC-32 of the stored bytes
    // only proves that they are what the packer wrote, not that they decode to what it read.
    uint32_t header = 2;
    // The two forms cannot be confused: the low four bits of 1F are 15, where a zlib header needs
    // 8.
    bool gzip = inputSize >= 2 && input[0] == 0x1F && input[1] == 0x8B;
    if (gzip) {
        if (!ReadGzipHeader(input, inputSize, header))
            return false;
    } else if (!ReadZlibHeader(input, inputSize)) {
        return false;
    }
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    if (!decompressor)
        return false;
    // libdeflate takes no null output even when there is no room to fill.
    uint8_t none;
    size_t used = 0;
    // With a null last argument libdeflate accepts nothing but exactly outputSize bytes, so a
    // stream that decodes to fewer fails too. used tells where the deflate data ended and the
    // trailer begins.
    libdeflate_result result =
        libdeflate_deflate_decompress_ex(decompressor, input + header, inputSize - header,
                                         output ? output : &none, outputSize, &used, nullptr);
    libdeflate_free_decompressor(decompressor);
    uint32_t trailer = gzip ? 8 : 4;
    // The trailer must be present even when its value is not compared; bytes behind it are
    // ignored.
    if (result != LIBDEFLATE_SUCCESS || trailer > inputSize - header - used)
        return false;
    const uint8_t* check = input + header + used;
    if (!compareCheckValue)
        return true;
    if (gzip)
        return ReadU32(check) == libdeflate_crc32(0, output, outputSize) && ReadU32(check + 4) == outputSize;
    // Adler-32 is stored big-endian, unlike gzip's fields, and starts from 1, so empty output
    // needs 00 00 00 01.
    uint32_t adler = uint32_t(check[0]) << 24 | uint32_t(check[1]) << 16 | uint32_t(check[2]) << 8 | check[3];
    return adler == libdeflate_adler32(1, output, outputSize);
}

}  // namespace

bool DecodeZlib(const uint8_t* input, uint32_t inputSize, uint8_t* output, uint32_t outputSize) noexcept
{
    return DecodeStream(input, inputSize, output, outputSize, true);
}

bool DecodeZlibIgnoringCheckValue(const uint8_t* input, uint32_t inputSize, uint8_t* output,
                                  uint32_t outputSize) noexcept
{
    return DecodeStream(input, inputSize, output, outputSize, false);
}

bool DecodeZlibChecked(const uint8_t* input, uint32_t inputSize, uint8_t* output,
                       uint32_t outputSize) noexcept
{
    // zlib's inflate, which compares the check value; the installer never calls this.
    uint8_t none;
    z_stream stream;
    memset(&stream, 0, sizeof stream);
    // 15 is the largest window, 32 KiB; adding 32 makes zlib detect a zlib or gzip header itself.
    if (inflateInit2(&stream, 15 + 32) != Z_OK)
        return false;
    stream.next_in = const_cast<Bytef*>(input);
    stream.avail_in = inputSize;
    stream.next_out = output ? output : &none;
    stream.avail_out = outputSize;
    int result = inflate(&stream, Z_FINISH);
    bool complete = result == Z_STREAM_END && stream.total_out == outputSize;
    inflateEnd(&stream);
    return complete;
}

// The PE header's security directory holds a file offset, not an address; Authenticode puts the
// table behind everything else and hashes what stands before it, an appended payload included.
uint32_t CertificateTableStart(const uint8_t* headers, uint32_t headersSize, uint32_t fileSize) noexcept
{
    constexpr uint32_t kSecurityDirectory = 4;
    // Every refusal returns fileSize, which callers read as no table. The 64 bytes are the DOS
    // header, whose last field, at 0x3C, locates the PE header.
    if (!headers || headersSize < 64 || headersSize > fileSize || headers[0] != 'M' || headers[1] != 'Z')
        return fileSize;
    uint32_t pe = ReadU32(headers + 0x3C);
    // 24 bytes are the signature and the COFF header; headersSize is at least 64 here, so the
    // subtraction cannot wrap.
    if (pe > headersSize - 24 || memcmp(headers + pe, "PE\0\0", 4) != 0)
        return fileSize;
    uint32_t optional = pe + 24;
    uint32_t optionalSize = ReadU16(headers + pe + 20);
    if (optionalSize < 2 || optionalSize > headersSize - optional)
        return fileSize;
    uint32_t magic = ReadU16(headers + optional);
    // The data directories start at 96 in a PE32 optional header and at 112 in PE32+, which puts
    // the security entry at 128 or 144. The u32 just before them counts the directories and must
    // exceed 4 for that entry to exist.
    uint32_t directories = magic == 0x10B ? 96 : magic == 0x20B ? 112 : 0;
    uint32_t entry = directories + 8 * kSecurityDirectory;
    if (directories == 0 || entry + 8 > optionalSize ||
        ReadU32(headers + optional + directories - 4) <= kSecurityDirectory)
        return fileSize;
    uint32_t offset = ReadU32(headers + optional + entry);
    uint32_t size = ReadU32(headers + optional + entry + 4);
    // The table must reach exactly to the end of the file; subtracting avoids a wrap of offset +
    // size.
    if (size == 0 || offset > fileSize || size != fileSize - offset)
        return fileSize;
    return offset;
}

bool ParseTrailerAt(const uint8_t* trailer, uint32_t end, uint32_t& archiveOffset,
                    uint32_t& archiveSize) noexcept
{
    if (!trailer || end <= kTrailerSize)
        return false;
    uint32_t trailerOffset = end - kTrailerSize;
    // The trailer states its own position, so a magic value met elsewhere is refused unless that
    // position agrees too.
    if (ReadU32(trailer) != kTrailerMagic || ReadU32(trailer + 12) != trailerOffset)
        return false;
    uint32_t offset = ReadU32(trailer + 4);
    uint32_t size = ReadU32(trailer + 8);
    // With end 1016 the trailer stands at 1000: offset 600 with size 400 just fits, 401 does not.
    // The results are written only after this test.
    if (offset > trailerOffset || size > trailerOffset - offset)
        return false;
    archiveOffset = offset;
    archiveSize = size;
    return true;
}

bool ParseTrailerBeforeTable(const uint8_t* tableStart, uint32_t table, uint32_t& archiveOffset,
                             uint32_t& archiveSize) noexcept
{
    // The table starts on 8 bytes; a signing tool pads the file with zeros up to there.
    for (uint32_t pad = 0; pad < kCertificateTableAlignment && pad < table; pad++) {
        // The trailer is tried before a byte is skipped, because its own last byte may be zero.
        // With table 1024 and a trailer ending at 1021, three zeros are passed and pad 3 matches.
        // An end of 16 or less is turned down before any read.
        if (ParseTrailerAt(tableStart - pad - kTrailerSize, table - pad, archiveOffset, archiveSize))
            return true;
        if (tableStart[-int32_t(pad) - 1] != 0)
            return false;
    }
    return false;
}

bool ParseTrailer(const uint8_t* file, uint32_t fileSize, uint32_t& archiveOffset,
                  uint32_t& archiveSize) noexcept
{
    if (!file || fileSize <= kTrailerSize)
        return false;
    if (ParseTrailerAt(file + fileSize - kTrailerSize, fileSize, archiveOffset, archiveSize))
        return true;
    uint32_t table = CertificateTableStart(file, fileSize, fileSize);
    // A table at fileSize means there is none, and that end has already been tried.
    return table != fileSize && ParseTrailerBeforeTable(file + table, table, archiveOffset, archiveSize);
}

}  // namespace ArchiveFormat
