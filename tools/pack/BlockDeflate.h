#pragma once
#include <stddef.h>
#include <stdint.h>
#include <vector>

struct libdeflate_compressor;

// One zlib stream made of blocks that libdeflate compresses each on its own, so that a large file
// keeps every processor busy: the zlib header, then every block as a raw deflate stream of its
// own, all but the last reopened (the final-block mark of their last deflate block cleared) and
// ended on a byte boundary by an empty stored block, as zlib's sync flush ends a block, then the
// Adler-32 of the whole input combined from the blocks'. Any inflate reads it as one stream. The
// blocks are cut by size alone, so the stream is the same however many threads made it.
namespace BlockDeflate {

constexpr size_t kBlockSize = size_t(1) << 20;

// The two header bytes that zlib and libdeflate write for the level.
void AppendZlibHeader(std::vector<uint8_t>& out, int level);

// Replaces out with the raw deflate of data. The last block ends the deflate stream; the others
// leave it open for the next.
void DeflateBlock(libdeflate_compressor* compressor, const uint8_t* data, size_t size, bool last,
                  std::vector<uint8_t>& out);

// The stream's closing check: the Adler-32 of the whole input, most significant byte first.
void AppendAdler32(std::vector<uint8_t>& out, uint32_t adler);

}  // namespace BlockDeflate
