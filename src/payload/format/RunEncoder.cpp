#include "payload/format/RunEncoder.h"
#include "payload/format/ArchiveFormat.h"
#include <string.h>
#include <algorithm>

namespace ArchiveFormat {

namespace {

constexpr uint32_t kMinCopy = 4;  // a copy run takes 3 bytes, so shorter ones gain nothing
constexpr uint32_t kHashBits = 16;
constexpr uint32_t kWindow = 1u << 16;  // covers kMaxRunDistance
constexpr uint32_t kNoPosition = 0xFFFFFFFFu;
constexpr uint32_t kMaxCandidates = 48;
// Candidates nearer than the best length so far cannot beat it (a copy is never longer than its
// distance), so they are passed over without counting, up to this many.
constexpr uint32_t kMaxSkipped = kMaxRunLength + 1;

struct Match {
    uint32_t length = 0;
    uint32_t distance = 0;

    // Takes the copy of up to most bytes from back bytes behind at, when it is longer than this match.
    void Consider(const uint8_t* at, size_t back, uint32_t most)
    {
        const uint8_t* from = at - back;
        uint32_t count = 0;
        while (count < most && from[count] == at[count])
            ++count;
        if (count > length) {
            length = count;
            distance = uint32_t(back);
        }
    }
};

class Encoder {
public:
    Encoder(const uint8_t* input, size_t size, std::vector<uint8_t>& output, size_t limit, uint32_t* head,
            uint32_t* chain)
        : input(input), size(size), output(output), limit(limit), head(head), chain(chain)
    {
    }

    bool Run();
    void ClearHead();

private:
    uint32_t Hash(size_t position) const
    {
        uint32_t v;
        memcpy(&v, input + position, 4);
        return (v * 2654435761u) >> (32 - kHashBits);
    }

    void Insert(size_t position)
    {
        if (position + kMinCopy > size)
            return;
        if (position >= inserted)
            inserted = position + 1;
        uint32_t h = Hash(position);
        chain[position & (kWindow - 1)] = head[h];
        head[h] = uint32_t(position);
    }

    Match FindMatch(size_t position) const;
    bool Emit(const uint8_t* bytes, size_t count);
    bool FlushLiterals(size_t end);
    bool EmitCopy(const Match& match);

    const uint8_t* input;
    size_t size;
    std::vector<uint8_t>& output;
    size_t limit;
    uint32_t* head;   // 1 << kHashBits slots, kNoPosition where no position hashed
    uint32_t* chain;  // kWindow slots, each written when its position is inserted, before any read
    size_t literalStart = 0;
    size_t inserted = 0;  // positions below this may be in head
};

Match Encoder::FindMatch(size_t position) const
{
    Match best;
    if (position + kMinCopy > size)
        return best;
    size_t left = size - position;
    uint32_t candidates = 0;
    uint32_t skipped = 0;
    for (uint32_t candidate = head[Hash(position)]; candidate != kNoPosition;
         candidate = chain[candidate & (kWindow - 1)]) {
        size_t distance = position - candidate;
        if (distance > kMaxRunDistance)
            break;
        if (distance <= best.length) {
            if (++skipped > kMaxSkipped)
                break;
            continue;
        }
        uint32_t most = uint32_t(distance < kMaxRunLength ? distance : kMaxRunLength);
        if (most > left)
            most = uint32_t(left);
        best.Consider(input + position, distance, most);
        if (best.length == kMaxRunLength)
            break;
        if (++candidates >= kMaxCandidates)
            break;
    }
    // A copy cut short by its own distance lies in data that repeat with that period, so the
    // same period a few times further back gives the full length (a run of one byte, say).
    uint32_t wanted = uint32_t(left < kMaxRunLength ? left : kMaxRunLength);
    if (best.length != 0 && best.length == best.distance && best.length < wanted) {
        size_t distance = (wanted + best.distance - 1) / best.distance * size_t(best.distance);
        if (distance <= position && distance <= kMaxRunDistance)
            best.Consider(input + position, distance, wanted);
    }
    if (best.length < kMinCopy)
        best.length = 0;
    return best;
}

bool Encoder::Emit(const uint8_t* bytes, size_t count)
{
    if (output.size() + count > limit)
        return false;
    output.insert(output.end(), bytes, bytes + count);
    return true;
}

bool Encoder::FlushLiterals(size_t end)
{
    while (literalStart < end) {
        size_t n = end - literalStart;
        if (n > kMaxRunLength)
            n = kMaxRunLength;
        uint8_t control = uint8_t(n);
        if (!Emit(&control, 1) || !Emit(input + literalStart, n))
            return false;
        literalStart += n;
    }
    return true;
}

bool Encoder::EmitCopy(const Match& match)
{
    uint8_t run[3] = {uint8_t(0x80 | match.length), uint8_t(match.distance), uint8_t(match.distance >> 8)};
    return Emit(run, sizeof run);
}

bool Encoder::Run()
{
    size_t position = 0;
    while (position < size) {
        Match match = FindMatch(position);
        Insert(position);
        if (match.length == 0) {
            ++position;
            continue;
        }
        // One step of lazy matching: a longer copy from the next byte is worth one more literal.
        Match next = FindMatch(position + 1);
        if (next.length > match.length) {
            match = next;
            Insert(++position);
        }
        if (!FlushLiterals(position) || !EmitCopy(match))
            return false;
        size_t end = position + match.length;
        for (++position; position < end; ++position)
            Insert(position);
        literalStart = end;
    }
    return FlushLiterals(size);
}

// Small inputs touch few slots: emptying those alone is what makes the tables worth keeping.
void Encoder::ClearHead()
{
    if (inserted > (size_t(1) << kHashBits) / 4) {
        std::fill(head, head + (size_t(1) << kHashBits), kNoPosition);
        return;
    }
    for (size_t position = 0; position < inserted; ++position)
        head[Hash(position)] = kNoPosition;
}

}  // namespace

RunEncoder::RunEncoder() : head(size_t(1) << kHashBits, kNoPosition), chain(kWindow) {}

bool RunEncoder::Encode(const uint8_t* input, size_t size, std::vector<uint8_t>& output, size_t limit)
{
    output.clear();
    Encoder encoder(input, size, output, limit, head.data(), chain.data());
    bool fits = encoder.Run();
    encoder.ClearHead();
    return fits;
}

bool EncodeRuns(const uint8_t* input, size_t size, std::vector<uint8_t>& output, size_t limit)
{
    return RunEncoder().Encode(input, size, output, limit);
}

}  // namespace ArchiveFormat
