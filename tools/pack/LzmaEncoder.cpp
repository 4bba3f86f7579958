#include "pack/LzmaEncoder.h"
#include <stdlib.h>
#include <string.h>
#include <algorithm>
#include <Bra.h>
#include <LzmaEnc.h>
#include "pack/PackError.h"
#include "payload/format/ArchiveFormat.h"
#include "payload/format/ArchiveReader.h"

namespace {

void* Allocate(void*, size_t size)
{
    return malloc(size);
}

void Release(void*, void* address)
{
    free(address);
}

ISzAlloc gAllocator = {Allocate, Release};

constexpr uint32_t kMachineI386 = 0x14C;
constexpr uint32_t kMachineAmd64 = 0x8664;

}  // namespace

bool HoldsX86Code(const uint8_t* data, size_t size)
{
    if (size < 64 || data[0] != 'M' || data[1] != 'Z')
        return false;
    uint32_t pe = ArchiveFormat::ReadU32(data + 0x3C);
    if (pe < 64 || pe > size - 24 || memcmp(data + pe, "PE\0\0", 4) != 0)
        return false;
    uint32_t machine = uint32_t(data[pe + 4]) | uint32_t(data[pe + 5]) << 8;
    return machine == kMachineI386 || machine == kMachineAmd64;
}

void FilterX86(std::vector<uint8_t>& data)
{
    UInt32 state;
    x86_Convert_Init(state);
    x86_Convert(data.data(), data.size(), 0, &state, 1);
}

bool EncodeLzmaStream(const uint8_t* input, size_t size, uint32_t dictionary, size_t limit,
                      uint8_t properties[5], std::vector<uint8_t>& out)
{
    CLzmaEncProps settings;
    LzmaEncProps_Init(&settings);
    settings.level = 9;
    settings.dictSize = dictionary;
    settings.reduceSize = size;
    settings.numThreads = 1;
    out.resize(limit);
    SizeT produced = limit;
    SizeT propertiesSize = 5;
    SRes result = LzmaEncode(out.data(), &produced, input, size, &settings, properties, &propertiesSize, 0,
                             nullptr, &gAllocator, &gAllocator);
    if (result == SZ_ERROR_OUTPUT_EOF)
        return false;
    if (result != SZ_OK || propertiesSize != 5)
        throw PackError("the LZMA encoder failed (error " + std::to_string(result) + ")");
    out.resize(produced);
    return true;
}

bool EncodeLzma(const std::vector<uint8_t>& data, size_t limit, uint32_t& method, std::vector<uint8_t>& out)
{
    using ArchiveFormat::kLzmaHeaderSize;
    if (limit <= kLzmaHeaderSize || data.size() > 0xFFFFFFFFu)
        return false;
    bool x86 = HoldsX86Code(data.data(), data.size());
    std::vector<uint8_t> filtered;
    if (x86) {
        filtered = data;
        FilterX86(filtered);
    }
    const std::vector<uint8_t>& input = x86 ? filtered : data;
    std::vector<uint8_t> stream;
    uint8_t properties[5];
    if (!EncodeLzmaStream(input.data(), input.size(), kLzmaDictionary, limit - kLzmaHeaderSize, properties,
                          stream))
        return false;
    out.resize(kLzmaHeaderSize);
    std::copy(properties, properties + 5, out.begin());
    ArchiveFormat::WriteU32(out.data() + 5, ArchiveFormat::Crc32(data.data(), uint32_t(data.size())));
    out.insert(out.end(), stream.begin(), stream.end());
    method = x86 ? ArchiveFormat::kMethodLzmaX86 : ArchiveFormat::kMethodLzma;
    return true;
}
