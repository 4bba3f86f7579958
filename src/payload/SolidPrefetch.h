#pragma once
#include "core/Win32.h"
#include <stdint.h>
#include "payload/format/SolidBlock.h"

// A solid block of the archive: where its stored bytes lie and what their header says.
struct SolidBlockSpec {
    uint32_t dataOffset;  // from the archive's start
    uint32_t storedSize;
    uint32_t crc;  // of the stored bytes
    ArchiveFormat::SolidHeader header;
};

// Where the stored bytes are read from: a block in memory, or the executable file (read with
// explicit offsets, so that threads share its handle).
struct SolidSource {
    const uint8_t* block;
    HANDLE file;
    uint32_t fileOffset;
};

// Decodes a block whole into output (decodedSize bytes), its stored bytes read in pieces of
// kSolidReadPiece through a buffer of its own and their CRC computed on the way. False when the
// block is damaged anywhere or memory is short. It calls the system and the LZMA decoder only, so
// that any thread may run it.
constexpr uint32_t kSolidReadPiece = 1u << 20;
bool DecodeStoredBlock(const SolidSource& source, const SolidBlockSpec& spec, uint8_t* output) noexcept;

// Decodes the blocks that follow the one being copied on threads of their own, at most kAhead at a
// time, so that decoding, which is the copy's slowest part, runs on several processors while the
// current block is written. Memory: the taken block and kAhead more, each its decoded size. The
// threads see their own slot and the stored bytes alone.
class SolidPrefetch {
public:
    static constexpr int kAhead = 2;

    SolidPrefetch() = default;
    SolidPrefetch(const SolidPrefetch&) = delete;
    SolidPrefetch& operator=(const SolidPrefetch&) = delete;
    ~SolidPrefetch() { Close(); }

    // Starts the threads on the first blocks.
    void Open(const SolidSource& source, const SolidBlockSpec* specs, int32_t count) noexcept;
    // The decoded bytes of the block, for the caller to free with free(): the thread's that decoded
    // it, or decoded here; null when memory is short. intact is false for a damaged block. Starts
    // the threads on the blocks after it.
    uint8_t* Take(int32_t number, bool& intact) noexcept;
    // Waits for the threads and frees what they decoded.
    void Close() noexcept;

    struct Slot;

private:
    void StartAfter(int32_t number) noexcept;

    SolidSource source = {};
    const SolidBlockSpec* specs = nullptr;
    int32_t count = 0;
    Slot* slots[kAhead] = {};
};
