/*
 * Turns stored bytes into decoded ones through a state machine that can stop at any input byte and
 * resume with the next piece. Begin picks the mode once, Feed passes each piece to that mode's
 * decoder, and Finish empties the window and judges the whole. Apart from raw data, which goes
 * straight to the sink, output collects in one window: filled counts its bytes and pending marks
 * where the undelivered ones start. produced counts output over the whole entry and bounds every
 * write, so no mode yields more than size bytes.
 */
#include "payload/format/PieceDecoder.h"
#include <stdlib.h>
#include <string.h>
#include <zlib.h>
#include "payload/format/ArchiveFormat.h"
#include "payload/format/ArchiveReader.h"

namespace ArchiveFormat {

namespace {

// A copy run reaches at most this far back, so that much output stays in the window.
constexpr uint32_t kRunHistory = kMaxRunDistance;

uint32_t Smaller(uint32_t a, uint32_t b)
{
    return a < b ? a : b;
}

}  // namespace

PieceDecoder::PieceDecoder(PieceSink& sink) noexcept
    : sink(sink),
      mode(Mode::Raw),
      size(0),
      produced(0),
      crc(0),
      window(nullptr),
      windowSize(0),
      filled(0),
      pending(0),
      runState(RunState::Control),
      runLength(0),
      distance(0),
      stream(nullptr),
      streamEnded(false),
      x86(false),
      headerBytes(),
      headerFilled(0),
      header(),
      lzmaStarted(false),
      converted(0),
      decodedCrc(0)
{
}

PieceDecoder::~PieceDecoder()
{
    // stream is set only after inflateInit2 has succeeded, so inflateEnd always meets an
    // initialised stream.
    if (stream) {
        inflateEnd(stream);
        free(stream);
    }
    free(window);
}

PieceStatus PieceDecoder::Begin(uint32_t method, uint32_t storedSize, uint32_t entrySize) noexcept
{
    size = entrySize;
    // Comes before the method is looked at, so equal sizes mean raw even for an unknown method. No
    // window is allocated, and filled and pending stay 0.
    if (storedSize == entrySize) {
        mode = Mode::Raw;
        return PieceStatus::Going;
    }
    if (method == kMethodRun) {
        mode = Mode::Runs;
        // Room for a full output piece behind the history that Flush keeps.
        windowSize = kRunHistory + kOutputPiece;
    } else if (method == kMethodZlib) {
        mode = Mode::Zlib;
        windowSize = kOutputPiece;
    } else if (method == kMethodLzma || method == kMethodLzmaX86) {
        mode = Mode::Lzma;
        windowSize = kOutputPiece;
        x86 = method == kMethodLzmaX86;
    } else {
        return PieceStatus::BadMethod;
    }
    window = static_cast<uint8_t*>(malloc(windowSize));
    if (!window)
        return PieceStatus::NoMemory;
    if (mode == Mode::Zlib) {
        z_stream* created = static_cast<z_stream*>(calloc(1, sizeof(z_stream)));
        if (!created)
            return PieceStatus::NoMemory;
        // 15 allows the largest inflate window, and adding 32 makes zlib accept a zlib or a gzip
        // header, whichever it finds.
        if (inflateInit2(created, 15 + 32) != Z_OK) {
            free(created);
            return PieceStatus::NoMemory;
        }
        // zlib's inflate compares the stream's own check value, as the whole-entry decoder does.
        stream = created;
    }
    return PieceStatus::Going;
}

PieceStatus PieceDecoder::Feed(const uint8_t* input, uint32_t count)
{
    if (count == 0)
        return PieceStatus::Going;
    // Taken before decoding, so Crc() also covers a piece that turns out to be corrupt or lies
    // behind the end of the output.
    crc = UpdateCrc32(crc, input, count);
    switch (mode) {
        case Mode::Raw:
            return FeedRaw(input, count);
        case Mode::Runs:
            return FeedRuns(input, count);
        case Mode::Zlib:
            return FeedZlib(input, count);
        case Mode::Lzma:
            return FeedLzma(input, count);
    }
    return PieceStatus::Corrupt;
}

PieceStatus PieceDecoder::Finish()
{
    if (mode == Mode::Lzma) {
        // Draining comes first, since it may still add output; only then may FlushLzma treat the
        // window's tail as the end of the entry. The drain's last Decode also settles what Ended()
        // reports below.
        if (!lzmaStarted || !DrainLzma())
            return PieceStatus::Corrupt;
        FlushLzma(true);
        bool ended = produced == size && lzma.Ended() && decodedCrc == header.decodedCrc;
        return ended ? PieceStatus::Done : PieceStatus::Corrupt;
    }
    // The sink receives the remaining bytes before the verdict, even when that is Corrupt.
    Flush();
    bool complete = produced == size;
    if (mode == Mode::Runs)
        complete = complete && runState == RunState::Control;
    if (mode == Mode::Zlib)
        complete = complete && streamEnded;
    return complete ? PieceStatus::Done : PieceStatus::Corrupt;
}

PieceStatus PieceDecoder::FeedRaw(const uint8_t* input, uint32_t count)
{
    // Stored bytes beyond the size cannot be: the caller feeds exactly storedSize, which is size.
    count = Smaller(count, size - produced);
    // Goes from the input to the sink without a copy, cut to the promised size: 2.5 MiB arrive as
    // 1, 1 and 0.5 MiB.
    while (count > 0) {
        uint32_t piece = Smaller(count, kOutputPiece);
        sink.Take(input, piece);
        produced += piece;
        input += piece;
        count -= piece;
    }
    return PieceStatus::Going;
}

// The run coding of ArchiveReader's DecodeRuns, one input byte at a time where a run's control
// byte or distance may lie across two pieces.
PieceStatus PieceDecoder::FeedRuns(const uint8_t* input, uint32_t count)
{
    uint32_t in = 0;
    // Once size bytes are out and no run is open, the rest of the input is skipped.
    while (in < count && (produced < size || runState != RunState::Control)) {
        // Makes room for a whole run up front, so that no copy has to be split at the window's
        // end.
        if (filled + kMaxRunLength > windowSize)
            Flush();
        switch (runState) {
            case RunState::Control: {
                uint32_t c = input[in++];
                // The low seven bits are the length and the top bit marks a copy: 0x05 announces 5
                // literal bytes, 0x85 a copy of 5. A zero byte changes nothing, and the next byte
                // is again a control byte.
                runLength = c & 0x7F;
                // Tested once here for the whole run, so the writes below cannot pass size.
                if (runLength > size - produced)
                    return PieceStatus::Corrupt;
                if (c >= 0x80)
                    runState = RunState::DistanceLow;
                else if (runLength > 0)
                    runState = RunState::Literal;
                break;
            }
            case RunState::Literal: {
                // A literal run may span pieces: of 100 bytes with 40 at hand, 40 are copied and
                // runLength keeps 60 for the next Feed.
                uint32_t n = Smaller(runLength, count - in);
                memcpy(window + filled, input + in, n);
                in += n;
                filled += n;
                produced += n;
                runLength -= n;
                if (runLength == 0)
                    runState = RunState::Control;
                break;
            }
            case RunState::DistanceLow:
                distance = input[in++];
                runState = RunState::DistanceHigh;
                break;
            case RunState::DistanceHigh:
                // The low byte comes first: 0x10 and then 0x01 make a distance of 272.
                distance |= uint32_t(input[in++]) << 8;
                // A distance above produced would reach before the entry's start. One below
                // runLength would make source and target overlap, which memcpy does not allow.
                if (distance > produced || distance < runLength)
                    return PieceStatus::Corrupt;
                memcpy(window + filled, window + filled - distance, runLength);
                filled += runLength;
                produced += runLength;
                runState = RunState::Control;
                break;
        }
    }
    return PieceStatus::Going;
}

PieceStatus PieceDecoder::FeedZlib(const uint8_t* input, uint32_t count)
{
    stream->next_in = const_cast<Bytef*>(input);
    stream->avail_in = count;
    // Goes on until the stream ends or inflate has used all its input, so nothing points into the
    // caller's buffer that is still needed after the return.
    while (!streamEnded) {
        if (filled == windowSize)
            Flush();
        uint32_t room = Smaller(windowSize - filled, size - produced);
        // With the whole size produced, one spare byte shows whether the stream would give more.
        uint8_t spare;
        stream->next_out = room ? window + filled : &spare;
        stream->avail_out = room ? room : 1;
        uInt roomBefore = stream->avail_out;
        uInt inputBefore = stream->avail_in;
        int result = inflate(stream, Z_NO_FLUSH);
        uint32_t wrote = roomBefore - stream->avail_out;
        // The stream decodes to more than size bytes.
        if (room == 0 && wrote != 0)
            return PieceStatus::Corrupt;
        filled += wrote;
        produced += wrote;
        if (result == Z_STREAM_END) {
            streamEnded = true;
            break;
        }
        // Z_BUF_ERROR only says that this call could not go on; the progress test below decides
        // whether that is an error.
        if (result != Z_OK && result != Z_BUF_ERROR)
            return PieceStatus::Corrupt;
        if (wrote == 0 && stream->avail_in == inputBefore) {
            // No progress: inflate wants more input, or the stream is broken if it has some.
            if (stream->avail_in != 0)
                return PieceStatus::Corrupt;
            break;
        }
    }
    return PieceStatus::Going;
}

uint32_t PieceDecoder::GatherLzmaHeader(const uint8_t* input, uint32_t count)
{
    uint32_t taken = Smaller(count, kLzmaHeaderSize - headerFilled);
    memcpy(headerBytes + headerFilled, input, taken);
    headerFilled += taken;
    return taken;
}

// Every stored byte must be taken by the stream: the whole-entry decoder refuses a record with bytes
// behind its end, and so does this one, whatever pieces they come in.
PieceStatus PieceDecoder::FeedLzma(const uint8_t* input, uint32_t count)
{
    uint32_t in = 0;
    if (!lzmaStarted) {
        in = GatherLzmaHeader(input, count);
        // The header may arrive byte by byte; decoding waits until it is complete. Bytes behind it
        // in the same piece go on to the loop below.
        if (headerFilled < kLzmaHeaderSize)
            return PieceStatus::Going;
        if (!ReadLzmaHeader(headerBytes, kLzmaHeaderSize, header))
            return PieceStatus::Corrupt;
        if (!lzma.Start(header, size))
            return PieceStatus::NoMemory;
        lzmaStarted = true;
    }
    while (in < count) {
        if (filled == windowSize)
            FlushLzma(false);
        uint32_t taken = count - in;
        uint32_t made = Smaller(windowSize - filled, size - produced);
        // Input is left here, so a decoder that neither takes nor makes anything has stopped
        // before the stored bytes did.
        if (!lzma.Decode(input + in, taken, window + filled, made) || (taken == 0 && made == 0))
            return PieceStatus::Corrupt;
        in += taken;
        filled += made;
        produced += made;
    }
    return PieceStatus::Going;
}

// The decoder may hold the last bytes of the entry when the stored bytes have all been taken: a
// window that filled up on the way stopped it before them.
bool PieceDecoder::DrainLzma()
{
    for (;;) {
        if (filled == windowSize)
            FlushLzma(false);
        uint32_t taken = 0;
        uint32_t made = Smaller(windowSize - filled, size - produced);
        uint8_t none = 0;
        if (!lzma.Decode(&none, taken, window + filled, made))
            return false;
        // Also reached with produced at size: that last Decode has no room to write but still
        // updates the end status.
        if (made == 0)
            return true;
        filled += made;
        produced += made;
    }
}

// Window bytes before converted are final, those from there to filled still wait for the filter.
// Set last only when no more output will come, as it hands on the waiting bytes unconverted.
void PieceDecoder::FlushLzma(bool last)
{
    if (!x86)
        converted = filled;
    else
        converted += unfilter.Convert(window + converted, filled - converted);
    uint32_t final = last ? filled : converted;
    if (final > pending) {
        // Runs over the unfiltered bytes, which is what the header's CRC-32 covers; crc covers the
        // stored ones.
        decodedCrc = UpdateCrc32(decodedCrc, window + pending, final - pending);
        sink.Take(window + pending, final - pending);
    }
    // Moves the waiting bytes to the front, where the next output joins them: with 1,000 filled
    // and 997 final, 3 move and filled becomes 3.
    memmove(window, window + final, filled - final);
    filled -= final;
    converted -= final;
    pending = 0;
}

void PieceDecoder::Flush()
{
    // The run window is larger than one output piece, so its first flush can take two calls.
    while (filled > pending) {
        uint32_t piece = Smaller(filled - pending, kOutputPiece);
        sink.Take(window + pending, piece);
        pending += piece;
    }
    if (mode != Mode::Runs) {
        filled = pending = 0;
        return;
    }
    // Later copy runs read these bytes, so they stay in the window; pending is set behind them so
    // that the sink does not get them twice.
    uint32_t keep = Smaller(filled, kRunHistory);
    memmove(window, window + filled - keep, keep);
    filled = pending = keep;
}

}  // namespace ArchiveFormat
