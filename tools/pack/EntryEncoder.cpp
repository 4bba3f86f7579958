/*
 * Turns file contents into the stored bytes and checksums of archive records. EncodeEntry handles
 * a whole file in memory and falls back to the raw bytes when no coding is kept. EncodeBlock
 * handles one block of a file for which IsEncodedInBlocks is true, reading just that range and
 * returning checksums of input and output. Both borrow the caller's run encoder and
 * CompressorCache, which change as they work, so threads must not share them.
 */
#include "pack/EntryEncoder.h"
#include "pack/BlockDeflate.h"
#include "pack/FileBytes.h"
#include "pack/LzmaEncoder.h"
#include "pack/PackError.h"
#include "payload/format/ArchiveReader.h"
#include "payload/format/ArchiveFormat.h"
#include <libdeflate.h>
#include <algorithm>
#include <zlib.h>

namespace {

// A zlib stream from libdeflate in at most limit bytes; false when it does not fit.
bool Deflate(const std::vector<uint8_t>& data, libdeflate_compressor* compressor, size_t limit,
             std::vector<uint8_t>& out)
{
    // Auto passes 0 for a one-byte file, which no stream can undercut.
    if (limit == 0)
        return false;
    out.resize(limit);
    size_t produced = libdeflate_zlib_compress(compressor, data.data(), data.size(), out.data(), limit);
    if (produced == 0)
        return false;
    out.resize(produced);
    return true;
}

// Of 17,705 files of a Linux system and its wine (texts, translations, programs), run coding was
// the smallest form for 83, none of them above 128 KiB (a few translation catalogues of 64 to
// 128 KiB with repeats between 32 and 64 KiB back, which deflate cannot reach); nor for any entry
// of the benchmark payloads. Beyond this size Auto spares itself the try, a third of its time.
constexpr size_t kLargestRunCoded = 256 * 1024;

// Room for one extra byte per 127 bytes of input, and one more: 254 bytes get a limit of 257.
size_t RunCodingBound(size_t size)
{
    return size + size / 127 + 1;
}

}  // namespace

CompressorCache::~CompressorCache()
{
    libdeflate_free_compressor(compressor);
}

// The cache keeps ownership of the result, which is valid until a call with another level or the
// cache's end.
libdeflate_compressor* CompressorCache::At(int level)
{
    if (compressor && level == compressorLevel)
        return compressor;
    // Freed before the new one is made, so two never exist at once. If the allocation fails, the
    // member is null and the next call tries again.
    libdeflate_free_compressor(compressor);
    compressor = libdeflate_alloc_compressor(level);
    if (!compressor)
        throw PackError("libdeflate cannot start at level " + std::to_string(level));
    compressorLevel = level;
    return compressor;
}

// Store and Solid match none of the coding branches here, so their data ends up raw.
StoredEntry EncodeEntry(std::vector<uint8_t> data, Method method, int level, ArchiveFormat::RunEncoder& runs,
                        CompressorCache& compressors)
{
    StoredEntry entry;
    entry.size = uint32_t(data.size());
    std::vector<uint8_t> coded;
    if (!data.empty() && method == Method::Lzma) {
        if (EncodeLzma(data, data.size() - 1, entry.method, coded))
            entry.stored = std::move(coded);
    } else if (!data.empty()) {
        if (method == Method::Zlib || method == Method::Auto) {
            libdeflate_compressor* compressor = compressors.At(level);
            // Forced zlib gets the worst-case bound and so may grow; Auto must save at least one
            // byte against raw.
            size_t limit = method == Method::Zlib ? libdeflate_zlib_compress_bound(compressor, data.size())
                                                  : data.size() - 1;
            if (Deflate(data, compressor, limit, coded)) {
                entry.method = ArchiveFormat::kMethodZlib;
                entry.stored = std::move(coded);
            }
        }
        if (method == Method::Run || (method == Method::Auto && data.size() <= kLargestRunCoded)) {
            size_t best = entry.stored.empty() ? data.size() : entry.stored.size();
            // Under Auto, run coding has to beat the best form so far: with 1000 bytes raw and 400
            // as zlib, its limit is 399.
            size_t limit = method == Method::Run ? RunCodingBound(data.size()) : best - 1;
            if (runs.Encode(data.data(), data.size(), coded, limit)) {
                entry.method = ArchiveFormat::kMethodRun;
                entry.stored = std::move(coded);
            }
        }
    }
    // A coding as long as the file would be read as raw, so the real bytes replace it. data has
    // only been read up to here and can be moved.
    if (entry.stored.empty() || entry.stored.size() == data.size()) {
        entry.method = ArchiveFormat::kMethodRun;
        entry.stored = std::move(data);
    }
    // This CRC covers the stored bytes, not the decoded file.
    entry.crc = ArchiveFormat::Crc32(entry.stored.data(), uint32_t(entry.stored.size()));
    return entry;
}

bool IsEncodedInBlocks(uint64_t size, Method method)
{
    return method != Method::Lzma && size > BlockDeflate::kBlockSize;
}

StoredBlock EncodeBlock(const SourceFile& file, uint32_t index, Method method, int level,
                        ArchiveFormat::RunEncoder& runs, CompressorCache& compressors)
{
    uint64_t start = uint64_t(index) * BlockDeflate::kBlockSize;
    // Also keeps the subtraction below from wrapping around.
    if (start >= file.size)
        throw PackError(file.displayName + ": the file became shorter while it was packed");
    size_t size = size_t(std::min<uint64_t>(BlockDeflate::kBlockSize, file.size - start));
    std::vector<uint8_t> data;
    ReadFileRange(file.path, file.displayName, start, size, data);
    bool last = start + size == file.size;

    StoredBlock block;
    block.inputSize = uint32_t(size);
    // The input's checks are taken before Store moves data away.
    block.inputCrc = uint32_t(crc32(0, data.data(), uInt(size)));
    block.inputAdler = uint32_t(adler32(1, data.data(), uInt(size)));
    if (method == Method::Store) {
        block.stored = std::move(data);
    } else if (method == Method::Run) {
        if (!runs.Encode(data.data(), size, block.stored, RunCodingBound(size)))
            throw PackError(file.displayName + ": run coding grew beyond its bound");
    } else {
        // Level 12 becomes 10 here, so a thread that changes between small files and blocks
        // rebuilds its compressor.
        BlockDeflate::DeflateBlock(compressors.At(std::min(level, kHighestBlockLevel)), data.data(), size,
                                   last, block.stored);
    }
    block.storedCrc = uint32_t(crc32(0, block.stored.data(), uInt(block.stored.size())));
    return block;
}

std::vector<uint8_t> ReadWholeFile(const SourceFile& file)
{
    // The limit is the largest size that a 32-bit entry size can hold.
    return ReadFileBytes(file.path, file.displayName, 0xFFFFFFFFull);
}
