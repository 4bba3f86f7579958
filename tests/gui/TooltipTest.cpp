#include "gui/Control.h"
#include "gui/Tooltip.h"
#include <gtest/gtest.h>
#include "gui/GuiTestSupport.h"

namespace {

void ShowAt(Tooltip& tooltip, const wchar_t* text, Point cursor)
{
    tooltip.text = Str::FromText(text);
    tooltip.lastCursor = cursor;
    tooltip.ShowTooltip();
}

void Queue(HWND window, UINT message, WPARAM wParam, LPARAM lParam, Form& loop)
{
    PostMessageW(window, message, wParam, lParam);
    loop.DrainMessages();
}

}  // namespace

TEST(Tooltip, OpensTowardsTheMiddleOfTheWorkArea)
{
    const Rect work = {0, 0, 1000, 800};
    const struct {
        Point cursor;
        SIZE text;
        int32_t lineFeeds;
        Rect bounds;
        Rect clamped;
        bool pointerLeft;
        bool pointerTop;
    } cases[] = {
        // Upper left: right of and below the cursor, w + 36 wide and h + 3n + 14 high.
        {{100, 100}, {60, 16}, 0, {108, 108, 204, 138}, {108, 108, 204, 138}, true, true},
        // Lower right: left of and above the cursor; two lines add 3 pixels.
        {{900, 700}, {60, 32}, 1, {796, 643, 892, 692}, {796, 643, 892, 692}, false, false},
        // The middle itself counts as the right and the lower half.
        {{500, 400}, {10, 10}, 0, {446, 368, 492, 392}, {446, 368, 492, 392}, false, false},
        // Too wide to fit left of the cursor: shifted back in, the left edge wins.
        {{520, 100}, {600, 16}, 0, {-124, 108, 512, 138}, {0, 108, 636, 138}, false, true},
        // Taller than the area: the top edge wins, the bottom is cut.
        {{50, 10}, {60, 900}, 0, {58, 18, 154, 932}, {58, 0, 154, 800}, true, true},
    };
    for (const auto& c : cases) {
        TooltipPlacement placement = PlaceTooltip(c.cursor, c.text, c.lineFeeds, work, 96);
        Rect r = placement.bounds;
        EXPECT_EQ(r.left, c.bounds.left);
        EXPECT_EQ(r.top, c.bounds.top);
        EXPECT_EQ(r.right, c.bounds.right);
        EXPECT_EQ(r.bottom, c.bounds.bottom);
        EXPECT_EQ(placement.pointerLeft, c.pointerLeft);
        EXPECT_EQ(placement.pointerTop, c.pointerTop);
        ClampRectInto(r, work);
        EXPECT_EQ(r.left, c.clamped.left);
        EXPECT_EQ(r.top, c.clamped.top);
        EXPECT_EQ(r.right, c.clamped.right);
        EXPECT_EQ(r.bottom, c.clamped.bottom);
    }
}

// At 192 dpi the gap to the cursor, the room for the strip and the padding are twice as large.
TEST(Tooltip, PlacementScalesWithTheDpi)
{
    const Rect work = {0, 0, 2000, 1600};
    TooltipPlacement at96 = PlaceTooltip(Point{100, 100}, SIZE{120, 32}, 1, work, 96);
    TooltipPlacement at192 = PlaceTooltip(Point{100, 100}, SIZE{120, 32}, 1, work, 192);
    EXPECT_EQ(108, at96.bounds.left);
    EXPECT_EQ(116, at192.bounds.left);
    EXPECT_EQ(120 + 36, at96.bounds.Width());
    EXPECT_EQ(120 + 72, at192.bounds.Width());
    EXPECT_EQ(32 + 3 + 14, at96.bounds.Height());
    EXPECT_EQ(32 + 6 + 28, at192.bounds.Height());
}

TEST(Tooltip, ShowsTextsWithoutMnemonicMarks)
{
    const struct {
        const wchar_t* text;
        const wchar_t* shown;
    } cases[] = {
        {L"Closes the window.", L"Closes the window."},
        {L"&Licence", L"Licence"},
        {L"Install &directory:", L"Install directory:"},
        {L"Salt && pepper", L"Salt & pepper"},
        {L"&&&A", L"&A"},
        {L"Ends with &", L"Ends with "},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(c.shown, WithoutMnemonics(Str::FromText(c.text)).Text()) << c.text;
}

TEST(Tooltip, BelongsToItsFormAndGoesWithIt)
{
    HWND tooltipWindow;
    {
        TestForm form(kFormDialog);
        ASSERT_NE(form.tooltipForm, nullptr);
        Tooltip& tooltip = *form.tooltipForm;
        tooltipWindow = tooltip.hwnd;
        EXPECT_EQ(tooltip.Id(), 33);
        EXPECT_EQ(tooltip.ownerForm, &form);
        EXPECT_EQ(tooltip.tooltipForm, nullptr);
        EXPECT_EQ(GetWindow(tooltipWindow, GW_OWNER), form.hwnd);
        EXPECT_TRUE(GetWindowLongW(tooltipWindow, GWL_STYLE) & WS_BORDER);
        EXPECT_NE(tooltip.timerId, 0u);
        wchar_t className[32] = {};
        GetClassNameW(tooltipWindow, className, 32);
        EXPECT_STREQ(className, L"Tarnwell Tooltip");
    }
    EXPECT_FALSE(IsWindow(tooltipWindow));
}

TEST(Tooltip, InputClosesTheShownTooltipAndANewOneReplacesTheOld)
{
    TestForm first(kFormDialog);
    TestForm second(kFormDialog);
    Tooltip& a = *first.tooltipForm;
    Tooltip& b = *second.tooltipForm;
    // Without their timers the tooltips change only through what this test does.
    a.KillTimer(Tooltip::kTimerId);
    b.KillTimer(Tooltip::kTimerId);

    ShowAt(a, L"Install here\nor elsewhere", Point{200, 200});
    EXPECT_EQ(gTooltipWindow, a.hwnd);
    EXPECT_TRUE(IsWindowVisible(a.hwnd));
    Rect shown = a.WindowRect();
    SIZE measured;
    {
        DCRef dc;
        a.GetDC(dc);
        SelectFont(a.NormalFont(), dc);
        measured = MeasureLines(a.text.Text(), a.text.Length(), dc);
    }
    EXPECT_EQ(shown.Width(), measured.cx + 36);
    EXPECT_EQ(shown.Height(), measured.cy + 3 + 14);

    ShowAt(b, L"Another", Point{220, 220});
    EXPECT_FALSE(IsWindowVisible(a.hwnd));
    EXPECT_EQ(gTooltipWindow, b.hwnd);

    Queue(second.hwnd, WM_KEYDOWN, 'A', 0, second);
    EXPECT_FALSE(IsWindowVisible(b.hwnd));
    EXPECT_FALSE(b.IsVisible());
    EXPECT_EQ(gTooltipWindow, nullptr);
}

TEST(Tooltip, LoopRemembersClicksAndButtons)
{
    TestForm form;
    form.SetBounds(Rect{300, 200, 500, 400});
    Queue(form.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 6), form);
    Point screen = form.ClientToScreen(Point{5, 6});
    EXPECT_EQ(gLastClickPoint.x, screen.x);
    EXPECT_EQ(gLastClickPoint.y, screen.y);
    EXPECT_EQ(gLastMouseButtons, static_cast<WPARAM>(MK_LBUTTON));

    // A middle press on the border: the system answers a left press there with a modal sizing or
    // moving loop, which a posted message never ends.
    Queue(form.hwnd, WM_NCMBUTTONDOWN, HTBORDER, MAKELPARAM(-3, 40), form);
    EXPECT_EQ(gLastClickPoint.x, -3);
    EXPECT_EQ(gLastClickPoint.y, 40);
    EXPECT_EQ(gLastMouseButtons, static_cast<WPARAM>(HTBORDER));
    Queue(form.hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(7, 7), form);
    EXPECT_EQ(gLastMouseButtons, 0u);
}
