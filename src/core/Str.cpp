#include "core/Str.h"
#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include "core/Error.h"
#include "core/Format.h"

namespace {

const wchar_t kEmptyText[1] = {0};

// The longest text whose block size still fits a signed 32-bit byte count.
constexpr int32_t kMaxLength = (0x7FFFFFFF - int32_t(sizeof(Str::Block))) / int32_t(sizeof(wchar_t));

int32_t TextLength(const wchar_t* text, int32_t length)
{
    if (!text)
        return 0;
    return length < 0 ? int32_t(wcslen(text)) : length;
}

int32_t SumLengths(int32_t a, int32_t b)
{
    if (a > kMaxLength - b)
        throw MemoryError();
    return a + b;
}

}  // namespace

Str::Str(const Str& other) noexcept : block(other.block)
{
    if (block && block->refcount != -1)
        block->refcount++;
}

Str& Str::operator=(const Str& other) noexcept
{
    Assign(other);
    return *this;
}

Str& Str::operator=(Str&& other) noexcept
{
    if (this != &other) {
        Release();
        block = other.block;
        other.block = nullptr;
    }
    return *this;
}

Str Str::Allocate(int32_t length)
{
    if (length < 0)
        throw IndexError();
    if (length > kMaxLength)
        throw MemoryError();
    // Header, characters, terminator and two bytes of slack: 2 x length + 12 bytes.
    Block* fresh = static_cast<Block*>(malloc(sizeof(Block) + size_t(length) * sizeof(wchar_t)));
    if (!fresh)
        throw MemoryError();
    fresh->length = length;
    fresh->refcount = 1;
    fresh->chars[length] = 0;
    Str result;
    result.block = fresh;
    return result;
}

Str Str::FromText(const wchar_t* text, int32_t length)
{
    length = TextLength(text, length);
    Str result = Allocate(length);
    if (length > 0)
        memcpy(result.block->chars, text, size_t(length) * sizeof(wchar_t));
    return result;
}

Str Str::Concat(const wchar_t* a, int32_t lengthA, const wchar_t* b, int32_t lengthB)
{
    return Concat(a, lengthA, b, lengthB, nullptr, 0);
}

Str Str::Concat(const wchar_t* a, int32_t lengthA, const wchar_t* b, int32_t lengthB, const wchar_t* c,
                int32_t lengthC)
{
    lengthA = TextLength(a, lengthA);
    lengthB = TextLength(b, lengthB);
    lengthC = TextLength(c, lengthC);
    Str result = Allocate(SumLengths(SumLengths(lengthA, lengthB), lengthC));
    wchar_t* out = result.block->chars;
    if (lengthA > 0)
        memcpy(out, a, size_t(lengthA) * sizeof(wchar_t));
    if (lengthB > 0)
        memcpy(out + lengthA, b, size_t(lengthB) * sizeof(wchar_t));
    if (lengthC > 0)
        memcpy(out + lengthA + lengthB, c, size_t(lengthC) * sizeof(wchar_t));
    return result;
}

Str Str::Concat(const Str& a, const Str& b)
{
    return Concat(a.Text(), a.Length(), b.Text(), b.Length());
}

Str Str::Join(const wchar_t* const* pieces)
{
    constexpr int kMaxPieces = 16;
    int32_t total = 0;
    int count = 0;
    for (; pieces && pieces[count]; count++) {
        if (count == kMaxPieces)
            throw IndexError();
        total = SumLengths(total, int32_t(wcslen(pieces[count])));
    }
    Str result = Allocate(total);
    wchar_t* out = result.block->chars;
    for (int i = 0; i < count; i++) {
        size_t length = wcslen(pieces[i]);
        memcpy(out, pieces[i], length * sizeof(wchar_t));
        out += length;
    }
    return result;
}

namespace {

// The range that the second byte of a sequence must fall in, by its lead byte: the narrow ranges
// shut out overlong forms (E0, F0), encoded surrogates (ED) and values above U+10FFFF (F4).
void SecondByteRange(uint8_t lead, uint8_t& low, uint8_t& high)
{
    low = 0x80;
    high = 0xBF;
    if (lead == 0xE0)
        low = 0xA0;
    else if (lead == 0xED)
        high = 0x9F;
    else if (lead == 0xF0)
        low = 0x90;
    else if (lead == 0xF4)
        high = 0x8F;
}

// Decodes one character at bytes[pos] into units (one or two) and returns the bytes it used.
// Only the shortest form of a value up to U+10FFFF that is not a surrogate decodes; anything else
// becomes "?" per broken piece, so no byte run can smuggle in a character that it does not spell
// out, such as a separator or a NUL. A byte that breaks a sequence is not consumed: it starts the
// next character. A sequence cut off by the end of the input is one "?" as well.
int32_t DecodeUtf8Char(const uint8_t* bytes, int32_t pos, int32_t count, wchar_t* units, int32_t& unitCount)
{
    uint8_t lead = bytes[pos];
    unitCount = 1;
    units[0] = L'?';
    if (lead < 0x80) {
        units[0] = wchar_t(lead);
        return 1;
    }
    int32_t continuations;
    uint32_t value;
    if (lead >= 0xC2 && lead <= 0xDF) {
        continuations = 1;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        continuations = 2;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        continuations = 3;
        value = lead & 0x07;
    } else {
        // A stray continuation byte, or C0, C1, F5 to FF, which only ever begin forbidden forms.
        return 1;
    }
    uint8_t low;
    uint8_t high;
    SecondByteRange(lead, low, high);
    int32_t used = 1;
    for (; used <= continuations; used++) {
        if (pos + used >= count || bytes[pos + used] < low || bytes[pos + used] > high)
            return used;
        value = value << 6 | (bytes[pos + used] & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    if (value <= 0xFFFF) {
        units[0] = wchar_t(value);
    } else {
        units[0] = wchar_t(0xD800 | (((value - 0x10000) >> 10) & 0x3FF));
        units[1] = wchar_t(0xDC00 | (value & 0x3FF));
        unitCount = 2;
    }
    return used;
}

// One pass of the decoder: counts the units, and writes them when out is given.
int32_t DecodeUtf8(const uint8_t* bytes, int32_t count, wchar_t* out)
{
    int32_t length = 0;
    int32_t pos = 0;
    while (pos < count) {
        wchar_t units[2];
        int32_t unitCount;
        pos += DecodeUtf8Char(bytes, pos, count, units, unitCount);
        if (out)
            for (int32_t i = 0; i < unitCount; i++)
                out[length + i] = units[i];
        length += unitCount;
    }
    return length;
}

}  // namespace

Str Str::FromUtf8(const uint8_t* bytes, int32_t count)
{
    if (!bytes || count < 0)
        count = 0;
    if (count >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        bytes += 3;
        count -= 3;
    }
    Str result = Allocate(DecodeUtf8(bytes, count, nullptr));
    DecodeUtf8(bytes, count, result.block->chars);
    return result;
}

Str Str::FromInt(int32_t value)
{
    wchar_t buffer[50];
    int32_t pos = 50;
    uint32_t magnitude = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
    do {
        buffer[--pos] = wchar_t(L'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        buffer[--pos] = L'-';
    return FromText(buffer + pos, 50 - pos);
}

Str Str::FromStaticBlock(Block* staticBlock) noexcept
{
    Str result;
    result.block = staticBlock;
    return result;
}

void Str::Append(const wchar_t* text, int32_t length)
{
    // Built before the old block goes, so the target's own characters may be appended.
    Str result = Concat(Text(), Length(), text, length);
    *this = static_cast<Str&&>(result);
}

void Str::Assign(const Str& source) noexcept
{
    if (block == source.block)
        return;
    Block* shared = source.block;
    if (shared && shared->refcount != -1)
        shared->refcount++;
    Release();
    block = shared;
}

void Str::Release() noexcept
{
    if (block && block->refcount != -1 && --block->refcount == 0)
        free(block);
    block = nullptr;
}

bool Str::Equals(const wchar_t* text) const noexcept
{
    int32_t length = TextLength(text, -1);
    return length == Length() && (length == 0 || memcmp(Text(), text, size_t(length) * sizeof(wchar_t)) == 0);
}

bool Str::EqualsIgnoreCase(const wchar_t* text) const noexcept
{
    return EqualsIgnoreCase(text, TextLength(text, -1));
}

bool Str::EqualsIgnoreCase(const wchar_t* text, int32_t length) const noexcept
{
    return TextEqualsIgnoreCase(Text(), Length(), text, TextLength(text, length));
}

const wchar_t* Str::Text() const noexcept
{
    return block ? block->chars : kEmptyText;
}
