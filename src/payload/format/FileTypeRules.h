#pragma once
#include <stddef.h>

// Which extensions an installation may register as the program's file types, in plain portable C++
// for the installer, its uninstaller and the packer alike.
namespace ArchiveFormat {

// Opening a file of these types starts a program, a script, a shortcut or a part of the system:
// a program that took them over would be handed everything that is meant to run.
inline constexpr const char16_t* kProtectedExtensions[] = {
    u".exe",
    u".com",
    u".scr",
    u".pif",
    u".bat",
    u".cmd",
    u".lnk",
    u".url",
    u".msi",
    u".msp",
    u".mst",
    u".ps1",
    u".psm1",
    u".psd1",
    u".ps1xml",
    u".psc1",
    u".vbs",
    u".vbe",
    u".js",
    u".jse",
    u".wsf",
    u".wsh",
    u".ws",
    u".wsc",
    u".hta",
    u".cpl",
    u".msc",
    u".dll",
    u".ocx",
    u".sys",
    u".drv",
    u".reg",
    u".inf",
    u".scf",
    u".sct",
    u".shb",
    u".shs",
    u".jar",
    u".appref-ms",
    u".application",
    u".library-ms",
    u".search-ms",
    u".settingcontent-ms",
};

// The longest extension, dot included, that a script may name.
inline constexpr size_t kLongestExtension = 32;

template <typename Char>
constexpr Char FoldedLetter(Char c)
{
    return c >= Char('A') && c <= Char('Z') ? Char(c - Char('A') + Char('a')) : c;
}

// A dot and then letters and digits of ASCII, "-" or "_": one extension, as Windows looks it up,
// with no second dot, blank or separator that would name another key.
template <typename Char>
constexpr bool IsWellFormedExtension(const Char* text, size_t length)
{
    if (length < 2 || length > kLongestExtension || text[0] != Char('.'))
        return false;
    for (size_t i = 1; i < length; ++i) {
        Char c = FoldedLetter(text[i]);
        bool plain = (c >= Char('a') && c <= Char('z')) || (c >= Char('0') && c <= Char('9')) ||
                     c == Char('-') || c == Char('_');
        if (!plain)
            return false;
    }
    return true;
}

// Compared ignoring the case of ASCII letters, the only ones a well-formed extension holds.
template <typename Char>
constexpr bool IsProtectedExtension(const Char* text, size_t length)
{
    for (const char16_t* protectedOne : kProtectedExtensions) {
        size_t i = 0;
        while (i < length && protectedOne[i] && FoldedLetter(text[i]) == Char(protectedOne[i]))
            ++i;
        if (i == length && !protectedOne[i])
            return true;
    }
    return false;
}

}  // namespace ArchiveFormat
