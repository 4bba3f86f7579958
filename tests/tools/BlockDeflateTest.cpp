#include "pack/BlockDeflate.h"
#include "PackTestSupport.h"
#include "payload/format/ArchiveReader.h"
#include <zlib.h>

// The blocks of a large entry must make one zlib stream that any inflate reads: the installer's
// single call, zlib's own checked decoder, and an inflate that fills a small buffer again and again.
namespace {

// Text, noise and a long run, so that blocks meet every kind of deflate block and matches reach
// across the block boundaries into the dictionary.
std::vector<uint8_t> MixedInput(size_t size)
{
    std::string bytes =
        TextBytes(20000) + NoiseBytes(300000, 9) + std::string(200000, 'x') + TextBytes(30000);
    while (bytes.size() < size)
        bytes += bytes.substr(0, size - bytes.size());
    bytes.resize(size);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

std::vector<uint8_t> BlockStream(const std::vector<uint8_t>& input, int level)
{
    std::vector<uint8_t> stream, block;
    BlockDeflate::AppendZlibHeader(stream, level);
    uint32_t adler = 1;
    for (size_t start = 0; start < input.size(); start += BlockDeflate::kBlockSize) {
        size_t size = std::min(BlockDeflate::kBlockSize, input.size() - start);
        size_t dictionary = std::min(BlockDeflate::kDictionarySize, start);
        bool last = start + size == input.size();
        BlockDeflate::DeflateBlock(input.data() + start - dictionary, dictionary, input.data() + start, size,
                                   level, last, block);
        stream.insert(stream.end(), block.begin(), block.end());
        adler = uint32_t(adler32_combine(adler, adler32(1, input.data() + start, uInt(size)), z_off_t(size)));
    }
    BlockDeflate::AppendAdler32(stream, adler);
    return stream;
}

std::vector<uint8_t> InflateInSmallPieces(const std::vector<uint8_t>& stream, size_t expected)
{
    z_stream z = {};
    EXPECT_EQ(Z_OK, inflateInit2(&z, 15 + 32));
    std::vector<uint8_t> out, piece(16384);
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = uInt(stream.size());
    int result = Z_OK;
    while (result == Z_OK) {
        z.next_out = piece.data();
        z.avail_out = uInt(piece.size());
        result = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), piece.begin(), piece.end() - z.avail_out);
    }
    EXPECT_EQ(Z_STREAM_END, result);
    EXPECT_EQ(0u, z.avail_in);
    inflateEnd(&z);
    EXPECT_EQ(expected, out.size());
    return out;
}

TEST(BlockDeflate, BlocksMakeOneZlibStreamThatEveryInflateReads)
{
    std::vector<uint8_t> input = MixedInput(3 * BlockDeflate::kBlockSize + 12345);
    for (int level : {1, 5, 6, 9}) {
        SCOPED_TRACE(level);
        std::vector<uint8_t> stream = BlockStream(input, level);
        EXPECT_LT(stream.size(), input.size() / 2);

        std::vector<uint8_t> decoded(input.size());
        ASSERT_TRUE(ArchiveFormat::DecodeZlib(stream.data(), uint32_t(stream.size()), decoded.data(),
                                              uint32_t(decoded.size())));
        EXPECT_TRUE(decoded == input);

        // zlib's own decoder checks the header's check bits and the Adler-32 at the end.
        uLongf size = uLongf(input.size());
        std::fill(decoded.begin(), decoded.end(), 0);
        ASSERT_EQ(Z_OK, uncompress(decoded.data(), &size, stream.data(), uLong(stream.size())));
        EXPECT_TRUE(decoded == input);

        EXPECT_TRUE(InflateInSmallPieces(stream, input.size()) == input);
    }
}

TEST(BlockDeflate, ADictionaryKeepsMatchesAcrossBlocks)
{
    // Text whose every line repeats within the 32 KiB before it: with the dictionary, a block
    // costs hardly more than in one stream; without, each would start from nothing.
    std::vector<uint8_t> input = MixedInput(2 * BlockDeflate::kBlockSize);
    std::vector<uint8_t> whole(compressBound(uLong(input.size())));
    uLongf wholeSize = uLongf(whole.size());
    ASSERT_EQ(Z_OK, compress2(whole.data(), &wholeSize, input.data(), uLong(input.size()), 9));
    EXPECT_LE(BlockStream(input, 9).size(), wholeSize + 64);
}

}  // namespace
