#pragma once
#include <stdint.h>

// The stored bytes of the LZMA records (kMethodLzma, kMethodLzmaX86), read with the LZMA SDK's
// decoder and x86 branch filter. Plain portable C++ beside ArchiveReader.h; the SDK's own types stay
// in the source.
namespace ArchiveFormat {

struct LzmaHeader {
    uint8_t properties[5];  // as LzmaDec takes them: lc, lp and pb in one byte, then the dictionary
    uint32_t dictionary;
    uint32_t decodedCrc;  // CRC-32 of the entry's bytes, after the filter has been undone
};

// False when the stored bytes cannot hold the header, or its properties are beyond what the
// installer takes: lc + lp above kMaxLzmaLiteralBits, pb above 4, a dictionary above
// kMaxLzmaDictionary.
bool ReadLzmaHeader(const uint8_t* stored, uint32_t storedSize, LzmaHeader& header) noexcept;

// Decodes a record's stored bytes whole into exactly outputSize bytes at output: the stream must use
// every stored byte and end cleanly there, and what it decodes to, its filter undone when x86 is set,
// must have the header's CRC-32. Memory besides the output is the decoder's probabilities alone.
bool DecodeLzma(bool x86, const uint8_t* stored, uint32_t storedSize, uint8_t* output,
                uint32_t outputSize) noexcept;

// The stream behind the header decoded in pieces of any size. Its dictionary is the header's, but
// never larger than the entry, which it then holds whole.
class LzmaPieces {
public:
    LzmaPieces() noexcept = default;
    LzmaPieces(const LzmaPieces&) = delete;
    LzmaPieces& operator=(const LzmaPieces&) = delete;
    ~LzmaPieces();

    // False when the memory cannot be had.
    bool Start(const LzmaHeader& header, uint32_t size) noexcept;
    // Takes at most inputCount bytes and writes at most outputCount, and gives back how many of
    // each; false when the stream is damaged. Nothing taken and nothing written means the stream
    // takes no more: its end, or an end marker.
    bool Decode(const uint8_t* input, uint32_t& inputCount, uint8_t* output, uint32_t& outputCount) noexcept;
    // Whether the stream stood at a clean end after the last Decode.
    bool Ended() const noexcept { return ended; }

private:
    struct State;
    State* state = nullptr;
    bool ended = false;
};

// A stream without the header, fed in pieces of any size, decoded into an output that is its own
// dictionary: a solid block whole, or only its first bytes, which no match reaches behind.
class LzmaInPlace {
public:
    LzmaInPlace() noexcept = default;
    LzmaInPlace(const LzmaInPlace&) = delete;
    LzmaInPlace& operator=(const LzmaInPlace&) = delete;
    ~LzmaInPlace();

    // False when the memory for the decoder's probabilities cannot be had.
    bool Start(const uint8_t properties[5], uint8_t* output, uint32_t outputSize) noexcept;
    // Takes what it can of count bytes and says how many it took; false when the stream is
    // damaged. Once the output is full it takes no more.
    bool Feed(const uint8_t* input, uint32_t& count) noexcept;
    bool Full() const noexcept;
    // Whether the output is full and the stream stood at a clean end there.
    bool Ended() const noexcept { return ended; }

private:
    struct State;
    State* state = nullptr;
    bool ended = false;
};

// The x86 branch filter undone over an entry's bytes given in order. Convert turns what it can of
// data and returns how many of the first bytes are final; the others (at most 4) come again at the
// front of the next call, or stay as they are at the entry's end, as the packer left them.
class X86Unfilter {
public:
    uint32_t Convert(uint8_t* data, uint32_t size) noexcept;

private:
    uint32_t position = 0;
    uint32_t state = 0;
};

}  // namespace ArchiveFormat
