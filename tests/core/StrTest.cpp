/*
 * Tests Str, a string whose copies share one counted block: how blocks are sized, shared, moved
 * and let go, and how texts are built, joined, compared and decoded from UTF-8. A Str without a
 * block reads as empty but differs from one with a block of length zero, and IsNull tells the two
 * apart. The counts checked along the way show when a step shares a block and when it must make a
 * new one.
 */
#include "core/Str.h"
#include <gtest/gtest.h>
#include <malloc.h>
#include <string>
#include <vector>
#include "core/Error.h"
#include "core/TestTexts.h"

namespace {

TEST(Str, NullAndZeroLengthBothReadAsEmpty)
{
    Str none;
    Str zero = Str::FromText(nullptr);
    EXPECT_TRUE(none.IsNull());
    EXPECT_FALSE(zero.IsNull());
    for (const Str* s : {&none, &zero}) {
        EXPECT_STREQ(L"", s->Text());
        EXPECT_TRUE(s->IsEmpty());
    }
    EXPECT_EQ(0, Str::FromText(L"").Length());
    EXPECT_FALSE(Str::FromText(L"").IsNull());
}

TEST(Str, BlockHasExactSizeAndTerminator)
{
    for (int32_t length : {0, 1, 7, 300}) {
        Str s = Str::Allocate(length);
        // _msize gives the size asked of the C runtime's heap, so the block has to come from
        // there. The size is 12 bytes beyond the characters: 12 for length 0, 14 for 1 and 612 for
        // 300.
        EXPECT_EQ(size_t(2 * length + 12), _msize(const_cast<Str::Block*>(s.RawBlock())));
        EXPECT_EQ(length, s.Length());
        EXPECT_EQ(0, s.Text()[length]);
        EXPECT_EQ(1, s.RefCount());
    }
    // Two bytes a character and the 12 beyond them make 4294967276 bytes, more than a signed
    // 32-bit size holds. The call must throw and not return a block of a wrapped size.
    EXPECT_THROW(Str::Allocate(0x7FFFFFF0), MemoryError);
}

TEST(Str, CopiesShareOneCountedBlock)
{
    Str a = Str::FromText(L"abc");
    {
        Str b = a;
        Str c;
        c = b;
        EXPECT_EQ(a.RawBlock(), c.RawBlock());
        EXPECT_EQ(3, a.RefCount());
        // Assigning a string to itself must neither lose nor add an owner: a, b and c still make
        // 3.
        c.Assign(c);
        EXPECT_EQ(3, a.RefCount());
    }
    EXPECT_EQ(1, a.RefCount());
    Str moved = static_cast<Str&&>(a);
    // A move hands the block over without counting a new owner, so the source is left null and the
    // count stays 1.
    EXPECT_TRUE(a.IsNull());
    EXPECT_EQ(1, moved.RefCount());
    moved.Release();
    EXPECT_TRUE(moved.IsNull());
}

TEST(Str, StaticBlockIsNeverCountedOrFreed)
{
    // The fields stand in the order that a Str block has them, length, count, characters, because
    // the cast below reads them so. The count of -1 marks a block that is never counted or freed.
    // Were it treated as an ordinary one, a release could hand static memory to the heap.
    static struct {
        int32_t length = 2;
        int32_t refcount = -1;
        wchar_t chars[3] = {L'h', L'i', 0};
    } fixed;
    auto* raw = reinterpret_cast<Str::Block*>(&fixed);
    {
        Str s = Str::FromStaticBlock(raw);
        Str copy = s;
        Str assigned;
        assigned.Assign(s);
        EXPECT_EQ(-1, copy.RefCount());
        EXPECT_TRUE(assigned.Equals(L"hi"));
        copy.Release();
        EXPECT_TRUE(copy.IsNull());
    }
    EXPECT_EQ(-1, fixed.refcount);
    EXPECT_EQ(2, fixed.length);
    EXPECT_STREQ(L"hi", fixed.chars);
}

TEST(Str, BuildsFromItsOwnCharacters)
{
    Str s = Str::FromText(L"ab");
    Str shared = s;
    // The source is the target's own block, which shared holds as well. The result needs a block
    // of its own, or shared would change from "ab" to "abab" too.
    s.Append(s);
    EXPECT_EQ(L"abab", TextOf(s));
    EXPECT_EQ(L"ab", TextOf(shared));
    // The pointer leads into the block that Append replaces, so the characters must be copied
    // before that block is let go. From "abab", two units at offset 1 are "ba", which gives
    // "ababba".
    s.Append(s.Text() + 1, 2);
    EXPECT_EQ(L"ababba", TextOf(s));
    EXPECT_EQ(1, s.RefCount());
    EXPECT_EQ(1, shared.RefCount());
}

TEST(Str, ConcatenatesAndCopiesParts)
{
    EXPECT_EQ(L"abcd", TextOf(Str::FromText(L"abcdef", 4)));
    // A length of -1 takes the piece up to its terminator.
    EXPECT_EQ(L"xyz", TextOf(Str::Concat(L"x", 1, L"yz", -1)));
    EXPECT_EQ(L"1-2", TextOf(Str::Concat(L"1", 1, L"-", 1, L"2", 1)));
    EXPECT_EQ(L"ab", TextOf(Str::Concat(Str(), Str::FromText(L"ab"))));
}

TEST(Str, JoinTakesAtMostSixteenPieces)
{
    // Join takes no count: a null pointer ends the list, so it is pushed after the sixteen pieces.
    std::vector<const wchar_t*> pieces(16, L"ab");
    pieces.push_back(nullptr);
    std::wstring expected;
    for (int i = 0; i < 16; i++)
        expected += L"ab";
    EXPECT_EQ(expected, TextOf(Str::Join(pieces.data())));

    // An empty piece counts toward the limit as well: "" and the sixteen "ab" make 17, though the
    // text would be no longer.
    pieces.insert(pieces.begin(), L"");
    try {
        Str::Join(pieces.data());
        ADD_FAILURE() << "17 pieces joined";
    } catch (const IndexError& e) {
        EXPECT_EQ(-2, e.Code());
    }

    const wchar_t* none[] = {nullptr};
    Str empty = Str::Join(none);
    EXPECT_FALSE(empty.IsNull());
    EXPECT_EQ(0, empty.Length());
}

TEST(Str, ComparesExactlyAndIgnoringCase)
{
    Str word = Str::FromText(L"Update");
    EXPECT_TRUE(word.Equals(L"Update"));
    EXPECT_FALSE(word.Equals(L"update"));
    EXPECT_FALSE(word.Equals(L"Updat"));
    EXPECT_TRUE(word.EqualsIgnoreCase(L"uPDATE"));
    // The length bounds the other text: the first 6 units of "UPDATES" are "UPDATE", which
    // matches. Without it the whole text is compared, and the lengths 6 and 7 differ.
    EXPECT_TRUE(word.EqualsIgnoreCase(L"UPDATES", 6));
    EXPECT_FALSE(word.EqualsIgnoreCase(L"Updates"));
    EXPECT_TRUE(Str().Equals(L""));
    EXPECT_TRUE(Str().EqualsIgnoreCase(nullptr));
}

TEST(Str, FromIntWritesDecimal)
{
    // INT32_MIN is here because its positive counterpart does not fit in int32_t: negating it
    // before taking the digits would overflow.
    const struct {
        int32_t value;
        const wchar_t* text;
    } cases[] = {
        {0, L"0"}, {7, L"7"}, {-42, L"-42"}, {2147483647, L"2147483647"}, {INT32_MIN, L"-2147483648"}};
    for (const auto& c : cases)
        EXPECT_EQ(c.text, TextOf(Str::FromInt(c.value))) << c.value;
}

TEST(Str, DecodesUtf8)
{
    // The longest beginning of a valid sequence gives one "?", and decoding goes on at the byte
    // that broke it. E2 82 before C3 is such a beginning, so it gives a single "?". In E0 80 AF
    // the second byte is already out of the range that E0 allows, so each of the three bytes gives
    // its own. Only a whole byte-order mark at the very start is dropped; later it stays as
    // U+FEFF.
    const struct {
        std::vector<uint8_t> bytes;
        std::wstring units;
    } cases[] = {
        {{0xEF, 0xBB, 0xBF, 0x41}, L"A"},
        {{0xEF, 0xBB, 0xBF}, L""},
        {{0xEF, 0xBB}, L"?"},  // a cut-off character, not a byte-order mark
        {{0x41, 0xEF, 0xBB, 0xBF}, L"A\xFEFF"},
        {{0xC3, 0xB3}, L"\x00F3"},
        {{0xE2, 0x82, 0xAC}, L"\x20AC"},
        {{0xF0, 0x9F, 0x98, 0x80}, L"\xD83D\xDE00"},
        {{0xF4, 0x8F, 0xBF, 0xBF}, L"\xDBFF\xDFFF"},
        {{0xC3, 0x41}, L"?A"},
        {{0xE2, 0x82, 0xC3, 0xB3}, L"?\x00F3"},
        {{0x80}, L"?"},
        {{0xBF, 0x41}, L"?A"},
        {{0xF8, 0xFF, 0x41}, L"??A"},
        {{0xC3}, L"?"},
        {{0x41, 0xE2, 0x82}, L"A?"},
        {{0xF0, 0x9F, 0x98}, L"?"},
        {{0xC2, 0x80}, L"\x0080"},  // the smallest value of each length
        {{0xE0, 0xA0, 0x80}, L"\x0800"},
        {{0xF0, 0x90, 0x80, 0x80}, L"\xD800\xDC00"},
        {{0xED, 0x9F, 0xBF}, L"\xD7FF"},  // just below the surrogates
        {{0xEE, 0x80, 0x80}, L"\xE000"},  // just above them
        {{0xEF, 0xBF, 0xBF}, L"\xFFFF"},
        {{0xC0, 0xAF}, L"??"},  // an overlong "/" is no separator
        {{0xC0, 0x80}, L"??"},  // nor is an overlong NUL a terminator
        {{0xC1, 0xBF, 0x41}, L"??A"},
        {{0xE0, 0x80, 0xAF}, L"???"},  // overlong in three bytes
        {{0xE0, 0x9F, 0xBF}, L"???"},
        {{0xF0, 0x80, 0x80, 0xAF}, L"????"},  // and in four
        {{0xF0, 0x8F, 0xBF, 0xBF}, L"????"},
        {{0xED, 0xA0, 0x80}, L"???"},  // an encoded surrogate
        {{0xED, 0xBF, 0xBF}, L"???"},
        {{0xED, 0xA0, 0x80, 0xED, 0xB0, 0x80}, L"??????"},  // a pair encoded as two surrogates
        {{0xF4, 0x90, 0x80, 0x80}, L"????"},                // U+110000, which would wrap into the planes
        {{0xF7, 0xBF, 0xBF, 0xBF}, L"????"},
        {{0xF5, 0x41}, L"?A"},  // bytes that begin no valid sequence
        {{0xFE, 0xFF}, L"??"},
        {{0xE0, 0x41}, L"?A"},  // a byte out of range is decoded afresh
        {{0xF4, 0x8F, 0x2F}, L"?/"},
        {{}, L""},
    };
    for (const auto& c : cases) {
        // The last row has no bytes, and data() of an empty vector may be null. The result must
        // still have a block, not be a null Str.
        Str s = Str::FromUtf8(c.bytes.data(), int32_t(c.bytes.size()));
        EXPECT_EQ(c.units, TextOf(s)) << testing::PrintToString(c.bytes);
        EXPECT_FALSE(s.IsNull());
        EXPECT_EQ(0, s.Text()[s.Length()]);
    }
}

}  // namespace
