#pragma once
#include <stdint.h>
#include "core/Array.h"
#include "core/Str.h"

// A long text built piece by piece in one growing buffer and made into one Str at the end:
// Str::Append copies the whole text each time, which makes a list of thousands of names quadratic.
class TextBuilder {
public:
    void Append(const wchar_t* text, int32_t length);
    // A terminated text.
    void Append(const wchar_t* text);
    void Append(const Str& text) { Append(text.Text(), text.Length()); }
    int32_t Length() const noexcept { return units.Count(); }
    Str ToStr() const { return Str::FromText(units.Data(), units.Count()); }

private:
    CharArray units;
};
