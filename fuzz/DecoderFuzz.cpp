// Drives the two decoders directly: the first two bytes choose the output size, the rest is the
// stored data. A successful decode has filled exactly that many bytes; nothing is read behind the
// input or written behind the output, which AddressSanitizer checks on exact-size heap blocks.
#include <stdint.h>
#include <stdlib.h>
#include <vector>
#include "payload/format/ArchiveReader.h"

using namespace ArchiveFormat;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 0xFFFFFFFFu)
        return 0;
    uint32_t outputSize = uint32_t(data[0]) | uint32_t(data[1]) << 8;
    std::vector<uint8_t> input(data + 2, data + size);
    uint32_t inputSize = uint32_t(input.size());

    std::vector<uint8_t> runs(outputSize);
    DecodeRuns(input.data(), inputSize, runs.data(), outputSize);
    std::vector<uint8_t> zlib(outputSize);
    DecodeZlib(input.data(), inputSize, zlib.data(), outputSize);
    // A zero-size output may come without a buffer at all.
    DecodeZlib(input.data(), inputSize, nullptr, 0);
    DecodeRuns(input.data(), inputSize, nullptr, 0);
    return 0;
}
