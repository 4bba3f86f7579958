#include "pack/Text.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one sequence at text[i]; returns its length, 0 when it is ill-formed.
size_t DecodeUtf8(std::string_view text, size_t i, char32_t& code)
{
    auto byte = [&](size_t k) { return uint8_t(text[k]); };
    uint8_t lead = byte(i);
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    size_t length;
    char32_t minimum;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2, minimum = 0x80, code = lead & 0x1F;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3, minimum = 0x800, code = lead & 0x0F;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4, minimum = 0x10000, code = lead & 0x07;
    else
        return 0;
    if (i + length > text.size())
        return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (byte(i + k) & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

void AppendUtf16(std::u16string& out, char32_t code)
{
    if (code < 0x10000) {
        out.push_back(char16_t(code));
        return;
    }
    // The 20 bits that remain are split in two halves of ten: U+1F600 leaves 0xF600 and becomes
    // D83D DE00.
    code -= 0x10000;
    out.push_back(char16_t(0xD800 + (code >> 10)));
    out.push_back(char16_t(0xDC00 + (code & 0x3FF)));
}

}  // namespace

// On false the result holds what was decoded before the bad sequence, so a caller must not use it
// as the whole text.
bool Utf8ToUtf16(std::string_view text, std::u16string& result)
{
    result.clear();
    for (size_t i = 0; i < text.size();) {
        char32_t code;
        size_t length = DecodeUtf8(text, i, code);
        if (length == 0)
            return false;
        AppendUtf16(result, code);
        i += length;
    }
    return true;
}

std::u16string Utf8ToUtf16Lenient(std::string_view text)
{
    std::u16string result;
    for (size_t i = 0; i < text.size();) {
        char32_t code;
        size_t length = DecodeUtf8(text, i, code);
        if (length == 0) {
            code = kReplacement;
            // Only one byte is skipped, so a valid character right behind a bad byte survives. A
            // text cut off after E2 82 gives two replacements.
            length = 1;
        }
        AppendUtf16(result, code);
        i += length;
    }
    return result;
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t code = text[i];
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF)
            code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00);
        else if (code >= 0xD800 && code <= 0xDFFF)
            code = kReplacement;
        if (code < 0x80) {
            out.push_back(char(code));
        } else if (code < 0x800) {
            out.push_back(char(0xC0 | code >> 6));
            out.push_back(char(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            out.push_back(char(0xE0 | code >> 12));
            out.push_back(char(0x80 | (code >> 6 & 0x3F)));
            out.push_back(char(0x80 | (code & 0x3F)));
        } else {
            out.push_back(char(0xF0 | code >> 18));
            out.push_back(char(0x80 | (code >> 12 & 0x3F)));
            out.push_back(char(0x80 | (code >> 6 & 0x3F)));
            out.push_back(char(0x80 | (code & 0x3F)));
        }
    }
    return out;
}

char16_t ToUpperUnit(char16_t c)
{
    if (c < 0x80)
        return c >= u'a' && c <= u'z' ? char16_t(c - 0x20) : c;
    // These ranges lie 0x20 above their capitals. F7 is the division sign, not a letter, and 3C2
    // is the final sigma, which shares its capital with 3C3 and is handled below.
    if ((c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2) ||
        (c >= 0x430 && c <= 0x44F))
        return char16_t(c - 0x20);
    if (c == 0xFF)
        return 0x178;
    // Must come before the pair rule, which would turn this dotless i into 0x130 instead of a
    // plain I.
    if (c == 0x131)
        return u'I';
    if (c == 0x3C2)
        return 0x3A3;
    if (c >= 0x450 && c <= 0x45F)
        return char16_t(c - 0x50);
    // Latin Extended-A pairs an upper-case letter with the lower-case one after it; the pairs
    // start on even code points below U+0138 and from U+014A on, on odd ones in between and at
    // the end.
    bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    bool evenUpper = (c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177);
    // In an even range the odd unit is the small letter, in an odd range the even one: 0x105
    // becomes 0x104, and 0x142 becomes 0x141.
    if ((evenUpper && (c & 1)) || (oddUpper && !(c & 1)))
        return char16_t(c - 1);
    return c;
}

bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (ToUpperUnit(a[i]) != ToUpperUnit(b[i]))
            return false;
    return true;
}

bool LessIgnoreCase(std::u16string_view a, std::u16string_view b)
{
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        char16_t x = ToUpperUnit(a[i]);
        char16_t y = ToUpperUnit(b[i]);
        if (x != y)
            return x < y;
    }
    // When one name is the beginning of the other, the shorter comes first. Names that differ only
    // in case fall through to the plain comparison, which puts "A" before "a".
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}
