#pragma once
#include <stdint.h>
#include <gtest/gtest.h>
#include <random>
#include "pack/LzmaEncoder.h"
#include "payload/ArchiveBuilder.h"

// LZMA records made by the packer's own encoder, so that the installer's decoder is tested on what
// the packer really writes, and programs for its x86 filter.
namespace test {

// The record's stored bytes; method is the one that the packer chose.
inline Bytes Lzma(const Bytes& data, uint32_t& method)
{
    Bytes out;
    if (!EncodeLzma(data, data.size() + 4096, method, out))
        ADD_FAILURE() << "the packer's LZMA encoder gave up on " << data.size() << " bytes";
    return out;
}

inline Bytes Lzma(const Bytes& data)
{
    uint32_t method = 0;
    return Lzma(data, method);
}

// A Windows program's look: the DOS and PE headers of an i386 image, then code that calls a few
// functions from everywhere, whose relative call targets differ at every call until the x86 filter
// has made them absolute.
inline Bytes X86Program(size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    Bytes bytes(0x200, 0);
    bytes[0] = 'M';
    bytes[1] = 'Z';
    bytes[0x3C] = 0x80;
    const uint8_t pe[] = {'P', 'E', 0, 0, 0x4C, 0x01};
    std::copy(std::begin(pe), std::end(pe), bytes.begin() + 0x80);
    while (bytes.size() + 10 <= size) {
        uint32_t target = 0x1000 * (1 + random() % 48);
        uint32_t relative = target - uint32_t(bytes.size() + 8);
        const uint8_t call[] = {0x55,
                                0x8B,
                                0xEC,
                                0xE8,
                                uint8_t(relative),
                                uint8_t(relative >> 8),
                                uint8_t(relative >> 16),
                                uint8_t(relative >> 24),
                                0x5D,
                                0xC3};
        bytes.insert(bytes.end(), std::begin(call), std::end(call));
    }
    bytes.resize(size, 0xCC);
    return bytes;
}

}  // namespace test
