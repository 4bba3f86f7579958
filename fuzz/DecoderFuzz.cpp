// Drives the two decoders directly: the first two bytes choose the output size, the rest is the
// stored data. A successful decode has filled exactly that many bytes; nothing is read behind the
// input or written behind the output, which AddressSanitizer checks on exact-size heap blocks. The
// piece decoder, fed the same bytes in pieces whose size the output size also picks, must agree
// with the whole-entry decoder on the verdict and on every byte. The same goes for both LZMA
// methods, and what the packer's LZMA encoder makes of a small input must decode back to it. The
// input is also taken as the stored bytes of a solid block: decoded whole and in pieces, with the
// same verdict and bytes, its index read from the first bytes alone as the installer does, and a
// block that the packer makes of the input's pieces must give them back.
#include <stdint.h>
#include <stdlib.h>
#include <algorithm>
#include <vector>
#include "pack/LzmaEncoder.h"
#include "pack/SolidEncoder.h"
#include "payload/format/ArchiveReader.h"
#include "payload/format/LzmaEntry.h"
#include "payload/format/PieceDecoder.h"
#include "payload/format/SolidBlock.h"

using namespace ArchiveFormat;

namespace {

class Collect : public PieceSink {
public:
    void Take(const uint8_t* data, uint32_t size) override { bytes.insert(bytes.end(), data, data + size); }
    std::vector<uint8_t> bytes;
};

void Require(bool condition)
{
    if (!condition)
        abort();
}

void CompareWithPieces(uint32_t method, const std::vector<uint8_t>& input, const std::vector<uint8_t>& whole,
                       bool wholeOk, size_t piece)
{
    Collect sink;
    PieceDecoder decoder(sink);
    // Stored and decoded sizes differ by one so that the record is never raw.
    uint32_t size = uint32_t(whole.size());
    PieceStatus status = decoder.Begin(method, size + 1, size);
    Require(status == PieceStatus::Going);
    for (size_t at = 0; status == PieceStatus::Going && at < input.size(); at += piece)
        status = decoder.Feed(input.data() + at, uint32_t(std::min(piece, input.size() - at)));
    if (status == PieceStatus::Going)
        status = decoder.Finish();
    Require((status == PieceStatus::Done) == wholeOk);
    if (wholeOk)
        Require(sink.bytes == whole);
}

// Larger inputs would spend the run in the encoder.
constexpr size_t kLargestEncoded = 4096;

void RoundTripLzma(const std::vector<uint8_t>& input, size_t piece)
{
    uint32_t method = 0;
    std::vector<uint8_t> stored;
    if (input.size() > kLargestEncoded || !EncodeLzma(input, input.size() + 64, method, stored))
        return;
    uint32_t size = uint32_t(input.size());
    std::vector<uint8_t> whole(size);
    Require(DecodeLzma(method == kMethodLzmaX86, stored.data(), uint32_t(stored.size()), whole.data(), size));
    Require(whole == input);
    CompareWithPieces(method, stored, whole, true, piece);
}

// A solid block's stream into output (its size decides how much is decoded), fed in pieces; true
// when the output was filled, and ended says whether the stream ended cleanly with every byte used.
bool DecodeSolid(const SolidHeader& header, const std::vector<uint8_t>& stored, std::vector<uint8_t>& output,
                 size_t piece, bool& ended)
{
    LzmaInPlace decoder;
    Require(decoder.Start(header.properties, output.data(), uint32_t(output.size())));
    size_t at = kSolidHeaderSize;
    bool used = true;
    while (!decoder.Full() && at < stored.size()) {
        uint32_t count = uint32_t(std::min(piece, stored.size() - at));
        uint32_t taken = count;
        if (!decoder.Feed(stored.data() + at, taken))
            return false;
        at += taken;
        if (taken < count) {
            used = false;
            break;
        }
    }
    ended = decoder.Ended() && used && at == stored.size();
    return decoder.Full();
}

// The whole block, in pieces and in one, and its index alone; every entry of a sound index is
// taken out into a buffer of its size.
void CheckSolid(const std::vector<uint8_t>& stored, size_t piece)
{
    SolidHeader header;
    if (!ReadSolidHeader(stored.data(), uint32_t(stored.size()), header) || header.decodedSize > (1u << 20))
        return;
    std::vector<uint8_t> whole(header.decodedSize);
    std::vector<uint8_t> pieces(header.decodedSize);
    std::vector<uint8_t> index(header.indexSize);
    bool wholeEnded = false;
    bool piecesEnded = false;
    bool indexEnded = false;
    bool wholeOk = DecodeSolid(header, stored, whole, stored.size(), wholeEnded);
    Require(DecodeSolid(header, stored, pieces, piece, piecesEnded) == wholeOk);
    Require(piecesEnded == wholeEnded);
    if (wholeOk)
        Require(pieces == whole);
    if (DecodeSolid(header, stored, index, piece, indexEnded) && wholeOk)
        Require(std::equal(index.begin(), index.end(), whole.begin()));
    if (!wholeEnded)
        return;
    SolidIndex walk(whole.data(), header);
    SolidEntry entry;
    while (walk.Next(entry)) {
        Require(entry.offset >= header.indexSize &&
                uint64_t(entry.offset) + entry.size <= header.decodedSize);
        std::vector<uint8_t> bytes(entry.size);
        ExtractSolidEntry(whole.data(), entry, bytes.data());
    }
}

// The input cut into up to four items, the last a copy of the first, as the packer lays out a block.
void RoundTripSolid(const std::vector<uint8_t>& input, uint8_t cuts, size_t piece)
{
    if (input.size() > kLargestEncoded)
        return;
    std::vector<SolidItem> items;
    size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        size_t length = std::min(input.size() - at, size_t(cuts >> (2 * i) & 3) * input.size() / 4);
        items.push_back({u"item", uint64_t(i),
                         std::vector<uint8_t>(input.begin() + at, input.begin() + at + length), size_t(-1)});
        at += length;
    }
    items.push_back({u"copy", 3, {}, 0});
    std::vector<uint8_t> stored = EncodeSolidBlock(items);
    SolidHeader header;
    Require(ReadSolidHeader(stored.data(), uint32_t(stored.size()), header));
    std::vector<uint8_t> block(header.decodedSize);
    bool ended = false;
    Require(DecodeSolid(header, stored, block, piece, ended) && ended);
    SolidIndex walk(block.data(), header);
    SolidEntry entry;
    for (const SolidItem& item : items) {
        Require(walk.Next(entry));
        const std::vector<uint8_t>& expected =
            item.sameAs == size_t(-1) ? item.bytes : items[item.sameAs].bytes;
        std::vector<uint8_t> bytes(entry.size);
        Require(ExtractSolidEntry(block.data(), entry, bytes.data()) && bytes == expected);
    }
    Require(!walk.Next(entry) && walk.Complete());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 0xFFFFFFFFu)
        return 0;
    uint32_t outputSize = uint32_t(data[0]) | uint32_t(data[1]) << 8;
    std::vector<uint8_t> input(data + 2, data + size);
    uint32_t inputSize = uint32_t(input.size());

    std::vector<uint8_t> runs(outputSize);
    bool runsOk = DecodeRuns(input.data(), inputSize, runs.data(), outputSize);
    std::vector<uint8_t> zlib(outputSize);
    bool zlibOk = DecodeZlib(input.data(), inputSize, zlib.data(), outputSize);
    size_t piece = 1 + outputSize % 97;
    CompareWithPieces(kMethodRun, input, runs, runsOk, piece);
    CompareWithPieces(kMethodZlib, input, zlib, zlibOk, piece);
    for (bool x86 : {false, true}) {
        std::vector<uint8_t> lzma(outputSize);
        bool lzmaOk = DecodeLzma(x86, input.data(), inputSize, lzma.data(), outputSize);
        CompareWithPieces(x86 ? kMethodLzmaX86 : kMethodLzma, input, lzma, lzmaOk, piece);
    }
    // The encoder costs far more than the decoders: one input in sixteen is enough for it.
    if ((data[0] & 0x0F) == 0)
        RoundTripLzma(input, piece);
    CheckSolid(input, piece);
    if ((data[0] & 0x0F) == 1)
        RoundTripSolid(input, data[1], piece);
    // A zero-size output may come without a buffer at all.
    DecodeZlib(input.data(), inputSize, nullptr, 0);
    DecodeRuns(input.data(), inputSize, nullptr, 0);
    DecodeLzma(false, input.data(), inputSize, nullptr, 0);
    return 0;
}
