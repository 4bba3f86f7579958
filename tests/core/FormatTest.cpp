#include "core/Format.h"
#include <gtest/gtest.h>
#include <wchar.h>
#include <functional>
#include <string>
#include "core/Error.h"
#include "core/TestTexts.h"

namespace {

// The CheckFailed text a call raises, or "" when it raises none.
template <typename Call>
std::wstring CheckFailedText(Call call)
{
    try {
        call();
    } catch (const CheckFailed& e) {
        // The code is the same for every failure tested here, so only the text tells which check
        // was hit.
        EXPECT_EQ(-7, e.Code());
        return e.Text();
    }
    return L"";
}

TEST(StrFormat, FillsPlaceholdersInOrder)
{
    const FormatArg none = {};
    const Str program = Str::FromText(L"C:\\a b\\setup.exe");
    const struct {
        const wchar_t* format;
        FormatArg a1, a2, a3, a4, a5;
        const wchar_t* result;
    } cases[] = {
        {L"a[[b]c", none, none, none, none, none, L"a[b]c"},
        {L"x[]y", FormatArg::Text(L"", 0), none, none, none, none, L"xy"},
        {L"[]", FormatArg::Int(-42), none, none, none, none, L"-42"},
        {L"[]", FormatArg::Real(0.5), none, none, none, none, L"0.5"},
        {L"[]|[]", FormatArg::Real(-3), FormatArg::Int(INT32_MIN), none, none, none, L"-3|-2147483648"},
        {L"[[]", none, none, none, none, none, L"[]"},
        {L"[][][][][]", FormatArg::Int(1), FormatArg::Int(2), FormatArg::Int(3), FormatArg::Int(4),
         FormatArg::Text(L"five and more", 4), L"1234five"},
        {L"\"[]\" --UPDATE \"[]\"", FormatArg::Text(program), FormatArg::Text(Str()), none, none, none,
         L"\"C:\\a b\\setup.exe\" --UPDATE \"\""},
        {L"", none, none, none, none, none, L""},
    };
    for (const auto& c : cases) {
        Str s = StrFormat(c.format, c.a1, c.a2, c.a3, c.a4, c.a5);
        EXPECT_EQ(c.result, TextOf(s)) << c.format;
        EXPECT_EQ(0, s.Text()[s.Length()]);
    }
}

TEST(StrFormat, ReportsBrokenFormatsAndArguments)
{
    const FormatArg one = FormatArg::Int(1);
    const FormatArg five[5] = {one, one, one, one, one};
    const FormatArg undefined[5] = {};
    wchar_t buffer[16];
    const struct {
        std::function<void()> call;
        const wchar_t* text;
    } cases[] = {
        {[] { StrFormat(L"["); }, L"StrFormatSize unknown format"},
        {[] { StrFormat(L"[x]"); }, L"StrFormatSize unknown format"},
        {[&] { StrFormat(L"ab[", one); }, L"StrFormatSize unknown format"},
        {[&] { StrFormat(L"[][][][][][]", one, one, one, one, one); },
         L"StrFormatSize used too many arguments"},
        {[] { StrFormat(L"a[]"); }, L"FormatArg::Size got undefined argument"},
        {[&] { StrFormatWrite(L"[x", five, buffer, 15); }, L"StrFormat unknown format"},
        {[&] { StrFormatWrite(L"[][][][][][]", five, buffer, 15); }, L"StrFormat used too many arguments"},
        {[&] { StrFormatWrite(L"[]", undefined, buffer, 15); }, L"FormatArg::StrArg got undefined argument"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, CheckFailedText(c.call));
}

TEST(StrFormat, WritesNoArgumentPastItsRoom)
{
    wchar_t buffer[8] = {};
    // The bracket < takes one unit and the word six, so 7 are needed. Room for 5 makes the
    // argument throw. Room for 7 is filled exactly, and the closing > is then left out without an
    // error: plain format characters are cut off, arguments are not.
    const FormatArg word[5] = {FormatArg::Text(L"abcdef", 6)};
    EXPECT_THROW(StrFormatWrite(L"<[]>", word, buffer, 5), IndexError);
    StrFormatWrite(L"<[]>", word, buffer, 7);
    EXPECT_STREQ(L"<abcdef", buffer);

    // The last parameter is the room left from position, not an index into the buffer: 4 units
    // starting at 2 are accepted although they end at 6. A refused write leaves position where it
    // was.
    int32_t position = 2;
    EXPECT_THROW(FormatArg::StrArg(FormatArg::Int(-100), buffer, position, 3), IndexError);
    EXPECT_EQ(2, position);
    FormatArg::StrArg(FormatArg::Int(-100), buffer, position, 4);
    EXPECT_EQ(6, position);
    EXPECT_EQ(std::wstring(L"-100"), std::wstring(buffer + 2, 4));
    // The longest 32-bit number: a sign and ten digits.
    EXPECT_EQ(11, FormatArg::Size(FormatArg::Int(INT32_MIN)));
    EXPECT_EQ(5, FormatArg::Size(FormatArg::Real(1.125)));
}

TEST(CaseMapping, MapsSingleCodePoints)
{
    // The character [ comes directly after Z and catches a letter range that is one too wide.
    // Surrogates, negative values and anything above 0x10FFFF are no characters and become 0xFFFD,
    // while 0x1F600 is valid but has no case and maps to itself.
    const struct {
        int32_t codePoint;
        uint32_t lower, upper;
    } cases[] = {
        {L'A', L'a', L'A'},       {L'z', L'z', L'Z'},          {L'[', L'[', L'['},
        {0x0104, 0x0105, 0x0104}, {0x0105, 0x0105, 0x0104},    {0x00C0, 0x00E0, 0x00C0},
        {0x0141, 0x0142, 0x0141}, {0x1F600, 0x1F600, 0x1F600}, {0xD800, 0xFFFD, 0xFFFD},
        {0xDFFF, 0xFFFD, 0xFFFD}, {-1, 0xFFFD, 0xFFFD},        {0x110000, 0xFFFD, 0xFFFD},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.lower, ToLowerChar(c.codePoint)) << std::hex << c.codePoint;
        EXPECT_EQ(c.upper, ToUpperChar(c.codePoint)) << std::hex << c.codePoint;
    }
}

TEST(CaseMapping, ComparesTextsByCodePoints)
{
    // Two different lone surrogates must stay unequal, although each alone maps to 0xFFFD;
    // comparing only the mapped values would call them the same. The pair [ and { differs by 0x20,
    // just as A and a do, so folding by that bit alone would wrongly match them.
    const struct {
        const wchar_t* a;
        const wchar_t* b;
        bool equal;
    } cases[] = {
        {L"--UPDATE", L"--update", true},
        {L"\x0104", L"\x0105", true},
        {L"Za\x017C\x00F3\x0142\x0107", L"ZA\x017B\x00D3\x0141\x0106", true},
        {L"a", L"aa", false},
        {L"\x0105", L"a", false},
        {L"\xD83D\xDE00", L"\xD83D\xDE00", true},
        {L"\xD83D\xDE00", L"\xD83D\xDE01", false},
        {L"\xD800", L"\xD801", false},
        {L"x\xDC00", L"X\xDC00", true},
        {L"[", L"{", false},
        {L"", L"", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.equal, TextEqualsIgnoreCase(c.a, int32_t(wcslen(c.a)), c.b, int32_t(wcslen(c.b))))
            << testing::PrintToString(std::wstring(c.a)) << " / "
            << testing::PrintToString(std::wstring(c.b));
    }
    // Only the first five units count; the differing sixth must not be looked at.
    EXPECT_TRUE(TextEqualsIgnoreCase(L"SETUPx", 5, L"setupy", 5));
}

TEST(CaseMapping, OrdersKeysIgnoringCase)
{
    // Without folding, a (0x61) would sort after A (0x41) and the result would be 1; with folding,
    // c against d decides. A length of -1 means the key runs to its terminator, and a key that is
    // the start of another sorts before it.
    EXPECT_EQ(-1, CompareKeys(L"abc", 3, L"ABD", 3));
    EXPECT_EQ(1, CompareKeys(L"b", 1, L"A", 1));
    EXPECT_EQ(0, CompareKeys(L"Program-Name", -1, L"program-name", -1));
    EXPECT_EQ(-1, CompareKeys(L"key", 3, L"key2", 4));
}

}  // namespace
