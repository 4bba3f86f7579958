#include "pack/BlockDeflate.h"
#include "pack/PackError.h"
#include <string>
#include <zlib.h>

namespace BlockDeflate {

namespace {

constexpr int kWindowBits = 15;
constexpr int kMemoryLevel = 8;  // deflateInit's default

// deflateEnd on every way out.
struct Deflater {
    z_stream stream = {};
    bool started = false;
    ~Deflater()
    {
        if (started)
            deflateEnd(&stream);
    }
};

}  // namespace

void AppendZlibHeader(std::vector<uint8_t>& out, int level)
{
    // RFC 1950: method 8 with a 32 KiB window, the level's class, and check bits that make the
    // pair a multiple of 31; zlib picks the class from the level the same way.
    unsigned levelClass = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    unsigned header = (Z_DEFLATED + ((kWindowBits - 8) << 4)) << 8 | levelClass << 6;
    header += 31 - header % 31;
    out.push_back(uint8_t(header >> 8));
    out.push_back(uint8_t(header));
}

void DeflateBlock(const uint8_t* dictionary, size_t dictionarySize, const uint8_t* data, size_t size,
                  int level, bool last, std::vector<uint8_t>& out)
{
    Deflater deflater;
    z_stream& stream = deflater.stream;
    if (deflateInit2(&stream, level, Z_DEFLATED, -kWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY) != Z_OK)
        throw PackError("zlib cannot start at level " + std::to_string(level));
    deflater.started = true;
    if (dictionarySize != 0 && deflateSetDictionary(&stream, dictionary, uInt(dictionarySize)) != Z_OK)
        throw PackError("zlib refused a dictionary");
    // A sync flush adds an empty stored block of 5 bytes at most, and a few for the bits pending.
    out.resize(deflateBound(&stream, uLong(size)) + 16);
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = uInt(size);
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());
    int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    int result = deflate(&stream, flush);
    if ((last && result != Z_STREAM_END) || (!last && (result != Z_OK || stream.avail_out == 0)) ||
        stream.avail_in != 0)
        throw PackError("zlib could not compress a block");
    out.resize(out.size() - stream.avail_out);
}

void AppendAdler32(std::vector<uint8_t>& out, uint32_t adler)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(adler >> shift));
}

}  // namespace BlockDeflate
