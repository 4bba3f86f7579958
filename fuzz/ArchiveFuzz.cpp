// Feeds arbitrary bytes to the archive walk and every decoder. The walk must end, every entry it
// yields must lie inside the block, and no decoder may read or write outside its buffers: the
// output buffers are heap blocks of exactly the entry's size, so AddressSanitizer sees any overrun.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <vector>
#include "payload/format/ArchiveReader.h"

using namespace ArchiveFormat;

// Larger outputs would only measure the allocator.
constexpr uint32_t kMaxOutput = 1 << 20;

static void Require(bool condition)
{
    if (!condition)
        abort();
}

// Every reference that reads names an offset before its own record; DecodeEntry never decodes one.
static void CheckReference(const EntryView& entry, DecodeResult result)
{
    uint32_t target = 0;
    bool reads = ReadReference(entry, target);
    Require(!reads || target < entry.offset);
    if (IsReference(entry.method, entry.storedSize, entry.size))
        Require(result == DecodeResult::Reference || result == DecodeResult::CrcMismatch);
    else
        Require(result != DecodeResult::Reference);
}

static void DecodeAll(const EntryView& entry)
{
    if (entry.size > kMaxOutput)
        return;
    // Fuzzed bytes rarely carry a matching CRC, so the decoders are also driven past the check.
    std::vector<uint8_t> checked(entry.size);
    DecodeResult result = DecodeEntry(entry, checked.data());
    Require(result == DecodeResult::CrcMismatch || Crc32(entry.data, entry.storedSize) == entry.crc);
    CheckReference(entry, result);
    std::vector<uint8_t> unchecked(entry.size);
    Require(DecodeVerified(entry, unchecked.data()) != DecodeResult::CrcMismatch);
    if (result == DecodeResult::Ok && entry.storedSize == entry.size)
        Require(entry.size == 0 || memcmp(checked.data(), entry.data, entry.size) == 0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0xFFFFFFFFu)
        return 0;
    // A copy of exactly the input's size, so a read behind the block is caught.
    std::vector<uint8_t> block(data, data + size);
    const uint8_t* begin = block.data();
    const uint8_t* end = begin + block.size();

    ArchiveReader reader(begin, uint32_t(block.size()));
    EntryView entry;
    uint32_t lastOffset = 0;
    bool first = true;
    while (reader.Next(entry)) {
        Require(first || entry.offset > lastOffset);
        Require(entry.name >= begin && entry.data >= entry.name);
        Require(uint64_t(entry.data - entry.name) == 2 * uint64_t(entry.nameLength));
        Require(uint64_t(end - entry.data) >= entry.storedSize);
        first = false;
        lastOffset = entry.offset;
        DecodeAll(entry);
    }
    Require(!reader.Next(entry));

    uint32_t archiveOffset = 0;
    uint32_t archiveSize = 0;
    if (ParseTrailer(begin, uint32_t(block.size()), archiveOffset, archiveSize))
        Require(uint64_t(archiveOffset) + archiveSize <= block.size() - kTrailerSize);
    return 0;
}
