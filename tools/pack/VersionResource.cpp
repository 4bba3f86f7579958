#include "pack/VersionResource.h"
#include <algorithm>

namespace {

constexpr uint16_t kUnicodeCodePage = 1200;
constexpr uint16_t kBinary = 0;
constexpr uint16_t kText = 1;
constexpr uint32_t kFixedSignature = 0xFEEF04BDu;
constexpr uint32_t kFixedLayout = 0x00010000u;
constexpr uint32_t kFlagsMask = 0x3Fu;
constexpr uint32_t kNtWindows32 = 0x00040004u;
constexpr uint32_t kApplication = 1;

void Put16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    Put16(out, uint16_t(value));
    Put16(out, uint16_t(value >> 16));
}

void PutText(std::vector<uint8_t>& out, const std::u16string& text)
{
    for (char16_t c : text)
        Put16(out, c);
    Put16(out, 0);
}

// Counts from the start of the vector, which is also where the root block starts.
void AlignTo4(std::vector<uint8_t>& out)
{
    while (out.size() % 4)
        out.push_back(0);
}

// Every block is {length, value length, type, key, padding, value, padding, children}; the length
// counts all of it but the padding behind the last child, and is filled in when the block ends.
class Block {
public:
    Block(std::vector<uint8_t>& out, const std::u16string& key, uint16_t valueLength, uint16_t type)
        : out(out), start(out.size())
    {
        // The padding is added before start is taken, so it counts towards the enclosing block and
        // not this one. The zero written next holds the place of the length.
        AlignTo4(out);
        start = out.size();
        Put16(out, 0);
        Put16(out, valueLength);
        Put16(out, type);
        PutText(out, key);
        AlignTo4(out);
    }
    // Children have to be closed first, because the length is taken from the current end of the
    // vector.
    ~Block()
    {
        size_t length = out.size() - start;
        out[start] = uint8_t(length);
        out[start + 1] = uint8_t(length >> 8);
    }

private:
    std::vector<uint8_t>& out;
    size_t start;
};

void PutString(std::vector<uint8_t>& out, const std::u16string& key, const std::u16string& value)
{
    // An empty value gets no block at all, so that property is absent from the table.
    if (value.empty())
        return;
    // The value length of a text counts UTF-16 units with the closing zero, not bytes: "Ab" gives
    // 3.
    Block string(out, key, uint16_t(value.size() + 1), kText);
    PutText(out, value);
}

std::u16string Hex(uint32_t value, int digits)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::u16string text(size_t(digits), u'0');
    // Fills from the right and keeps leading zeros: 0x0415 in four digits is "0415". Digits that
    // do not fit are dropped.
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        text[size_t(i)] = char16_t(kDigits[value & 15]);
    return text;
}

// One block of the resource: {u16 length, u16 valueLength, u16 type, key, padding, value,
// padding, children}, each part aligned to 4 bytes from the start of the resource.
struct BlockView {
    std::u16string key;
    size_t value = 0;  // offsets into the resource
    size_t valueEnd = 0;
    size_t children = 0;
    size_t end = 0;
};

uint16_t Get16(const uint8_t* bytes, size_t at)
{
    return uint16_t(bytes[at] | bytes[at + 1] << 8);
}

size_t Aligned(size_t offset)
{
    return (offset + 3) & ~size_t(3);
}

bool ReadBlock(const uint8_t* bytes, size_t at, size_t limit, BlockView& block)
{
    if (at + 6 > limit)
        return false;
    size_t length = Get16(bytes, at);
    size_t valueLength = Get16(bytes, at + 2);
    bool text = Get16(bytes, at + 4) == kText;
    if (length < 6 || at + length > limit)
        return false;
    block.end = at + length;
    block.key.clear();
    size_t p = at + 6;
    for (; p + 2 <= block.end && Get16(bytes, p) != 0; p += 2)
        block.key.push_back(char16_t(Get16(bytes, p)));
    block.value = std::min(Aligned(p + 2), block.end);
    block.valueEnd = std::min(block.value + (text ? 2 * valueLength : valueLength), block.end);
    block.children = std::min(Aligned(block.valueEnd), block.end);
    return true;
}

std::u16string TextOf(const uint8_t* bytes, size_t from, size_t to)
{
    std::u16string text;
    for (size_t p = from; p + 2 <= to && Get16(bytes, p) != 0; p += 2)
        text.push_back(char16_t(Get16(bytes, p)));
    return text;
}

// Calls visit(block) for each child of the parent, in order.
template <typename Visit>
void ForEachChild(const uint8_t* bytes, const BlockView& parent, Visit visit)
{
    BlockView child;
    for (size_t at = parent.children; ReadBlock(bytes, at, parent.end, child); at = Aligned(child.end))
        visit(child);
}

}  // namespace

void ParseVersionNumbers(const std::u16string& text, uint16_t numbers[4])
{
    size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        uint32_t value = 0;
        bool digits = false;
        while (at < text.size() && text[at] >= u'0' && text[at] <= u'9') {
            value = value * 10 + uint32_t(text[at++] - u'0');
            // Capping after each digit keeps the value below 655360 before the next cap, so a
            // digit run of any length cannot overflow. "1.70000" gives 1, 65535, 0, 0.
            if (value > 65535)
                value = 65535;
            digits = true;
        }
        numbers[i] = uint16_t(digits ? value : 0);
        // Parsing goes on only after a number followed by a dot, and whatever is left becomes 0:
        // "2..5" gives 2, 0, 0, 0.
        if (!digits || at >= text.size() || text[at] != u'.') {
            for (++i; i < 4; ++i)
                numbers[i] = 0;
            return;
        }
        ++at;
    }
}

std::vector<uint8_t> BuildVersionResource(const VersionInfo& info)
{
    std::vector<uint8_t> out;
    uint16_t numbers[4];
    ParseVersionNumbers(info.version, numbers);
    {
        // The 52 bytes are the 13 values of the fixed part, four bytes each.
        Block root(out, u"VS_VERSION_INFO", 52, kBinary);
        uint32_t high = uint32_t(numbers[0]) << 16 | numbers[1];
        uint32_t low = uint32_t(numbers[2]) << 16 | numbers[3];
        const uint32_t fixed[13] = {kFixedSignature, kFixedLayout, high, low, high, low, kFlagsMask, 0,
                                    kNtWindows32,    kApplication, 0,    0,   0};
        for (uint32_t value : fixed)
            Put32(out, value);
        {
            // The braces around this block close it before the next one opens; without them its
            // length would take in VarFileInfo too.
            Block files(out, u"StringFileInfo", 0, kText);
            for (const VersionStrings& table : info.tables) {
                // The key is the language followed by the code page, both in hex: Polish gives
                // "041504B0".
                Block strings(out, Hex(table.language, 4) + Hex(kUnicodeCodePage, 4), 0, kText);
                PutString(out, u"CompanyName", table.companyName);
                PutString(out, u"FileDescription", table.fileDescription);
                PutString(out, u"FileVersion", info.version);
                PutString(out, u"LegalCopyright", table.legalCopyright);
                PutString(out, u"ProductName", table.productName);
                PutString(out, u"ProductVersion", info.version);
            }
        }
        Block variables(out, u"VarFileInfo", 0, kText);
        // The value is binary, so its length is in bytes: four for each table. Being declared
        // last, this block closes first, then its parent, then the root.
        Block translation(out, u"Translation", uint16_t(4 * info.tables.size()), kBinary);
        // The language sits in the lower half and is therefore written first: 0x0415 gives the
        // bytes 15 04 B0 04.
        for (const VersionStrings& table : info.tables)
            Put32(out, uint32_t(kUnicodeCodePage) << 16 | table.language);
    }
    return out;
}

std::vector<VersionTable> ReadVersionTables(const uint8_t* bytes, size_t size)
{
    std::vector<VersionTable> tables;
    BlockView root;
    if (!ReadBlock(bytes, 0, size, root) || root.key != u"VS_VERSION_INFO")
        return tables;
    ForEachChild(bytes, root, [&](const BlockView& files) {
        if (files.key != u"StringFileInfo")
            return;
        ForEachChild(bytes, files, [&](const BlockView& table) {
            tables.push_back({table.key, {}});
            ForEachChild(bytes, table, [&](const BlockView& string) {
                tables.back().strings.emplace_back(string.key, TextOf(bytes, string.value, string.valueEnd));
            });
        });
    });
    return tables;
}
