#include "payload/SolidPrefetch.h"
#include <stdlib.h>
#include <new>
#include "core/Handles.h"
#include "payload/format/ArchiveReader.h"
#include "payload/format/LzmaEntry.h"

namespace {

constexpr SIZE_T kThreadStack = 256 * 1024;

// count stored bytes at offset of the archive into destination.
bool ReadStored(const SolidSource& source, uint32_t offset, uint32_t count, uint8_t* destination)
{
    uint32_t done = 0;
    while (done < count) {
        OVERLAPPED at = {};
        uint64_t position = uint64_t(source.fileOffset) + offset + done;
        at.Offset = DWORD(position);
        at.OffsetHigh = DWORD(position >> 32);
        DWORD got = 0;
        if (!ReadFile(source.file, destination + done, count - done, &got, &at) || got == 0)
            return false;
        done += got;
    }
    return true;
}

}  // namespace

bool DecodeStoredBlock(const SolidSource& source, const SolidBlockSpec& spec, uint8_t* output) noexcept
{
    ArchiveFormat::LzmaInPlace decoder;
    if (!decoder.Start(spec.header.properties, output, spec.header.decodedSize))
        return false;
    uint8_t* buffer = source.block ? nullptr : static_cast<uint8_t*>(malloc(kSolidReadPiece));
    if (!source.block && !buffer)
        return false;
    uint32_t crc = 0;
    bool intact = true;
    for (uint32_t done = 0; intact && done < spec.storedSize;) {
        uint32_t piece = spec.storedSize - done < kSolidReadPiece ? spec.storedSize - done : kSolidReadPiece;
        const uint8_t* input = source.block ? source.block + spec.dataOffset + done : buffer;
        if (!source.block && !ReadStored(source, spec.dataOffset + done, piece, buffer)) {
            intact = false;
            break;
        }
        crc = ArchiveFormat::UpdateCrc32(crc, input, piece);
        uint32_t header = done == 0 ? ArchiveFormat::kSolidHeaderSize : 0;
        uint32_t taken = piece - header;
        intact = decoder.Feed(input + header, taken) && taken == piece - header;
        done += piece;
    }
    free(buffer);
    return intact && decoder.Ended() && crc == spec.crc;
}

struct SolidPrefetch::Slot {
    SolidSource source;
    SolidBlockSpec spec;
    int32_t number;
    uint8_t* output;
    bool intact;
    HandleOwner thread{};
};

namespace {

DWORD WINAPI DecodeSlot(void* parameter)
{
    SolidPrefetch::Slot* slot = static_cast<SolidPrefetch::Slot*>(parameter);
    slot->intact = DecodeStoredBlock(slot->source, slot->spec, slot->output);
    return 0;
}

// Waits for the slot's thread; the slot keeps what it decoded.
void Join(SolidPrefetch::Slot* slot)
{
    if (slot->thread.IsValid()) {
        WaitForSingleObject(slot->thread.Get(), INFINITE);
        slot->thread.Close();
    }
}

void Drop(SolidPrefetch::Slot*& slot)
{
    if (!slot)
        return;
    Join(slot);
    free(slot->output);
    delete slot;
    slot = nullptr;
}

}  // namespace

void SolidPrefetch::Open(const SolidSource& source, const SolidBlockSpec* specs, int32_t count) noexcept
{
    Close();
    this->source = source;
    this->specs = specs;
    this->count = count;
    // The copy starts at the first block: its decoding overlaps everything before the copy.
    StartAfter(-1);
}

uint8_t* SolidPrefetch::Take(int32_t number, bool& intact) noexcept
{
    uint8_t* output = nullptr;
    for (Slot*& slot : slots) {
        if (slot && slot->number == number) {
            Join(slot);
            output = slot->output;
            intact = slot->intact;
            slot->output = nullptr;
            Drop(slot);
        }
    }
    // Blocks behind this one will not be asked for in a copy that goes in archive order.
    for (Slot*& slot : slots)
        if (slot && (slot->number < number || slot->number > number + kAhead))
            Drop(slot);
    StartAfter(number);
    if (output)
        return output;
    output = static_cast<uint8_t*>(
        malloc(specs[number].header.decodedSize ? specs[number].header.decodedSize : 1));
    if (output)
        intact = DecodeStoredBlock(source, specs[number], output);
    return output;
}

void SolidPrefetch::StartAfter(int32_t number) noexcept
{
    for (int32_t next = number + 1; next <= number + kAhead && next < count; next++) {
        bool started = false;
        for (Slot* slot : slots)
            started = started || (slot && slot->number == next);
        Slot** empty = nullptr;
        for (Slot*& slot : slots)
            if (!slot && !empty)
                empty = &slot;
        if (started || !empty)
            continue;
        uint32_t size = specs[next].header.decodedSize;
        uint8_t* output = static_cast<uint8_t*>(malloc(size ? size : 1));
        Slot* slot = output ? new (std::nothrow) Slot{source, specs[next], next, output, false} : nullptr;
        if (!slot) {
            free(output);
            return;
        }
        *slot->thread.Receive() =
            CreateThread(nullptr, kThreadStack, DecodeSlot, slot, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
        if (!slot->thread.IsValid()) {
            free(output);
            delete slot;
            return;
        }
        *empty = slot;
    }
}

void SolidPrefetch::Close() noexcept
{
    for (Slot*& slot : slots)
        Drop(slot);
    specs = nullptr;
    count = 0;
}
