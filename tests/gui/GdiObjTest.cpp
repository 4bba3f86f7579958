#include "gui/GdiObj.h"
#include <gtest/gtest.h>
#include "gui/ImportHook.h"

namespace {

// A negative height asks for the character height without the internal leading, so -30 gives a
// larger font than -12.
GdiObj MakeTestFont(int32_t height)
{
    LOGFONTW font = {};
    font.lfHeight = height;
    wcscpy(font.lfFaceName, L"Tahoma");
    GdiObj made;
    MakeFont(made, &font);
    return made;
}

DCRef MemoryDC()
{
    DCRef dc;
    OpenMemoryDC(DCRef(), dc);
    return dc;
}

bool IsDeleted(HGDIOBJ handle)
{
    return GetObjectType(handle) == 0;
}

int gSelectObjectCalls;
HGDIOBJ(WINAPI* gRealSelectObject)(HDC, HGDIOBJ);

// A plain function, because its address replaces the imported one; it reaches its counter and the
// real function through globals.
HGDIOBJ WINAPI CountingSelectObject(HDC dc, HGDIOBJ object)
{
    gSelectObjectCalls++;
    return gRealSelectObject(dc, object);
}

int gEndPaintCalls;
BOOL(WINAPI* gRealEndPaint)(HWND, const PAINTSTRUCT*);

// Forwards to the real EndPaint, so the paint truly ends and the window's update region is
// cleared.
BOOL WINAPI CountingEndPaint(HWND window, const PAINTSTRUCT* paint)
{
    gEndPaintCalls++;
    return gRealEndPaint(window, paint);
}

}  // namespace

TEST(GdiObj, CopiesShareOneHandleThatTheLastHolderDeletes)
{
    GdiObj first;
    MakeSolidBrush(first, RGB(1, 2, 3));
    HGDIOBJ handle = first.Handle();
    ASSERT_EQ(GetObjectType(handle), static_cast<DWORD>(OBJ_BRUSH));
    {
        GdiObj second = first;
        GdiObj third;
        third = second;
        EXPECT_EQ(first.RefCount(), 3);
        // Two holders remain, so the brush survives until the end of the block destroys them both.
        first.Release();
        EXPECT_FALSE(IsDeleted(handle));
    }
    EXPECT_TRUE(IsDeleted(handle));
}

TEST(GdiObj, AssigningReleasesTheOldObjectAfterTakingTheNew)
{
    GdiObj a;
    MakeSolidBrush(a, RGB(5, 5, 5));
    GdiObj b;
    MakeSolidBrush(b, RGB(0, 0, 0));
    HGDIOBJ old = a.Handle();
    a = b;
    EXPECT_TRUE(IsDeleted(old));
    // Assigning an object to itself must neither free the handle nor change the count, which stays
    // at 2 for a and b.
    a = a;
    EXPECT_FALSE(IsDeleted(b.Handle()));
    EXPECT_EQ(b.RefCount(), 2);
}

TEST(GdiObj, CompatibleBitmapNeedsAnOpenDC)
{
    GdiObj bitmap;
    MakeSolidBrush(bitmap, RGB(9, 9, 9));
    // The failed call must leave the brush already held in place, so its handle is noted first.
    HGDIOBJ before = bitmap.Handle();
    try {
        MakeCompatibleBitmap(bitmap, DCRef(), 4, 4);
        FAIL() << "a bitmap from no DC";
    } catch (const InternalError& error) {
        EXPECT_EQ(error.Code(), -3);
    }
    EXPECT_EQ(bitmap.Handle(), before);
}

TEST(DC, SelectedFontOutlivesItsLastOutsideHolderUntilRestored)
{
    DCRef dc = MemoryDC();
    HGDIOBJ original = GetCurrentObject(dc.Hdc(), OBJ_FONT);
    GdiObj font = MakeTestFont(-20);
    HGDIOBJ handle = font.Handle();
    SelectFont(font, dc);
    // The DC still holds the font, so releasing the last outside holder must not delete it.
    // RestoreFont puts the original back and drops that hold.
    font.Release();
    EXPECT_FALSE(IsDeleted(handle));
    EXPECT_EQ(GetCurrentObject(dc.Hdc(), OBJ_FONT), handle);

    RestoreFont(dc);
    EXPECT_TRUE(IsDeleted(handle));
    EXPECT_EQ(GetCurrentObject(dc.Hdc(), OBJ_FONT), original);
}

TEST(DC, ClosingTheLastReferencePutsBackAndDeletesEverySelection)
{
    DCRef dc = MemoryDC();
    GdiObj font = MakeTestFont(-15);
    GdiObj bitmap;
    MakeCompatibleBitmap(bitmap, dc, 8, 8);
    HGDIOBJ handles[] = {font.Handle(), bitmap.Handle()};
    SelectFont(font, dc);
    SelectBitmap(bitmap, dc);
    SelectBlackBrush(dc);
    SelectNullPen(dc);
    HGDIOBJ brush = GetCurrentObject(dc.Hdc(), OBJ_BRUSH);
    // A null pen is the system's stock pen, which is never deleted: only its selection is checked.
    EXPECT_EQ(GetCurrentObject(dc.Hdc(), OBJ_PEN), GetStockObject(NULL_PEN));
    font.Release();
    bitmap.Release();

    DCRef copy = dc;
    dc.Release();
    EXPECT_FALSE(IsDeleted(brush));
    EXPECT_TRUE(copy.IsOpen());
    copy.Release();
    for (HGDIOBJ handle : handles)
        EXPECT_TRUE(IsDeleted(handle));
    EXPECT_TRUE(IsDeleted(brush));
}

TEST(DC, SameFontIsSelectedOnceAndAnotherPutsTheOriginalBackFirst)
{
    DCRef dc = MemoryDC();
    HGDIOBJ original = GetCurrentObject(dc.Hdc(), OBJ_FONT);
    GdiObj first = MakeTestFont(-12);
    GdiObj second = MakeTestFont(-30);
    HGDIOBJ firstHandle = first.Handle();

    // Set before the hook goes in, so a call arriving before the next assignment still has a
    // function to forward to.
    gRealSelectObject = &SelectObject;
    gSelectObjectCalls = 0;
    {
        ImportHook hook("gdi32.dll", "SelectObject", reinterpret_cast<void*>(&CountingSelectObject));
        ASSERT_TRUE(hook.IsInstalled());
        gRealSelectObject = hook.Original<decltype(gRealSelectObject)>();
        SelectFont(first, dc);
        SelectFont(first, dc);
        // The second selection of the same font must not reach the system again.
        EXPECT_EQ(gSelectObjectCalls, 1);
    }
    first.Release();
    SelectFont(second, dc);
    EXPECT_TRUE(IsDeleted(firstHandle));
    // The saved font must still be the DC's own. Had the first test font been saved in its place,
    // restoring would select a deleted object.
    EXPECT_EQ(dc->oldFont, original);
    RestoreFont(dc);
    EXPECT_EQ(GetCurrentObject(dc.Hdc(), OBJ_FONT), original);
}

TEST(DC, PaintDCReleasedEarlyEndsThePaintOnce)
{
    HWND window =
        CreateWindowExW(0, L"STATIC", nullptr, WS_POPUP, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    InvalidateRect(window, nullptr, FALSE);
    gEndPaintCalls = 0;
    {
        ImportHook hook("user32.dll", "EndPaint", reinterpret_cast<void*>(&CountingEndPaint));
        ASSERT_TRUE(hook.IsInstalled());
        gRealEndPaint = hook.Original<decltype(gRealEndPaint)>();
        DCRef dc;
        OpenPaintDC(window, dc);
        DCRef copy = dc;
        dc.Release();
        EXPECT_EQ(gEndPaintCalls, 0);
        copy.Release();
        EXPECT_EQ(gEndPaintCalls, 1);
        // The reference is already empty, so this release must not end the paint again.
        copy.Release();
        EXPECT_EQ(gEndPaintCalls, 1);
    }
    // No update region is left, which shows that the real EndPaint ran.
    EXPECT_FALSE(GetUpdateRect(window, nullptr, FALSE));
    DestroyWindow(window);
}

TEST(DC, FailedOpenLeavesTheReferenceNull)
{
    // The reference starts with an open DC, so the null at the end shows that a failed open also
    // gives up the old one.
    DCRef dc = MemoryDC();
    // A window that no longer exists cannot be painted.
    HWND window =
        CreateWindowExW(0, L"STATIC", nullptr, WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
    DestroyWindow(window);
    EXPECT_THROW(OpenPaintDC(window, dc), WinError);
    EXPECT_EQ(dc.Get(), nullptr);
}

struct LinesCase {
    const wchar_t* text;
    int32_t lines;
    const wchar_t* widest;
};

TEST(Measure, LinesEndAtCrLfOrCrLfAndATrailingEndAddsNoLine)
{
    // A CR followed by LF is one line end, but LF followed by CR is two, so "a\n\r" holds "a" and
    // an empty line. A line end at the very end starts no further line, and empty text has no
    // lines at all.
    const LinesCase cases[] = {
        {L"a\r\nb", 2, L"a"},      {L"a\n\nb", 3, L"a"},
        {L"a\n", 1, L"a"},         {L"a\n\r", 2, L"a"},
        {L"ab\rabcd", 2, L"abcd"}, {L"", 0, L""},
        {L"\r\n\r\n", 2, L""},     {L"Wide line\nx", 2, L"Wide line"},
    };
    DCRef dc = MemoryDC();
    // The font is a temporary; it lives on because the DC holds it while it is selected.
    SelectFont(MakeTestFont(-16), dc);
    int32_t height = LineHeight(dc);
    ASSERT_GT(height, 0);
    for (const LinesCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "text index " << (&c - cases));
        SIZE widest = {0, 0};
        GetTextExtentPoint32W(dc.Hdc(), c.widest, static_cast<int>(wcslen(c.widest)), &widest);
        SIZE extent = MeasureLines(c.text, static_cast<int32_t>(wcslen(c.text)), dc);
        EXPECT_EQ(extent.cy, c.lines * height);
        EXPECT_EQ(extent.cx, c.lines ? widest.cx : 0);
    }
}

TEST(Measure, WithoutADCTheEstimatesAreUsed)
{
    SIZE lines = MeasureLines(L"abc\nde", 6, DCRef());
    // The estimates are 10 per character and 20 per line: "abc" is the wider line with 30, and two
    // lines make 40.
    EXPECT_EQ(lines.cx, 30);
    EXPECT_EQ(lines.cy, 40);
    SIZE single = MeasureSingleLine(L"abcd", 4, DCRef());
    EXPECT_EQ(single.cx, 40);
    EXPECT_EQ(single.cy, 20);
    EXPECT_EQ(LineHeight(DCRef()), 20);
}

TEST(Measure, LineHeightIsCachedUntilTheFontChanges)
{
    DCRef dc = MemoryDC();
    SelectFont(MakeTestFont(-10), dc);
    int32_t small = LineHeight(dc);
    EXPECT_EQ(dc->lineHeight, small);
    SelectFont(MakeTestFont(-40), dc);
    // A height still cached from the small font would come out equal here.
    EXPECT_GT(LineHeight(dc), small);
}

TEST(Measure, PrefixedLineGivesNoRoomToTheMnemonicMark)
{
    DCRef dc = MemoryDC();
    SelectFont(MakeTestFont(-16), dc);
    // Eight characters go in, but the mark only underlines the I, so the width must match the
    // seven letters of the plain word.
    SIZE prefixed = MeasurePrefixedLine(L"&Install", 8, dc);
    SIZE plain = MeasureSingleLine(L"Install", 7, dc);
    SIZE literal = MeasureSingleLine(L"&Install", 8, dc);
    EXPECT_EQ(prefixed.cx, plain.cx);
    EXPECT_GT(literal.cx, plain.cx);
}

TEST(Measure, WrappedTextBreaksOnlyAtItsOwnLineBreaks)
{
    DCRef dc = MemoryDC();
    SelectFont(MakeTestFont(-16), dc);
    SIZE one = MeasureWrapped(Str::FromText(L"one long line of words"), dc);
    SIZE two = MeasureWrapped(Str::FromText(L"one long\nline of words"), dc);
    // The same words with a line break in the middle must come out twice as high and narrower;
    // without a break the text stays on one line.
    EXPECT_EQ(two.cy, 2 * one.cy);
    EXPECT_LT(two.cx, one.cx);
}

TEST(Colour, BlendTruncatesEachShareOnItsOwn)
{
    struct BlendCase {
        COLORREF a;
        COLORREF b;
        int32_t percent;
        COLORREF expected;
    };
    const BlendCase cases[] = {
        {RGB(255, 0, 0), RGB(0, 0, 255), 50, RGB(127, 0, 127)},
        {RGB(10, 20, 30), RGB(200, 100, 0), 0, RGB(10, 20, 30)},
        {RGB(10, 20, 30), RGB(200, 100, 0), 100, RGB(200, 100, 0)},
        {RGB(1, 1, 1), RGB(1, 1, 1), 50, RGB(0, 0, 0)},
        {RGB(255, 255, 255), RGB(0, 0, 0), 25, RGB(191, 191, 191)},
    };
    for (const BlendCase& c : cases)
        EXPECT_EQ(BlendColor(c.a | 0xFF000000u, c.b, c.percent), c.expected);
}

TEST(Colour, GradientRunsFromTheFirstColourToTheSecond)
{
    DCRef screen;
    OpenWindowDC(nullptr, screen);
    DCRef dc;
    OpenMemoryDC(screen, dc);
    GdiObj bitmap;
    // Made from the screen, because a new memory DC starts with a monochrome bitmap and would
    // yield one without colours.
    MakeCompatibleBitmap(bitmap, screen, 64, 64);
    SelectBitmap(bitmap, dc);
    FillGradient(dc, Rect{0, 0, 64, 64}, RGB(255, 0, 0), RGB(0, 0, 255), kGradientHorizontal);
    EXPECT_EQ(GetPixel(dc.Hdc(), 0, 32), RGB(255, 0, 0));
    // The last column only comes close to the second colour, so a lower bound is checked instead
    // of 255.
    EXPECT_GT(GetBValue(GetPixel(dc.Hdc(), 63, 0)), 240);
    EXPECT_EQ(GetPixel(dc.Hdc(), 0, 0), GetPixel(dc.Hdc(), 0, 63));

    FillGradient(dc, Rect{0, 0, 64, 64}, RGB(0, 255, 0), RGB(0, 0, 0), kGradientVertical);
    EXPECT_EQ(GetPixel(dc.Hdc(), 0, 0), GetPixel(dc.Hdc(), 63, 0));
    EXPECT_GT(GetGValue(GetPixel(dc.Hdc(), 0, 0)), GetGValue(GetPixel(dc.Hdc(), 0, 63)));
    // An open DC is not required: with an empty reference the call simply has to return.
    FillGradient(DCRef(), Rect{0, 0, 4, 4}, 0, 0, 0);
}
