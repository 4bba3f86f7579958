#include "core/Win32.h"
#include "core/Format.h"
#include <stdio.h>
#include <string.h>
#include <wchar.h>
#include "core/Error.h"

namespace {

// Ample for both number kinds: an int32_t takes at most 11 characters, and %g writes six
// significant digits with an optional sign and exponent.
constexpr int32_t kNumberBufferSize = 50;
constexpr int kMaxArguments = 5;

// The text form of an integer or real argument in buffer; its length.
int32_t FormatNumber(const FormatArg& argument, wchar_t* buffer)
{
    if (argument.kind == 2) {
        Str digits = Str::FromInt(argument.integer);
        memcpy(buffer, digits.Text(), size_t(digits.Length()) * sizeof(wchar_t));
        return digits.Length();
    }
    // The system runtime's own formatter: the C99 one that the compiler would bring in for swprintf
    // adds tens of kilobytes to every installer.
    int written = _snwprintf(buffer, kNumberBufferSize - 1, L"%g", argument.real);
    if (written < 0)
        throw IndexError();
    return written;
}

// The characters of the argument's text form: its own text, or buffer filled with the number.
const wchar_t* TextForm(const FormatArg& argument, wchar_t* buffer, int32_t& length, const wchar_t* undefined)
{
    switch (argument.kind) {
        case 1:
            if (argument.textLength < 0)
                throw IndexError();
            length = argument.textLength;
            return argument.text;
        case 2:
        case 3:
            length = FormatNumber(argument, buffer);
            return buffer;
        default:
            throw CheckFailed(undefined);
    }
}

uint32_t MapChar(int32_t codePoint, DWORD mapping)
{
    if (codePoint < 0 || (codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF)
        return 0xFFFD;
    if (codePoint < 128) {
        if (mapping == LCMAP_LOWERCASE && codePoint >= L'A' && codePoint <= L'Z')
            return uint32_t(codePoint + 32);
        if (mapping == LCMAP_UPPERCASE && codePoint >= L'a' && codePoint <= L'z')
            return uint32_t(codePoint - 32);
        return uint32_t(codePoint);
    }
    if (codePoint <= 0xFFFF) {
        wchar_t unit = wchar_t(codePoint);
        wchar_t mapped;
        if (LCMapStringW(LOCALE_USER_DEFAULT, mapping, &unit, 1, &mapped, 1) != 1)
            return uint32_t(codePoint);
        return mapped;
    }
    uint32_t v = uint32_t(codePoint) - 0x10000;
    wchar_t pair[2] = {wchar_t(0xD800 | (v >> 10)), wchar_t(0xDC00 | (v & 0x3FF))};
    wchar_t mapped[2];
    if (LCMapStringW(LOCALE_USER_DEFAULT, mapping, pair, 2, mapped, 2) != 2 || mapped[0] < 0xD800 ||
        mapped[0] > 0xDBFF || mapped[1] < 0xDC00 || mapped[1] > 0xDFFF)
        return uint32_t(codePoint);
    return 0x10000 + ((uint32_t(mapped[0]) & 0x3FF) << 10 | (uint32_t(mapped[1]) & 0x3FF));
}

// One code point of text at position (a surrogate pair counts as one); advances position.
uint32_t NextCodePoint(const wchar_t* text, int32_t length, int32_t& position)
{
    // The caller ensures position < length. The text need not be terminated, so the second unit is
    // read only after another length test; an unpaired surrogate is returned as it is.
    uint32_t unit = text[position++];
    if (unit >= 0xD800 && unit <= 0xDBFF && position < length && text[position] >= 0xDC00 &&
        text[position] <= 0xDFFF) {
        uint32_t low = text[position++];
        return 0x10000 + ((unit & 0x3FF) << 10 | (low & 0x3FF));
    }
    return unit;
}

// A lone surrogate has no case and stays itself; mapped, every one would become U+FFFD and
// match any other.
uint32_t FoldCase(uint32_t codePoint)
{
    if (codePoint >= L'A' && codePoint <= L'Z')
        return codePoint + 32;
    if (codePoint < 128 || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return codePoint;
    return ToLowerChar(int32_t(codePoint));
}

}  // namespace

// Keeps only the pointer, so the text must outlive the argument. A negative length is accepted
// here and raises IndexError when the argument is measured or written.
FormatArg FormatArg::Text(const wchar_t* text, int32_t length)
{
    FormatArg argument = {};
    argument.kind = 1;
    argument.text = text;
    argument.textLength = length;
    return argument;
}

FormatArg FormatArg::Text(const Str& text)
{
    return Text(text.Text(), text.Length());
}

FormatArg FormatArg::Int(int32_t value)
{
    FormatArg argument = {};
    argument.kind = 2;
    argument.integer = value;
    return argument;
}

FormatArg FormatArg::Real(double value)
{
    FormatArg argument = {};
    argument.kind = 3;
    argument.real = value;
    return argument;
}

int32_t FormatArg::Size(const FormatArg& argument)
{
    wchar_t buffer[kNumberBufferSize];
    int32_t length;
    // A number is formatted in full just to learn its length, and StrArg formats it again when
    // writing.
    TextForm(argument, buffer, length, L"FormatArg::Size got undefined argument");
    return length;
}

void FormatArg::StrArg(const FormatArg& argument, wchar_t* output, int32_t& position, int32_t room)
{
    wchar_t buffer[kNumberBufferSize];
    int32_t length;
    const wchar_t* form = TextForm(argument, buffer, length, L"FormatArg::StrArg got undefined argument");
    if (length > room)
        throw IndexError();
    if (length > 0)
        memcpy(output + position, form, size_t(length) * sizeof(wchar_t));
    position += length;
}

int32_t StrFormatSize(const wchar_t* format, const FormatArg* arguments)
{
    const FormatArg undefined = {};
    int32_t size = 0;
    int used = 0;
    for (const wchar_t* p = format ? format : L""; *p; p++) {
        if (*p != L'[') {
            size++;
        } else if (p[1] == L'[') {
            size++;
            p++;
        } else if (p[1] == L']') {
            if (used == kMaxArguments)
                throw CheckFailed(L"StrFormatSize used too many arguments");
            size += FormatArg::Size(arguments ? arguments[used] : undefined);
            used++;
            p++;
        } else {
            throw CheckFailed(L"StrFormatSize unknown format");
        }
        if (size < 0)
            throw MemoryError();
    }
    return size;
}

void StrFormatWrite(const wchar_t* format, const FormatArg* arguments, wchar_t* output, int32_t length)
{
    const FormatArg undefined = {};
    int32_t position = 0;
    int used = 0;
    for (const wchar_t* p = format ? format : L""; *p; p++) {
        if (*p != L'[') {
            if (position < length)
                output[position++] = *p;
        } else if (p[1] == L'[') {
            if (position < length)
                output[position++] = L'[';
            p++;
        } else if (p[1] == L']') {
            if (used == kMaxArguments)
                throw CheckFailed(L"StrFormat used too many arguments");
            // The terminator's unit is kept out of the room, so a wrong length cannot overrun output.
            FormatArg::StrArg(arguments ? arguments[used] : undefined, output, position, length - position);
            used++;
            p++;
        } else {
            throw CheckFailed(L"StrFormat unknown format");
        }
    }
    output[position] = 0;
}

Str StrFormat(const wchar_t* format, const FormatArg& a1, const FormatArg& a2, const FormatArg& a3,
              const FormatArg& a4, const FormatArg& a5)
{
    const FormatArg arguments[kMaxArguments] = {a1, a2, a3, a4, a5};
    Str result = Str::Allocate(StrFormatSize(format, arguments));
    StrFormatWrite(format, arguments, result.Buffer(), result.Length());
    return result;
}

uint32_t ToLowerChar(int32_t codePoint)
{
    return MapChar(codePoint, LCMAP_LOWERCASE);
}

uint32_t ToUpperChar(int32_t codePoint)
{
    return MapChar(codePoint, LCMAP_UPPERCASE);
}

// FNV-1a over the folded code points: texts that TextEqualsIgnoreCase finds equal fold to the same
// code points, so they hash alike.
uint32_t HashIgnoringCase(const wchar_t* text, int32_t length)
{
    uint32_t hash = 2166136261u;
    int32_t position = 0;
    while (position < length) {
        uint32_t folded = FoldCase(NextCodePoint(text, length, position));
        // All four bytes of the folded code point enter the hash, lowest first, so characters
        // outside ASCII count in full.
        for (int shift = 0; shift < 32; shift += 8) {
            hash ^= (folded >> shift) & 0xFF;
            hash *= 16777619u;
        }
    }
    return hash;
}

bool TextEqualsIgnoreCase(const wchar_t* a, int32_t lengthA, const wchar_t* b, int32_t lengthB)
{
    if (lengthA != lengthB)
        return false;
    int32_t positionA = 0;
    int32_t positionB = 0;
    while (positionA < lengthA && positionB < lengthB)
        if (FoldCase(NextCodePoint(a, lengthA, positionA)) != FoldCase(NextCodePoint(b, lengthB, positionB)))
            return false;
    return true;
}

int CompareKeys(const wchar_t* a, int32_t lengthA, const wchar_t* b, int32_t lengthB)
{
    // Linguistic comparison, so a 0 here need not agree with TextEqualsIgnoreCase. A failed call
    // also reaches the default case and counts as equal.
    switch (CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a, lengthA, b, lengthB)) {
        case CSTR_LESS_THAN:
            return -1;
        case CSTR_GREATER_THAN:
            return 1;
        default:
            return 0;
    }
}
