#pragma once
#include <stddef.h>
#include <stdint.h>
#include <string>
#include <string_view>

// UTF-8 and UTF-16 conversion and the case-insensitive comparison of names and keys, as the
// installer compares them.

// False when the bytes are not well-formed UTF-8.
bool Utf8ToUtf16(std::string_view text, std::u16string& result);
// Ill-formed sequences become U+FFFD, as when the installer reads a text entry.
std::u16string Utf8ToUtf16Lenient(std::string_view text);
// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

// Upper case of one UTF-16 unit: ASCII and the letters of the Latin, Greek and Cyrillic alphabets.
char16_t ToUpperUnit(char16_t c);
bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b);
// Orders by upper case first and by code units when those are equal, so that the order is total.
bool LessIgnoreCase(std::u16string_view a, std::u16string_view b);
