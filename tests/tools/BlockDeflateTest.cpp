#include "pack/BlockDeflate.h"
#include "PackTestSupport.h"
#include "pack/EntryEncoder.h"
#include "payload/format/ArchiveReader.h"
#include <libdeflate.h>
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

// The stream of the input cut into blocks of blockSize, as the packer writes it.
std::vector<uint8_t> BlockStream(const std::vector<uint8_t>& input, int level,
                                 size_t blockSize = BlockDeflate::kBlockSize)
{
    CompressorCache compressors;
    std::vector<uint8_t> stream, block;
    BlockDeflate::AppendZlibHeader(stream, level);
    uint32_t adler = 1;
    for (size_t start = 0; start < input.size(); start += blockSize) {
        size_t size = std::min(blockSize, input.size() - start);
        bool last = start + size == input.size();
        BlockDeflate::DeflateBlock(compressors.At(level), input.data() + start, size, last, block);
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

void ExpectEveryInflateReads(const std::vector<uint8_t>& stream, const std::vector<uint8_t>& input)
{
    std::vector<uint8_t> decoded(input.size());
    EXPECT_TRUE(ArchiveFormat::DecodeZlib(stream.data(), uint32_t(stream.size()), decoded.data(),
                                          uint32_t(decoded.size())));
    EXPECT_TRUE(decoded == input);

    // zlib's own decoder checks the header's check bits and the Adler-32 at the end.
    uLongf size = uLongf(input.size());
    std::fill(decoded.begin(), decoded.end(), 0);
    ASSERT_EQ(Z_OK, uncompress(decoded.data(), &size, stream.data(), uLong(stream.size())));
    EXPECT_EQ(input.size(), size);
    EXPECT_TRUE(decoded == input);

    EXPECT_TRUE(InflateInSmallPieces(stream, input.size()) == input);
}

TEST(BlockDeflate, BlocksMakeOneZlibStreamThatEveryInflateReads)
{
    // libdeflate's greedy, lazy and near-optimal parsers end their streams differently.
    std::vector<uint8_t> input = MixedInput(3 * BlockDeflate::kBlockSize + 12345);
    for (int level : {1, 6, 9, 12}) {
        SCOPED_TRACE(level);
        std::vector<uint8_t> stream = BlockStream(input, level);
        EXPECT_LT(stream.size(), input.size() / 2);
        ExpectEveryInflateReads(stream, input);
    }
}

TEST(BlockDeflate, EveryBitWhereABlockEndsIsClosedOnAByteBoundary)
{
    // Short blocks of text and of noise end at every bit of their last byte: the empty stored block
    // that follows must fit its header into what is left of that byte, or start the next one.
    std::string noise = NoiseBytes(200, 3);
    for (size_t blockSize = 1; blockSize <= 64; blockSize += 3) {
        for (bool noisy : {false, true}) {
            SCOPED_TRACE(std::to_string(blockSize) + (noisy ? " noise" : " text"));
            std::vector<uint8_t> input =
                noisy ? std::vector<uint8_t>(noise.begin(), noise.end()) : MixedInput(200);
            ExpectEveryInflateReads(BlockStream(input, 12, blockSize), input);
        }
    }
}

TEST(BlockDeflate, BlocksCostLittleMoreThanTheWholeFile)
{
    // No block sees the one before it, which costs the matches at each block's start; the blocks, at
    // the packer's level for them, must still come out smaller than zlib's best over the whole
    // input, and near libdeflate's best.
    std::vector<uint8_t> input = MixedInput(3 * BlockDeflate::kBlockSize);
    std::vector<uint8_t> whole(compressBound(uLong(input.size())));
    uLongf zlibSize = uLongf(whole.size());
    ASSERT_EQ(Z_OK, compress2(whole.data(), &zlibSize, input.data(), uLong(input.size()), 9));
    CompressorCache compressors;
    size_t libdeflateSize =
        libdeflate_zlib_compress(compressors.At(12), input.data(), input.size(), whole.data(), whole.size());
    ASSERT_NE(0u, libdeflateSize);
    size_t blocks = BlockStream(input, kHighestBlockLevel).size();
    EXPECT_LT(blocks, zlibSize);
    EXPECT_LE(blocks, libdeflateSize + libdeflateSize / 200);
}

}  // namespace
