/*
 * Tests an index from names to int32_t values that ignores case, and a builder that joins pieces
 * of text, each against results worked out another way. Names go in through Add as Str and are
 * looked up by pointer and length, with -1 for a name that is not there. A StrArray holding the
 * same names must agree on which are found, and 20000 names show that growth loses none. The
 * builder is fed beside a std::wstring that gathers the same text.
 */
#include "core/NameIndex.h"
#include <gtest/gtest.h>
#include <string>
#include "core/TextBuilder.h"
#include "core/TestTexts.h"

namespace {

int32_t Find(const NameIndex& index, const std::wstring& text)
{
    return index.Find(text.c_str(), int32_t(text.size()));
}

}  // namespace

// The index compares as StrArray::IndexOfIgnoreCase does: ASCII and other letters folded, lengths
// in units equal, a surrogate pair one character; the first value stored under a name stays.
TEST(NameIndex, FindsNamesAsTheListComparisonDoes)
{
    NameIndex index;
    EXPECT_EQ(Find(index, L"anything"), -1);
    EXPECT_TRUE(index.Add(StrOf(L"Bin\\App.EXE"), 10));
    EXPECT_TRUE(index.Add(StrOf(L"\u0104\u0141\u00D3.txt"), 11));
    EXPECT_TRUE(index.Add(StrOf(L"\U0001F600.txt"), 12));
    EXPECT_TRUE(index.Add(StrOf(L""), 13));
    // Both names are there already in another case. Add refuses them, and the finds below must
    // still give 10 and 11, not 20 and 21.
    EXPECT_FALSE(index.Add(StrOf(L"bin\\app.exe"), 20));
    EXPECT_FALSE(index.Add(StrOf(L"\u0105\u0142\u00F3.TXT"), 21));
    struct Case {
        const wchar_t* text;
        int32_t value;
    };
    const Case cases[] = {
        {L"BIN\\APP.EXE", 10},      {L"bin\\app.exe", 10},   {L"bin/app.exe", -1},
        {L"bin\\app.ex", -1},       {L"bin\\app.exe ", -1},  {L"\u0105\u0142\u00F3.txt", 11},
        {L"\u0105\u0142o.txt", -1}, {L"\U0001F600.TXT", 12}, {L"", 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        EXPECT_EQ(Find(index, c.text), c.value);
        Str probe = StrOf(c.text);
        StrArray list;
        list.Create();
        for (const wchar_t* stored : {L"Bin\\App.EXE", L"\u0104\u0141\u00D3.txt", L"\U0001F600.txt", L""})
            list.Append(stored);
        // Only presence can be compared, since the list gives positions and the index gives stored
        // values.
        EXPECT_EQ(list.IndexOfIgnoreCase(probe) >= 0, c.value >= 0);
    }
    EXPECT_EQ(index.Count(), 4);
}

TEST(NameIndex, KeepsEveryNameAsItGrows)
{
    NameIndex index;
    for (int32_t i = 0; i < 20000; i++)
        ASSERT_TRUE(index.Add(StrOf(L"dir\\file" + std::to_wstring(i)), i));
    // Every third name is offered again in capitals. If a refused Add replaced the value, the loop
    // below would find -5.
    for (int32_t i = 0; i < 20000; i += 3)
        ASSERT_FALSE(index.Add(StrOf(L"DIR\\FILE" + std::to_wstring(i)), -5));
    for (int32_t i = 0; i < 20000; i++)
        ASSERT_EQ(Find(index, L"Dir\\File" + std::to_wstring(i)), i);
    EXPECT_EQ(Find(index, L"dir\\file20000"), -1);
    EXPECT_EQ(index.Count(), 20000);
}

TEST(TextBuilder, GivesThePiecesInOrder)
{
    TextBuilder builder;
    EXPECT_EQ(builder.ToStr().Length(), 0);
    std::wstring expected;
    for (int i = 0; i < 5000; i++) {
        std::wstring piece = L"|name" + std::to_wstring(i);
        builder.Append(piece.c_str());
        expected += piece;
    }
    builder.Append(StrOf(L"\u0105"));
    // A length of 0 and a null pointer both add nothing, so expected gains only the one letter.
    builder.Append(L"xyz", 0);
    builder.Append(nullptr);
    expected += L"\u0105";
    Str text = builder.ToStr();
    EXPECT_EQ(TextOf(text), expected);
    EXPECT_EQ(builder.Length(), int32_t(expected.size()));
}
