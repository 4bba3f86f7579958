#pragma once
#include <stdint.h>

// The one rule for names that may become files below an installation folder. The packer refuses
// such names when it builds an installer and the installer's engine checks every destination with
// the same function, so that what one accepts the other can write. Plain portable C++.
namespace ArchiveFormat {

enum class EntryNameCheck {
    Ok,
    Empty,               // no characters at all
    Absolute,            // a leading backslash or slash: a rooted, UNC or "\\?\" name
    BadCharacter,        // a colon (drive letter, stream), a control character or * ? " < > |
    EmptyComponent,      // two separators in a row, or one at the end
    DotComponent,        // a "." or ".." component
    TrailingDotOrBlank,  // a component that ends in a dot or a blank, which Windows strips
    DeviceName,          // CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, with any extension
};

// Names are UTF-16 code units; components are separated by backslashes (and slashes).
EntryNameCheck CheckEntryName(const char16_t* name, uint32_t length) noexcept;

inline bool IsSafeEntryName(const char16_t* name, uint32_t length) noexcept
{
    return CheckEntryName(name, length) == EntryNameCheck::Ok;
}

}  // namespace ArchiveFormat
