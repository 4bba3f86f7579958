#include "pack/BlockDeflate.h"
#include "pack/PackError.h"
#include <libdeflate.h>
#include <zlib.h>

namespace BlockDeflate {

namespace {

constexpr int kWindowBits = 15;
// inflate's data_type when Z_BLOCK has stopped it after a block.
constexpr unsigned kBlockEnded = 128;
constexpr unsigned kFinalBlock = 64;
constexpr unsigned kUnusedBits = 7;

// inflateEnd on every way out.
struct Inflater {
    z_stream stream = {};
    bool started = false;
    ~Inflater()
    {
        if (started)
            inflateEnd(&stream);
    }
};

struct FinalBlock {
    uint64_t start;  // bit offsets
    uint64_t end;
};

// zlib's inflate, asked with Z_BLOCK, stops after every deflate block and tells how many bits of
// the last byte that it took are still unused, and whether the block was the final one: the
// documented way to find where blocks begin and end.
FinalBlock FindFinalBlock(const std::vector<uint8_t>& stream, size_t size)
{
    Inflater inflater;
    z_stream& z = inflater.stream;
    if (inflateInit2(&z, -kWindowBits) != Z_OK)
        throw PackError("zlib cannot start inflating");
    inflater.started = true;
    std::vector<uint8_t> window(64 * 1024);
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = uInt(stream.size());
    // Inflate does not stop in front of the first block, at bit 0.
    FinalBlock found = {};
    for (;;) {
        if (z.avail_out == 0) {
            z.next_out = window.data();
            z.avail_out = uInt(window.size());
        }
        if (inflate(&z, Z_BLOCK) != Z_OK)
            throw PackError("libdeflate's block does not inflate to its input");
        unsigned state = unsigned(z.data_type);
        if (!(state & kBlockEnded))
            continue;
        uint64_t boundary = uint64_t(stream.size() - z.avail_in) * 8 - (state & kUnusedBits);
        if (!(state & kFinalBlock)) {
            found.start = boundary;
            continue;
        }
        if (z.total_out != size || z.avail_in != 0)
            throw PackError("libdeflate's block does not inflate to its input");
        found.end = boundary;
        return found;
    }
}

// Cuts the stream at the bit offset end and closes it there as a sync flush would: an empty stored
// block, whose three header bits are followed by zeros up to the byte boundary, then its length 0
// and the length's complement.
void EndWithEmptyStoredBlock(std::vector<uint8_t>& stream, uint64_t end)
{
    stream.resize(size_t((end + 7) / 8));
    unsigned used = unsigned(end % 8);
    if (used != 0)
        stream.back() &= uint8_t((1u << used) - 1);
    if (used == 0 || used > 5)
        stream.push_back(0);
    for (uint8_t byte : {0x00, 0x00, 0xFF, 0xFF})
        stream.push_back(byte);
}

}  // namespace

void AppendZlibHeader(std::vector<uint8_t>& out, int level)
{
    // RFC 1950: method 8 with a 32 KiB window, the level's class, and check bits that make the
    // pair a multiple of 31; zlib and libdeflate pick the class from the level the same way.
    unsigned levelClass = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    unsigned header = (Z_DEFLATED + ((kWindowBits - 8) << 4)) << 8 | levelClass << 6;
    header += 31 - header % 31;
    out.push_back(uint8_t(header >> 8));
    out.push_back(uint8_t(header));
}

void DeflateBlock(libdeflate_compressor* compressor, const uint8_t* data, size_t size, bool last,
                  std::vector<uint8_t>& out)
{
    out.resize(libdeflate_deflate_compress_bound(compressor, size));
    size_t produced = libdeflate_deflate_compress(compressor, data, size, out.data(), out.size());
    if (produced == 0)
        throw PackError("libdeflate could not compress a block");
    out.resize(produced);
    if (last)
        return;
    // A deflate block starts with its final mark.
    FinalBlock finalBlock = FindFinalBlock(out, size);
    out[size_t(finalBlock.start / 8)] &= uint8_t(~(1u << finalBlock.start % 8));
    EndWithEmptyStoredBlock(out, finalBlock.end);
}

void AppendAdler32(std::vector<uint8_t>& out, uint32_t adler)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(adler >> shift));
}

}  // namespace BlockDeflate
