#pragma once
#include "core/Win32.h"
#include <stdint.h>
#include <string>
#include <vector>
#include "core/Array.h"
#include "core/Str.h"

// The tests' texts between the product's Str and StrArray and the standard strings that
// GoogleTest compares and prints. Every unit of a text is kept, embedded nulls too.

inline Str StrOf(const std::wstring& text)
{
    return Str::FromText(text.c_str(), int32_t(text.size()));
}

inline std::wstring TextOf(const Str& text)
{
    return std::wstring(text.Text(), size_t(text.Length()));
}

// A created array, so that an empty list is an empty array and not a missing one.
inline StrArray StrArrayOf(const std::vector<std::wstring>& texts)
{
    StrArray array;
    array.Create();
    for (const std::wstring& text : texts)
        array.Append(text.c_str(), int32_t(text.size()));
    return array;
}

inline std::vector<std::wstring> TextsOf(const StrArray& array)
{
    std::vector<std::wstring> texts;
    for (int32_t i = 0; i < array.Count(); i++)
        texts.push_back(TextOf(array.At(i)));
    return texts;
}

// The UTF-8 bytes of a text, as the installer's data files and the payload hold them.
inline std::string Utf8Of(const std::wstring& text)
{
    int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), &bytes[0], size, nullptr, nullptr);
    return bytes;
}

// The pieces of a text between its separators: one more than there are separators, empty ones too.
inline std::vector<std::wstring> SplitText(const std::wstring& text, wchar_t separator)
{
    std::vector<std::wstring> pieces;
    size_t start = 0;
    for (size_t end; (end = text.find(separator, start)) != std::wstring::npos; start = end + 1)
        pieces.push_back(text.substr(start, end - start));
    pieces.push_back(text.substr(start));
    return pieces;
}

// A window's whole text, however long.
inline std::wstring WindowText(HWND window)
{
    std::wstring text(size_t(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(size_t(GetWindowTextW(window, &text[0], int(text.size()))));
    return text;
}
