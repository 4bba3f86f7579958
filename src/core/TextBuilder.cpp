/*
 * Adds characters at the buffer's end; a length of zero or less adds nothing.
 */
#include "core/TextBuilder.h"
#include <wchar.h>

void TextBuilder::Append(const wchar_t* text, int32_t length)
{
    if (length > 0)
        units.Insert(units.Count(), text, length);
}

void TextBuilder::Append(const wchar_t* text)
{
    if (text)
        Append(text, int32_t(wcslen(text)));
}
