/*
 * Checks controls and form fonts against real windows and GDI objects. Controls live on the stack
 * after their parent, so they are destroyed first and can unlink themselves from it. Inner blocks
 * end a control early, so that a test can look at what the form, group, registry or follower list
 * still holds. The font tests read a LOGFONTW back from each handle and compare it with the
 * system's message font or with values they pass in.
 */
#include "gui/Control.h"
#include <gtest/gtest.h>
#include "gui/Form.h"
#include "gui/GuiTestSupport.h"

namespace {

// Asks the native window which font it was given, so the control needs a window.
HFONT FontOf(Control& control)
{
    return reinterpret_cast<HFONT>(control.SendMsg(WM_GETFONT, 0, 0));
}

LOGFONTW Describe(HGDIOBJ font)
{
    // Zeroed first, so a handle that cannot be described shows up as height 0 and an empty face
    // name.
    LOGFONTW description = {};
    GetObjectW(font, sizeof(description), &description);
    return description;
}

LOGFONTW MessageFont()
{
    NONCLIENTMETRICSW metrics = {};
    // The call fails unless the size is set beforehand.
    metrics.cbSize = sizeof(metrics);
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    return metrics.lfMessageFont;
}

}  // namespace

TEST(Control, NativeControlIsSubclassedRegisteredAndHidden)
{
    TestForm form;
    // Kept outside the block because the handle is checked after the control is destroyed.
    HWND window;
    {
        TestControl edit(&form, L"EDIT", 0, 12);
        window = edit.hwnd;
        EXPECT_EQ(form.content, &edit);
        EXPECT_EQ(gWindowRegistry.Lookup(window), &edit);
        // GWL_WNDPROC is read from the window itself, which proves the subclassing; the procedure
        // it replaced is in previousProc.
        EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongW(window, GWL_WNDPROC)), &WindowProc);
        EXPECT_NE(edit.previousProc, nullptr);
        EXPECT_EQ(GetWindowLongW(window, GWL_ID), 12);
        EXPECT_EQ(GetParent(window), form.hwnd);
        EXPECT_FALSE(IsWindowVisible(window));
        EXPECT_EQ(edit.WindowRect().Width(), 0);

        // Hidden and unfocused, the control answers for itself; shown, the native one does.
        EXPECT_EQ(edit.SendMsg(WM_GETDLGCODE, 0, 0), DLGC_WANTCHARS);
        edit.Show();
        EXPECT_NE(edit.SendMsg(WM_GETDLGCODE, 0, 0), DLGC_WANTCHARS);

        edit.SetText(L"typed");
        wchar_t text[8] = {};
        GetWindowTextW(window, text, 8);
        EXPECT_STREQ(text, L"typed");
    }
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(gWindowRegistry.Lookup(window), nullptr);
    EXPECT_EQ(form.content, nullptr);
}

TEST(Control, FlagsBecomeWindowStyles)
{
    // Bits in style and exStyle must be set and bits in absent must be clear; other bits are not
    // checked.
    const struct {
        ControlFlags flags;
        DWORD style;
        DWORD absent;
        DWORD exStyle;
    } cases[] = {
        {0, WS_TABSTOP | WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, WS_BORDER | WS_VSCROLL, 0},
        {kControlVScroll | kControlHScroll, WS_VSCROLL | WS_HSCROLL, 0, 0},
        {kControlNoTabStop | kControlBorder, WS_BORDER, WS_TABSTOP, 0},
        {kControlClientEdge, WS_TABSTOP, 0, WS_EX_CLIENTEDGE},
    };
    TestForm form;
    for (const auto& c : cases) {
        // Destroyed at the end of each pass, so the form's content is free for the next control.
        TestControl control(&form, L"STATIC", c.flags);
        DWORD style = GetWindowLongW(control.hwnd, GWL_STYLE);
        EXPECT_EQ(style & c.style, c.style) << c.flags;
        EXPECT_EQ(style & c.absent, 0u) << c.flags;
        EXPECT_EQ(GetWindowLongW(control.hwnd, GWL_EXSTYLE) & c.exStyle, c.exStyle) << c.flags;
        EXPECT_EQ(control.tabStop != 0, (style & WS_TABSTOP) != 0);
    }
}

TEST(Control, WindowlessControlWorksThroughItsAncestors)
{
    TestForm form;
    TestGroup group(&form);
    TestControl spacer(&group, L"Test Spacer", kControlWindowless);
    EXPECT_EQ(spacer.hwnd, nullptr);
    EXPECT_EQ(group.children.IndexOf(&spacer), 0);
    EXPECT_EQ(spacer.TopForm(), &form);
    form.SetDpi(144);
    EXPECT_EQ(spacer.Dpi(), 144);
    // 8 * 144 / 96 = 12, with the DPI taken from the form.
    EXPECT_EQ(spacer.Scale(8), 12);
    EXPECT_EQ(spacer.NormalFont().Handle(), form.NormalFont().Handle());
    DCRef dc;
    spacer.ObtainDC(dc);
    EXPECT_TRUE(dc.IsOpen());
    // Without a window of its own, the spacer draws through the form's.
    EXPECT_EQ(dc->hwnd, form.hwnd);

    spacer.Show();
    EXPECT_TRUE(spacer.IsVisible());
    EXPECT_THROW(spacer.SetText(L"x"), InternalError);
    EXPECT_EQ(spacer.TooltipTextAt(Point{0, 0}).IsNull(), true);

    // With no parent there is no window to borrow a DC from, so this must throw rather than return
    // a closed DC.
    TestControl orphan(nullptr, L"Test Spacer", kControlWindowless);
    DCRef none;
    EXPECT_THROW(orphan.ObtainDC(none), InternalError);
}

TEST(Control, MembershipAndCollapse)
{
    TestForm form;
    TestGroup group(&form);
    // Has the group as parent but stays out of its children, so the counts below cover only label.
    TestControl outsider(&group, L"STATIC", kControlNotMember);
    EXPECT_EQ(group.children.Count(), 0);
    {
        TestControl label(&group, L"STATIC", 0);
        label.Show();
        label.Collapse();
        EXPECT_TRUE(label.IsCollapsed());
        EXPECT_FALSE(label.IsVisible());
        // Lifting the collapse does not show the control again; that takes another Show.
        label.Uncollapse();
        EXPECT_FALSE(label.IsCollapsed());
        EXPECT_FALSE(IsWindowVisible(label.hwnd));
        EXPECT_EQ(group.children.Count(), 1);
    }
    EXPECT_EQ(group.children.Count(), 0);
}

TEST(Control, FailedWindowLeavesNoChildBehind)
{
    TestForm form;
    // C++ does not run the destructor of an object whose constructor throws, so the link to the
    // form has to be undone while the exception unwinds.
    EXPECT_THROW(TestControl(&form, L"No Such Class", 0), WinError);
    EXPECT_EQ(form.content, nullptr);
}

TEST(Fonts, MessageFontIsScaledFromTheSystemDpiToTheForms)
{
    LOGFONTW message = MessageFont();
    TestForm form;
    for (int32_t dpi : {96, 120, 144, 192}) {
        form.RebuildFonts(dpi);
        EXPECT_EQ(form.Dpi(), dpi);
        LOGFONTW normal = Describe(form.NormalFont().Handle());
        LOGFONTW bold = Describe(form.BoldFont().Handle());
        // The metrics are for the system DPI: a height of -12 at 96 becomes -18 at 144.
        EXPECT_EQ(normal.lfHeight, MulDiv(message.lfHeight, dpi, SystemDpi())) << dpi;
        EXPECT_STREQ(normal.lfFaceName, message.lfFaceName);
        EXPECT_EQ(bold.lfHeight, normal.lfHeight);
        EXPECT_EQ(bold.lfWeight, FW_BOLD);
    }
    EXPECT_EQ(form.TextHeightOverride(), 0);
}

TEST(Fonts, ScalingRunsFromTheSystemDpiNotFrom96)
{
    LOGFONTW message = {};
    message.lfHeight = -12;
    wcscpy(message.lfFaceName, L"Tahoma");
    GdiObj normal;
    GdiObj bold;
    // From 120 to 144 dpi, -12 becomes -14.4 and rounds to -14; scaling from 96 would give -18.
    BuildFormFonts(&message, 144, 120, normal, bold);
    EXPECT_EQ(Describe(normal.Handle()).lfHeight, -14);
    EXPECT_EQ(Describe(bold.Handle()).lfWeight, FW_BOLD);
}

TEST(Fonts, WithoutSystemMetricsTheStockFontIsUsedUnscaled)
{
    GdiObj normal;
    GdiObj bold;
    // With no message font the 192 must have no effect: the normal font is the stock object
    // itself.
    BuildFormFonts(nullptr, 192, 96, normal, bold);
    EXPECT_EQ(normal.Handle(), GetStockObject(DEFAULT_GUI_FONT));

    DCRef screen;
    OpenWindowDC(nullptr, screen);
    SelectFontHandle(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)), screen);
    TEXTMETRICW metrics = {};
    GetTextMetricsW(screen.Hdc(), &metrics);
    LOGFONTW boldFont = Describe(bold.Handle());
    EXPECT_STREQ(boldFont.lfFaceName, TextFace(screen).Text());
    // The bold font is built from the stock font's measured cell height, which is positive; a
    // negative lfHeight would mean character height instead.
    EXPECT_EQ(boldFont.lfHeight, metrics.tmHeight);
    EXPECT_EQ(boldFont.lfWeight, FW_BOLD);
}

TEST(Fonts, ControlWithItsOwnFontNoLongerFollowsTheForm)
{
    TestForm form;
    TestGroup group(&form);
    TestControl follower(&group, L"STATIC", 0);
    TestControl independent(&group, L"STATIC", 0);
    follower.FollowFormFont();
    independent.FollowFormFont();
    form.RebuildFonts(96);
    EXPECT_EQ(FontOf(follower), form.NormalFont().Font());
    EXPECT_EQ(FontOf(independent), form.NormalFont().Font());

    // Taken before the rebuild, so the handle can still be compared once the form has new fonts.
    GdiObj bold = form.BoldFont();
    independent.SetFont(bold);
    EXPECT_FALSE(independent.followsFormFont);
    form.RebuildFonts(144);
    EXPECT_EQ(FontOf(follower), form.NormalFont().Font());
    EXPECT_EQ(FontOf(independent), bold.Font());

    {
        TestControl passing(&group, L"STATIC", 0);
        passing.FollowFormFont();
        // The followers are follower and passing; independent left the list when it got its own
        // font. Destroying passing must remove it too, or the next rebuild would reach a dead
        // control.
        EXPECT_EQ(form.fontFollowers.Count(), 2);
    }
    EXPECT_EQ(form.fontFollowers.Count(), 1);
}
