#pragma once
#include <stdint.h>
#include "payload/format/ArchiveFormat.h"
#include "payload/format/LzmaEntry.h"

struct z_stream_s;

// Decoding an entry of any size in pieces. Plain portable C++, beside the whole-entry decoders of
// ArchiveReader.h, whose results it gives for the same bytes.
namespace ArchiveFormat {

// Where a PieceDecoder hands its output. It may throw: the decoder's destructor releases all it
// holds.
class PieceSink {
public:
    virtual void Take(const uint8_t* data, uint32_t size) = 0;

protected:
    ~PieceSink() = default;
};

enum class PieceStatus { Going, Done, BadMethod, Corrupt, NoMemory };

// Takes one entry's stored bytes in pieces of any size and hands the decoded bytes on in pieces of
// at most kOutputPiece, so that its memory is one window whatever the entry's size. The CRC-32 of
// the stored bytes is computed on the way: the caller compares it once everything was fed, and
// throws away what the sink received when it differs.
class PieceDecoder {
public:
    static constexpr uint32_t kOutputPiece = 1u << 20;

    explicit PieceDecoder(PieceSink& sink) noexcept;
    PieceDecoder(const PieceDecoder&) = delete;
    PieceDecoder& operator=(const PieceDecoder&) = delete;
    ~PieceDecoder();

    // A record whose storedSize equals its size is raw, whatever its method. BadMethod, NoMemory or
    // Going.
    PieceStatus Begin(uint32_t method, uint32_t storedSize, uint32_t size) noexcept;
    // The next stored bytes. Going, or Corrupt as soon as the bytes cannot be a valid entry; bytes
    // after the end of the output (or of the zlib stream) are only counted into the CRC.
    PieceStatus Feed(const uint8_t* input, uint32_t count);
    // After the last stored byte: hands on what is left; Done when exactly size bytes came out (and
    // the zlib stream ended; an LZMA stream ended with every stored byte used and its decoded bytes'
    // CRC-32 right), else Corrupt.
    PieceStatus Finish();
    uint32_t Crc() const noexcept { return crc; }

private:
    enum class Mode { Raw, Runs, Zlib, Lzma };
    enum class RunState { Control, Literal, DistanceLow, DistanceHigh };

    PieceStatus FeedRaw(const uint8_t* input, uint32_t count);
    PieceStatus FeedRuns(const uint8_t* input, uint32_t count);
    PieceStatus FeedZlib(const uint8_t* input, uint32_t count);
    PieceStatus FeedLzma(const uint8_t* input, uint32_t count);
    // The first stored bytes of an LZMA record, gathered across pieces; returns how many it took.
    uint32_t GatherLzmaHeader(const uint8_t* input, uint32_t count);
    // Takes from the LZMA decoder what it gives without more input; false when the stream is damaged.
    bool DrainLzma();
    // Hands on the window's final bytes and keeps the few that the x86 filter has still to see.
    void FlushLzma(bool last);
    // Hands on the window's bytes that the sink has not had; the run decoder keeps its history.
    void Flush();

    PieceSink& sink;
    Mode mode;
    uint32_t size;
    uint32_t produced;  // output bytes so far, handed on or waiting in the window
    uint32_t crc;
    uint8_t* window;
    uint32_t windowSize;
    uint32_t filled;   // bytes in the window
    uint32_t pending;  // the first of them that the sink has not had
    RunState runState;
    uint32_t runLength;
    uint32_t distance;
    z_stream_s* stream;  // while inflating
    bool streamEnded;
    bool x86;
    uint8_t headerBytes[kLzmaHeaderSize];
    uint32_t headerFilled;
    LzmaHeader header;
    bool lzmaStarted;
    LzmaPieces lzma;
    X86Unfilter unfilter;
    uint32_t converted;  // window bytes the filter has made final
    uint32_t decodedCrc;
};

}  // namespace ArchiveFormat
