// Feeds arbitrary bytes to the UTF-8 decoder. Every character outside ASCII that the output holds
// was spelled out in full by the input, so each ASCII character other than "?" occurs in the
// output exactly as often as its byte in the input (no overlong "/" or NUL slips in); the output
// is well-formed UTF-16, and decoding its own UTF-8 form gives it back.
#include <stdint.h>
#include <stdlib.h>
#include <vector>
#include "core/Str.h"

static void Require(bool condition)
{
    if (!condition)
        abort();
}

static void Encode(uint32_t value, std::vector<uint8_t>& out)
{
    if (value < 0x80) {
        out.push_back(uint8_t(value));
    } else if (value < 0x800) {
        out.push_back(uint8_t(0xC0 | value >> 6));
        out.push_back(uint8_t(0x80 | (value & 0x3F)));
    } else if (value < 0x10000) {
        out.push_back(uint8_t(0xE0 | value >> 12));
        out.push_back(uint8_t(0x80 | (value >> 6 & 0x3F)));
        out.push_back(uint8_t(0x80 | (value & 0x3F)));
    } else {
        out.push_back(uint8_t(0xF0 | value >> 18));
        out.push_back(uint8_t(0x80 | (value >> 12 & 0x3F)));
        out.push_back(uint8_t(0x80 | (value >> 6 & 0x3F)));
        out.push_back(uint8_t(0x80 | (value & 0x3F)));
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    Str text = Str::FromUtf8(bytes.data(), int32_t(bytes.size()));
    Require(!text.IsNull() && text.Text()[text.Length()] == 0);

    size_t skipped = size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF ? 3 : 0;
    size_t inInput[128] = {};
    size_t inOutput[128] = {};
    for (size_t i = skipped; i < size; i++)
        if (data[i] < 0x80)
            inInput[data[i]]++;
    std::vector<uint8_t> again;
    const wchar_t* units = text.Text();
    for (int32_t i = 0; i < text.Length(); i++) {
        uint32_t unit = uint16_t(units[i]);
        if (unit < 0x80)
            inOutput[unit]++;
        if (unit >= 0xDC00 && unit <= 0xDFFF)
            abort();  // a trailing surrogate without its leading one
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            Require(i + 1 < text.Length());
            uint32_t low = uint16_t(units[++i]);
            Require(low >= 0xDC00 && low <= 0xDFFF);
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
        Encode(unit, again);
    }
    for (int c = 0; c < 128; c++)
        Require(c == '?' || inInput[c] == inOutput[c]);

    Str decoded = Str::FromUtf8(again.data(), int32_t(again.size()));
    bool bom = again.size() >= 3 && again[0] == 0xEF && again[1] == 0xBB && again[2] == 0xBF;
    if (!bom) {
        Require(decoded.Length() == text.Length());
        for (int32_t i = 0; i < text.Length(); i++)
            Require(decoded.Text()[i] == units[i]);
    }
    return 0;
}
