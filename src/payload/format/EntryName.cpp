/*
 * Tests a UTF-16 name from the outside in: empty, leading separator, forbidden characters
 * anywhere, then each component between separators. The first test that fails decides the result,
 * so "..\a:b" gives BadCharacter and not DotComponent. Names are measured by length and need no
 * terminator. Nothing is rewritten: a name is accepted as it stands or refused.
 */
#include "payload/format/EntryName.h"

namespace ArchiveFormat {

namespace {

bool IsSeparator(char16_t c)
{
    return c == u'\\' || c == u'/';
}

bool IsForbiddenCharacter(char16_t c)
{
    if (c < 0x20)
        return true;
    switch (c) {
        case u':':
        case u'*':
        case u'?':
        case u'"':
        case u'<':
        case u'>':
        case u'|':
            return true;
        default:
            return false;
    }
}

char16_t AsciiUpper(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c;
}

// Takes no length: the caller must know that text holds as many units as prefix, which
// IsDeviceName does by testing base first. Only text is folded, so prefix must be upper case.
bool StartsWithIgnoreCase(const char16_t* text, const char* prefix)
{
    for (; *prefix; ++text, ++prefix)
        if (AsciiUpper(*text) != char16_t(*prefix))
            return false;
    return true;
}

// Windows opens the device whatever extension follows the device name, and it ignores blanks in
// front of that extension ("nul .txt" is still the null device). COM and LPT take the digits 1 to 9
// and the superscripts 1, 2 and 3, which Windows counts as digits there.
bool IsDeviceName(const char16_t* component, uint32_t length)
{
    uint32_t base = 0;
    // For "nul .txt" base stops at the dot with 4, and dropping the blank leaves 3, so the name is
    // compared with "NUL".
    while (base < length && component[base] != u'.')
        ++base;
    while (base > 0 && component[base - 1] == u' ')
        --base;
    if (base == 3) {
        static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL"};
        for (const char* device : kDevices)
            if (StartsWithIgnoreCase(component, device))
                return true;
        return false;
    }
    if (base != 4 || !(StartsWithIgnoreCase(component, "COM") || StartsWithIgnoreCase(component, "LPT")))
        return false;
    char16_t digit = component[3];
    return (digit >= u'1' && digit <= u'9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
}

EntryNameCheck CheckComponent(const char16_t* component, uint32_t length)
{
    if (length == 0)
        return EntryNameCheck::EmptyComponent;
    if ((length == 1 && component[0] == u'.') ||
        (length == 2 && component[0] == u'.' && component[1] == u'.'))
        return EntryNameCheck::DotComponent;
    // The empty component was turned away above, so length - 1 cannot wrap.
    char16_t last = component[length - 1];
    if (last == u'.' || last == u' ')
        return EntryNameCheck::TrailingDotOrBlank;
    if (IsDeviceName(component, length))
        return EntryNameCheck::DeviceName;
    return EntryNameCheck::Ok;
}

}  // namespace

EntryNameCheck CheckEntryName(const char16_t* name, uint32_t length) noexcept
{
    if (length == 0)
        return EntryNameCheck::Empty;
    if (IsSeparator(name[0]))
        return EntryNameCheck::Absolute;
    for (uint32_t i = 0; i < length; ++i)
        if (IsForbiddenCharacter(name[i]))
            return EntryNameCheck::BadCharacter;
    uint32_t start = 0;
    // Runs one step past the last character so that the end closes a component as a separator
    // does: "a\" gives "a" and then an empty component.
    for (uint32_t i = 0; i <= length; ++i) {
        if (i < length && !IsSeparator(name[i]))
            continue;
        EntryNameCheck check = CheckComponent(name + start, i - start);
        if (check != EntryNameCheck::Ok)
            return check;
        start = i + 1;
    }
    return EntryNameCheck::Ok;
}

}  // namespace ArchiveFormat
