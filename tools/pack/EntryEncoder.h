#pragma once
#include <stdint.h>
#include <vector>
#include "pack/SourceTree.h"
#include "payload/format/RunEncoder.h"

struct libdeflate_compressor;

enum class Method { Auto, Store, Run, Zlib, Lzma, Solid };

// The decoded size of a solid block, its index included, unless --solid-block says otherwise, and
// the range that it may say: the installer holds one decoded block.
constexpr uint32_t kDefaultSolidBlock = 16u << 20;
constexpr uint32_t kSmallestSolidBlock = 64u << 10;
constexpr uint32_t kLargestSolidBlock = 24u << 20;

// One entry's stored form. It is raw when stored holds as many bytes as the file; the reader
// takes such a record as raw whatever its method says, so a coding of exactly the file's size is
// never written.
struct StoredEntry {
    uint32_t method = 0;
    uint32_t size = 0;
    uint32_t crc = 0;
    std::vector<uint8_t> stored;

    bool IsRaw() const { return stored.size() == size; }
};

// libdeflate's levels. The blocks of a larger file go to 10 at most: on the files over 1 MiB of the
// benchmark's large payload, 11 and 12 took 38 and 68 % longer than 10 for 0.08 and 0.09 % less.
constexpr int kHighestLevel = 12;
constexpr int kHighestBlockLevel = 10;

// libdeflate's compressor of one thread, made when it is first needed and again only when the level
// changes: making one at level 12 costs more than compressing a small file, and one kept for each of
// the levels 10 to 12 would hold the near-optimal parser's state of several MiB twice.
class CompressorCache {
public:
    CompressorCache() = default;
    CompressorCache(const CompressorCache&) = delete;
    CompressorCache& operator=(const CompressorCache&) = delete;
    ~CompressorCache();
    libdeflate_compressor* At(int level);

private:
    libdeflate_compressor* compressor = nullptr;
    int compressorLevel = 0;
};

// What a thread of the packer keeps from one entry to the next.
struct EncoderState {
    ArchiveFormat::RunEncoder runs;
    CompressorCache compressors;
};

// Auto keeps the smallest of raw, run coding and zlib format (libdeflate) at the level, run coding tried only
// up to 256 KiB, where it has been seen to win; the other methods force theirs, except for an empty file and
// a coding that comes out exactly as large as the file, which are stored raw. The records of the methods
// differ in their stored bytes alone (zlib's header and check included there), so comparing those compares
// whole records. Lzma keeps the smaller of raw and LZMA (see LzmaEncoder.h).
StoredEntry EncodeEntry(std::vector<uint8_t> data, Method method, int level, ArchiveFormat::RunEncoder& runs,
                        CompressorCache& compressors);

// A file larger than the block size is encoded in blocks (see BlockDeflate.h), each on its own
// thread, except in LZMA, which compresses every file as one stream.
bool IsEncodedInBlocks(uint64_t size, Method method);

// One block of such a file: its stored bytes and the checks that the whole entry's are combined
// from.
struct StoredBlock {
    std::vector<uint8_t> stored;
    uint32_t storedCrc = 0;  // CRC-32 of stored
    uint32_t inputSize = 0;
    uint32_t inputCrc = 0;  // CRC-32 and Adler-32 of the block's input
    uint32_t inputAdler = 1;
};

// Block index of the file: zlib format (libdeflate) for Auto and Zlib, run coding for Run (copies
// never reach out of the block, so the runs of the blocks are one run coding), the bytes themselves
// for Store.
StoredBlock EncodeBlock(const SourceFile& file, uint32_t index, Method method, int level,
                        ArchiveFormat::RunEncoder& runs, CompressorCache& compressors);

std::vector<uint8_t> ReadWholeFile(const SourceFile& file);
