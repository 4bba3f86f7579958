// Feeds arbitrary bytes to the archive walk and every decoder. The walk must end, every entry it
// yields must lie inside the block, and no decoder may read or write outside its buffers: the
// output buffers are heap blocks of exactly the entry's size, so AddressSanitizer sees any overrun.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <vector>
#include "payload/format/ArchiveReader.h"
#include "payload/format/SolidBlock.h"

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

// A solid block as the installer reads it: its index from the first bytes of the stream, then the
// whole block, and every entry of a sound index into a buffer of exactly its size.
static void DecodeBlock(const EntryView& record)
{
    SolidHeader header;
    if (!ReadSolidHeader(record.data, record.storedSize, header) || header.decodedSize > kMaxOutput)
        return;
    std::vector<uint8_t> block(header.decodedSize);
    LzmaInPlace decoder;
    Require(decoder.Start(header.properties, block.data(), header.decodedSize));
    uint32_t taken = record.storedSize - kSolidHeaderSize;
    if (!decoder.Feed(record.data + kSolidHeaderSize, taken) || !decoder.Full())
        return;
    SolidIndex walk(block.data(), header);
    SolidEntry entry;
    while (walk.Next(entry)) {
        Require(entry.name >= block.data() &&
                entry.name + 2 * uint64_t(entry.nameLength) <= block.data() + header.indexSize);
        std::vector<uint8_t> bytes(entry.size);
        ExtractSolidEntry(block.data(), entry, bytes.data());
    }
}

static void DecodeAll(const EntryView& entry)
{
    if (entry.method == kMethodSolid && entry.storedSize != entry.size) {
        DecodeBlock(entry);
        return;
    }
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
