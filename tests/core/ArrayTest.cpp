#include "core/Array.h"
#include <gtest/gtest.h>
#include <string.h>
#include <functional>
#include <string>
#include <vector>
#include "core/Error.h"
#include "core/TestTexts.h"

namespace {

StrArray Letters(const wchar_t* letters)
{
    StrArray array;
    for (const wchar_t* p = letters; *p; p++)
        array.Append(p, 1);
    return array;
}

TEST(GrowCapacity, AppendingTextsGrowsByQuarters)
{
    const std::vector<int32_t> expected = {2, 6, 10, 14, 22, 30, 46, 62, 94, 126, 190, 254};
    std::vector<int32_t> seen;
    StrArray array;
    for (int i = 0; i < 254; i++) {
        array.Append(L"x");
        if (seen.empty() || seen.back() != array.Capacity())
            seen.push_back(array.Capacity());
    }
    EXPECT_EQ(expected, seen);
}

// The capacity uses up the rounded block after the overhead is taken off: 104 * 1 + 24 is 128, and
// 4 * 2 + 24 is 32. For 100000 single units Fine stops at 100328 + 24 = 100352, Quarter goes on to
// 131048 + 24 = 131072. Needing 0 still gives room for 2.
TEST(GrowCapacity, FollowsTheRuleForEachPlacement)
{
    const struct {
        int32_t needed, size, overhead;
        GrowthRule rule;
        int32_t capacity;
    } cases[] = {
        {1000, 1, 24, GrowthRule::Fine, 1000},
        {100000, 1, 24, GrowthRule::Fine, 100328},
        {100, 1, 24, GrowthRule::Quarter, 104},
        {1, 2, 24, GrowthRule::Fine, 4},
        {3, 12, 8, GrowthRule::Fine, 3},
        {1, 32, 8, GrowthRule::Fine, 1},
        {100000, 1, 24, GrowthRule::Quarter, 131048},
        {0, 4, 8, GrowthRule::Quarter, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.capacity, GrowCapacity(c.needed, c.size, c.overhead, c.rule))
            << c.needed << " x " << c.size;
    }
    // Four times this count does not fit in 32 bits; it has to raise an error instead of wrapping
    // round to a small capacity.
    EXPECT_THROW(GrowCapacity(0x7FFFFFF0, 4, 8, GrowthRule::Quarter), MemoryError);

    ByteArray bytes;
    // The result equals the Fine row for 100000, which shows the rule and overhead that a byte
    // array uses; Quarter would have given 131048.
    bytes.OpenGap(0, 100000);
    EXPECT_EQ(100328, bytes.Capacity());
}

TEST(StrArray, RejectsBadIndexes)
{
    StrArray null;
    StrArray three = Letters(L"abc");
    Str x = Str::FromText(L"x");
    const std::vector<std::function<void()>> calls = {
        [&] { null.At(0); },
        [&] { three.At(3); },
        [&] { three.At(-1); },
        [&] { three.Insert(4, &x, 1); },
        [&] { three.Insert(-1, &x, 1); },
        [&] { null.Remove(0); },
        [&] { three.Remove(2, 2); },
        [&] { three.Remove(-1); },
        [&] { three.Set(3, x); },
        [&] { three.Swap(0, 3); },
    };
    for (size_t i = 0; i < calls.size(); i++)
        EXPECT_THROW(calls[i](), IndexError) << "call " << i;
    EXPECT_EQ((std::vector<std::wstring>{L"a", L"b", L"c"}), TextsOf(three));
    EXPECT_EQ(1, x.RefCount());

    three.Insert(3, &x, 1);
    null.Insert(0, &x, 1);
    EXPECT_EQ(L"x", TextsOf(three).back());
    EXPECT_EQ(1, null.Count());
}

TEST(StrArray, CountsReferencesToItsTexts)
{
    Str text = Str::FromText(L"shared");
    {
        StrArray array;
        array.Append(text);
        array.Append(text);
        array.Append(L"other");
        EXPECT_EQ(3, text.RefCount());
        array.Remove(0);
        EXPECT_EQ(2, text.RefCount());
        EXPECT_EQ((std::vector<std::wstring>{L"shared", L"other"}), TextsOf(array));

        StrArray copy = array;
        EXPECT_EQ(2, array.RefCount());
        array.Release();
        EXPECT_EQ(2, text.RefCount());
        EXPECT_EQ(2, copy.Count());

        copy.Set(0, Str::FromText(L"new"));
        EXPECT_EQ(1, text.RefCount());
        copy.Set(1, text);
        EXPECT_EQ(2, text.RefCount());
        copy.Swap(0, 1);
        EXPECT_EQ((std::vector<std::wstring>{L"shared", L"new"}), TextsOf(copy));
        EXPECT_EQ(2, text.RefCount());
    }
    EXPECT_EQ(1, text.RefCount());
}

// The handle lets go of its block and old keeps it with both letters. The new list is not null,
// since it has a count of 1, yet it has no storage until something is added.
TEST(StrArray, CreateReplacesTheHandle)
{
    StrArray array = Letters(L"ab");
    StrArray old = array;
    array.Create();
    EXPECT_EQ(0, array.Count());
    EXPECT_EQ(0, array.Capacity());
    EXPECT_EQ(1, array.RefCount());
    EXPECT_EQ(nullptr, array.Data());
    EXPECT_EQ(2, old.Count());
    EXPECT_EQ(1, old.RefCount());
}

TEST(StrArray, InsertsItsOwnElements)
{
    const struct {
        const wchar_t* letters;
        int32_t at, from, n;
        std::vector<std::wstring> result;
    } cases[] = {
        // capacity 6 leaves room: elements at or after the insertion point move before they are read
        {L"abcd", 1, 2, 2, {L"a", L"c", L"d", L"b", L"c", L"d"}},
        {L"abcd", 2, 1, 2, {L"a", L"b", L"b", L"c", L"c", L"d"}},
        {L"abcd", 0, 0, 1, {L"a", L"a", L"b", L"c", L"d"}},
        {L"abcd", 4, 0, 2, {L"a", L"b", L"c", L"d", L"a", L"b"}},
        // capacity 6 is exceeded: the elements are read from the old block
        {L"abcd", 1, 1, 3, {L"a", L"b", L"c", L"d", L"b", L"c", L"d"}},
        {L"abcdef", 0, 4, 2, {L"e", L"f", L"a", L"b", L"c", L"d", L"e", L"f"}},
    };
    for (const auto& c : cases) {
        StrArray array = Letters(c.letters);
        Str first = array.At(c.from);
        int32_t before = first.RefCount();
        array.Insert(c.at, array.Data() + c.from, c.n);
        EXPECT_EQ(c.result, TextsOf(array)) << c.letters << " at " << c.at << " from " << c.from;
        EXPECT_EQ(before + 1, first.RefCount());
    }
}

TEST(StrArray, FindsIgnoringCase)
{
    StrArray array;
    array.Append(L"Readme.TXT");
    // Inserting zero elements is allowed with a null pointer and leaves the array unchanged.
    array.Insert(1, nullptr, 0);
    // A null text can be an element, and a search finds it with a null text as well as with an
    // empty one. The whole text has to match: "setup" does not find "SETUP.exe".
    Str none;
    array.Insert(1, &none, 1);
    array.Append(L"SETUP.exe");
    EXPECT_EQ(0, array.IndexOfIgnoreCase(Str::FromText(L"readme.txt")));
    EXPECT_EQ(2, array.IndexOfIgnoreCase(Str::FromText(L"setup.EXE")));
    EXPECT_EQ(1, array.IndexOfIgnoreCase(Str()));
    EXPECT_EQ(1, array.IndexOfIgnoreCase(Str::FromText(L"")));
    EXPECT_EQ(-1, array.IndexOfIgnoreCase(Str::FromText(L"setup")));
    EXPECT_EQ(-1, StrArray().IndexOfIgnoreCase(Str()));
}

std::string Bytes(const ByteArray& array)
{
    return std::string(reinterpret_cast<const char*>(array.Data()), size_t(array.Count()));
}

// Inserts into a null array; the terminating zero is not counted in.
ByteArray BytesOf(const char* text)
{
    ByteArray array;
    array.Insert(0, reinterpret_cast<const uint8_t*>(text), int32_t(strlen(text)));
    return array;
}

TEST(InlineArray, InsertsItsOwnValues)
{
    // In the first row c, d, e go in after a, giving a, cde, bcde. In the second the source abcd
    // lies on both sides of position 2, so its first half stays and its second half moves.
    const struct {
        int32_t at, from, n;
        const char* result;
    } cases[] = {
        {1, 2, 3, "acdebcde"},
        {2, 0, 4, "ababcdcde"},
        {5, 0, 5, "abcdeabcde"},
        {0, 4, 1, "eabcde"},
    };
    for (const auto& c : cases) {
        for (bool roomy : {false, true}) {
            ByteArray array = BytesOf("abcde");
            // Stretches the array to 25 elements and cuts it back to 5, so the insertion starts
            // with spare room. What the gap held does not matter, as it is cut off again.
            if (roomy) {
                array.OpenGap(5, 20);
                array.Resize(5);
            }
            array.Insert(c.at, array.Data() + c.from, c.n);
            EXPECT_EQ(c.result, Bytes(array)) << c.at << " " << c.from << (roomy ? " in place" : " grown");
        }
    }
}

TEST(InlineArray, OpensGapsAndResizes)
{
    CharArray chars;
    chars.Resize(0);
    EXPECT_EQ(0, chars.Count());
    wchar_t* gap = chars.OpenGap(0, 3);
    gap[0] = L'C';
    gap[1] = L':';
    gap[2] = L'\\';
    EXPECT_EQ(4, chars.Capacity());
    chars.Append(L'x');
    chars.Insert(3, L"ab", 2);
    EXPECT_EQ(std::wstring(L"C:\\abx"), std::wstring(chars.Data(), 6));
    EXPECT_EQ(4, chars.IndexOf(L'b'));
    EXPECT_EQ(-1, chars.IndexOf(L'z'));
    chars.Remove(1, 2);
    EXPECT_EQ(std::wstring(L"Cabx"), std::wstring(chars.Data(), 4));
    chars.Resize(2);
    EXPECT_EQ(std::wstring(L"Ca"), std::wstring(chars.Data(), 2));
    EXPECT_EQ(L'a', chars.At(1));

    ByteArray bytes;
    const std::vector<std::function<void()>> calls = {
        [&] { bytes.Remove(0); },           [&] { bytes.At(0); },        [&] { bytes.Resize(-1); },
        [&] { chars.OpenGap(3, 1); },       [&] { chars.Remove(1, 2); }, [&] { chars.At(2); },
        [&] { chars.Insert(-1, L"a", 1); },
    };
    for (size_t i = 0; i < calls.size(); i++)
        EXPECT_THROW(calls[i](), IndexError) << "call " << i;
}

TEST(InlineArray, GrowingLeavesOtherHoldersTheirBlock)
{
    ByteArray owner = BytesOf("abc");
    ByteArray reader = owner;
    // The block is shared with reader at this point. The owner has to move to a new one, taking
    // its three bytes along, and leave the old block intact.
    owner.OpenGap(3, 5000);
    EXPECT_EQ("abc", Bytes(reader));
    EXPECT_EQ(5003, owner.Count());
    EXPECT_EQ(0, memcmp(owner.Data(), "abc", 3));
    // Stores bare addresses, so a null pointer is an ordinary value that can be appended and
    // found.
    PtrArray pointers;
    pointers.Append(&owner);
    pointers.Append(nullptr);
    EXPECT_EQ(1, pointers.IndexOf(nullptr));
    EXPECT_EQ(&owner, pointers.At(0));
}

// A record with a counted text, so copying or removing it has to adjust the reference count.
struct Pair {
    int32_t number;
    Str name;
};

// Plain numbers only, which makes zeroed room easy to check.
struct Box {
    int32_t a, b, c;
};

TEST(RecordArray, HoldsRecordsWithTexts)
{
    Str name = Str::FromText(L"Tarnwell Dialog");
    {
        RecordArray<Pair> pairs;
        pairs.Append({1, name});
        // Appending a record of the array itself while the array has to grow.
        for (int i = 0; i < 5; i++)
            pairs.Append(pairs[0]);
        EXPECT_EQ(6, pairs.Count());
        EXPECT_EQ(7, name.RefCount());
        for (int i = 0; i < 6; i++) {
            EXPECT_EQ(1, pairs[i].number);
            EXPECT_TRUE(pairs[i].name.Equals(L"Tarnwell Dialog"));
        }
        pairs.Remove(1, 4);
        EXPECT_EQ(2, pairs.Count());
        EXPECT_EQ(3, name.RefCount());
        EXPECT_THROW(pairs[2], IndexError);
        EXPECT_THROW(pairs.Remove(1, 2), IndexError);
    }
    EXPECT_EQ(1, name.RefCount());
}

TEST(RecordArray, OpensZeroedGaps)
{
    RecordArray<Box> boxes;
    EXPECT_THROW(boxes.Remove(0), IndexError);
    boxes.Append({1, 2, 3});
    boxes.Append({7, 8, 9});
    Box* gap = boxes.OpenGap(1, 2);
    // None of the values used here is negative, so the sum is zero only if each field is.
    EXPECT_EQ(0, gap[0].a + gap[0].b + gap[0].c + gap[1].a + gap[1].b + gap[1].c);
    gap[0].a = 4;
    EXPECT_EQ(4, boxes.Count());
    EXPECT_EQ(4, boxes[1].a);
    EXPECT_EQ(7, boxes[3].a);
    boxes.Remove(1);
    // Reopened room is zeroed again, also where a removed record lay.
    gap = boxes.OpenGap(3, 1);
    // This place held {7, 8, 9} until Remove(1) moved that record down to index 2, so a zero here
    // shows that the leftover was cleared.
    EXPECT_EQ(0, gap->a);
    // With 4 records a gap may open at 4 at the latest.
    EXPECT_THROW(boxes.OpenGap(5, 1), IndexError);
    boxes.Release();
    EXPECT_EQ(0, boxes.Count());
}

}  // namespace
