// Drives the two decoders directly: the first two bytes choose the output size, the rest is the
// stored data. A successful decode has filled exactly that many bytes; nothing is read behind the
// input or written behind the output, which AddressSanitizer checks on exact-size heap blocks. The
// piece decoder, fed the same bytes in pieces whose size the output size also picks, must agree
// with the whole-entry decoder on the verdict and on every byte. The same goes for both LZMA
// methods, and what the packer's LZMA encoder makes of a small input must decode back to it.
#include <stdint.h>
#include <stdlib.h>
#include <algorithm>
#include <vector>
#include "pack/LzmaEncoder.h"
#include "payload/format/ArchiveReader.h"
#include "payload/format/LzmaEntry.h"
#include "payload/format/PieceDecoder.h"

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
    // A zero-size output may come without a buffer at all.
    DecodeZlib(input.data(), inputSize, nullptr, 0);
    DecodeRuns(input.data(), inputSize, nullptr, 0);
    DecodeLzma(false, input.data(), inputSize, nullptr, 0);
    return 0;
}
