#pragma once
#include <stddef.h>
#include <stdint.h>
#include <vector>

// One zlib stream made of blocks that are compressed each on its own, so that a large file keeps
// every processor busy: the zlib header, then the raw deflate of every block, each primed with the
// 32 KiB of input in front of it and all but the last ended on a byte boundary by a sync flush,
// then the Adler-32 of the whole input combined from the blocks'. Any inflate reads it as one
// stream. The blocks are cut by size alone, so the stream is the same however many threads made it.
namespace BlockDeflate {

constexpr size_t kBlockSize = size_t(1) << 20;
constexpr size_t kDictionarySize = 32768;

// The two header bytes that deflateInit writes for the level.
void AppendZlibHeader(std::vector<uint8_t>& out, int level);

// Replaces out with the raw deflate of data, primed with the dictionary (the input right in front
// of the block, at most kDictionarySize bytes; none for the first block). The last block ends the
// deflate stream; the others end with a sync flush.
void DeflateBlock(const uint8_t* dictionary, size_t dictionarySize, const uint8_t* data, size_t size,
                  int level, bool last, std::vector<uint8_t>& out);

// The stream's closing check: the Adler-32 of the whole input, most significant byte first.
void AppendAdler32(std::vector<uint8_t>& out, uint32_t adler);

}  // namespace BlockDeflate
