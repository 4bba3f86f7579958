/*
 * Decodes LZMA data in three ways: whole in one call, in pieces through a dictionary of its own,
 * or in pieces straight into the caller's output. The first two go by the header that
 * ReadLzmaHeader splits and checks, while the in-place decoder is given bare properties. Both
 * piecewise decoders need a successful Start before any decoding, and their destructors release
 * what even a failed Start left behind. The x86 filter is a separate step over decoded bytes.
 */
#include "payload/format/LzmaEntry.h"
#include <stdlib.h>
#include <string.h>
#include <Bra.h>
#include <LzmaDec.h>
#include "payload/format/ArchiveFormat.h"
#include "payload/format/ArchiveReader.h"

namespace ArchiveFormat {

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

// LzmaDec takes no smaller dictionary than this.
constexpr uint32_t kSmallestDictionary = 1u << 12;

}  // namespace

bool ReadLzmaHeader(const uint8_t* stored, uint32_t storedSize, LzmaHeader& header) noexcept
{
    if (storedSize < kLzmaHeaderSize)
        return false;
    memcpy(header.properties, stored, sizeof header.properties);
    // The dictionary size is also part of the five property bytes, so offset 1 is read twice; the
    // CRC follows them at offset 5.
    header.dictionary = ReadU32(stored + 1);
    header.decodedCrc = ReadU32(stored + 5);
    // The byte packs (pb * 5 + lp) * 9 + lc. For 93 that is lc 3, lp 0 and pb 2; a value of 225 or
    // more would mean a pb above 4.
    uint32_t d = stored[0];
    if (d >= 9 * 5 * 5)
        return false;
    uint32_t lc = d % 9;
    uint32_t lp = d / 9 % 5;
    return lc + lp <= kMaxLzmaLiteralBits && header.dictionary <= kMaxLzmaDictionary;
}

bool DecodeLzma(bool x86, const uint8_t* stored, uint32_t storedSize, uint8_t* output,
                uint32_t outputSize) noexcept
{
    LzmaHeader header;
    if (!ReadLzmaHeader(stored, storedSize, header))
        return false;
    // The output is the dictionary: the decoder allocates its probabilities alone.
    uint8_t none;
    SizeT produced = outputSize;
    // Cannot wrap, as ReadLzmaHeader has refused anything shorter than the header.
    SizeT used = storedSize - kLzmaHeaderSize;
    ELzmaStatus status;
    SRes result =
        LzmaDecode(output ? output : &none, &produced, stored + kLzmaHeaderSize, &used, header.properties,
                   sizeof header.properties, LZMA_FINISH_ANY, &status, &gAllocator);
    // LZMA_FINISH_ANY lets decoding stop wherever the output is full, so SZ_OK alone proves
    // little: the status and both counts show that stream and output end together. A stream closed
    // by an end marker has another status and is refused.
    if (result != SZ_OK || status != LZMA_STATUS_MAYBE_FINISHED_WITHOUT_MARK || produced != outputSize ||
        used != storedSize - kLzmaHeaderSize)
        return false;
    // The filter comes off before the CRC is taken, because decodedCrc covers the unfiltered
    // bytes.
    if (x86) {
        UInt32 state;
        x86_Convert_Init(state);
        x86_Convert(output, outputSize, 0, &state, 0);
    }
    return Crc32(output, outputSize) == header.decodedCrc;
}

struct LzmaPieces::State {
    CLzmaDec decoder;
};

LzmaPieces::~LzmaPieces()
{
    if (state) {
        LzmaDec_Free(&state->decoder, &gAllocator);
        free(state);
    }
}

bool LzmaPieces::Start(const LzmaHeader& header, uint32_t size) noexcept
{
    // A dictionary as large as the entry holds everything that a match can reach back to, so a
    // larger one would only take memory.
    uint8_t properties[sizeof header.properties];
    memcpy(properties, header.properties, sizeof properties);
    // With 1 MiB in the header, an entry of 1,000 bytes gets a dictionary of 4,096 and one of
    // 100,000 bytes gets 100,000; a smaller header value stays.
    uint32_t dictionary = size < kSmallestDictionary ? kSmallestDictionary : size;
    if (header.dictionary > dictionary)
        WriteU32(properties + 1, dictionary);
    state = static_cast<State*>(calloc(1, sizeof(State)));
    if (!state)
        return false;
    // Clears the decoder's pointers, so the destructor can free it even when the allocation below
    // fails.
    LzmaDec_Construct(&state->decoder);
    if (LzmaDec_Allocate(&state->decoder, properties, sizeof properties, &gAllocator) != SZ_OK)
        return false;
    LzmaDec_Init(&state->decoder);
    return true;
}

bool LzmaPieces::Decode(const uint8_t* input, uint32_t& inputCount, uint8_t* output,
                        uint32_t& outputCount) noexcept
{
    SizeT used = inputCount;
    SizeT produced = outputCount;
    ELzmaStatus status;
    SRes result =
        LzmaDec_DecodeToBuf(&state->decoder, output, &produced, input, &used, LZMA_FINISH_ANY, &status);
    inputCount = uint32_t(used);
    outputCount = uint32_t(produced);
    // Describes this call alone; the next Decode overwrites it.
    ended = status == LZMA_STATUS_MAYBE_FINISHED_WITHOUT_MARK;
    return result == SZ_OK;
}

struct LzmaInPlace::State {
    CLzmaDec decoder;
    uint32_t outputSize;
};

LzmaInPlace::~LzmaInPlace()
{
    if (state) {
        // Frees the probabilities only: dic points at the caller's output, which LzmaDec_Free
        // would release too.
        LzmaDec_FreeProbs(&state->decoder, &gAllocator);
        free(state);
    }
}

bool LzmaInPlace::Start(const uint8_t properties[5], uint8_t* output, uint32_t outputSize) noexcept
{
    state = static_cast<State*>(calloc(1, sizeof(State)));
    if (!state)
        return false;
    LzmaDec_Construct(&state->decoder);
    if (LzmaDec_AllocateProbs(&state->decoder, properties, 5, &gAllocator) != SZ_OK)
        return false;
    // The decoder writes here and reads its matches back from here, so the output must stay in
    // place and unchanged until decoding is over.
    state->decoder.dic = output;
    state->decoder.dicBufSize = outputSize;
    state->outputSize = outputSize;
    LzmaDec_Init(&state->decoder);
    return true;
}

bool LzmaInPlace::Feed(const uint8_t* input, uint32_t& count) noexcept
{
    SizeT used = count;
    ELzmaStatus status;
    SRes result =
        LzmaDec_DecodeToDic(&state->decoder, state->outputSize, input, &used, LZMA_FINISH_ANY, &status);
    count = uint32_t(used);
    ended = Full() && status == LZMA_STATUS_MAYBE_FINISHED_WITHOUT_MARK;
    return result == SZ_OK;
}

bool LzmaInPlace::Full() const noexcept
{
    return state->decoder.dicPos == state->outputSize;
}

uint32_t X86Unfilter::Convert(uint8_t* data, uint32_t size) noexcept
{
    // position is the offset in the entry that branch targets are computed from. It advances by
    // the finished bytes only: if 97 of 100 are done, the last 3 must open the next call, at
    // offset 97.
    uint32_t done = uint32_t(x86_Convert(data, size, position, &state, 0));
    position += done;
    return done;
}

}  // namespace ArchiveFormat
