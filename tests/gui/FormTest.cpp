#include "gui/Form.h"
#include <gtest/gtest.h>
#include "gui/GuiTestSupport.h"
#include "gui/Tooltip.h"

// Found by argument lookup for the toolkit's Rect, which lives in the global namespace.
static std::ostream& operator<<(std::ostream& out, const Rect& r)
{
    return out << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

namespace {

// The WM_APP range is left to applications, so this cannot collide with a system message. The
// handlers below take it as the cue to end their loop.
const UINT kEndRequest = WM_APP + 10;

bool Equal(const Rect& a, const Rect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

class IdleControl : public Control {
public:
    explicit IdleControl(ControlGroup* parent) : Control(parent, 0, kControlWindowless)
    {
        CreateControlWindow(this, L"Idle Test", 0, 0);
    }

    bool OnIdle() override
    {
        calls++;
        if (calls == 3)
            TopForm()->PostMsg(kEndRequest, 0, 0);
        return calls < 3;
    }

    int calls = 0;
};

}  // namespace

TEST(MessageLoop, EndsOnEndLoopAndOnCloseWithoutDestroyingTheWindow)
{
    TestForm form;
    form.onMessage = [&](Message& m) {
        if (m.message == kEndRequest)
            form.EndLoop();
    };
    form.PostMsg(kEndRequest, 0, 0);
    form.RunLoop();
    EXPECT_TRUE(form.loopExit);

    form.PostMsg(WM_CLOSE, 0, 0);
    form.RunLoop();
    EXPECT_TRUE(IsWindow(form.hwnd));
}

TEST(MessageLoop, NestedLoopReturnsToTheHandlerThatRanIt)
{
    TestForm outer;
    TestForm inner(kFormDialog | kFormNoTooltip, &outer);
    bool innerEnded = false;
    outer.onMessage = [&](Message& m) {
        if (m.message == kEndRequest) {
            // The close must be queued before the inner loop starts, because RunLoop holds this
            // handler until the loop ends.
            inner.PostMsg(WM_CLOSE, 0, 0);
            inner.RunLoop();
            innerEnded = true;
            // Reached only after the inner loop has returned, so the outer loop's end also proves
            // that control came back here.
            outer.EndLoop();
        }
    };
    outer.PostMsg(kEndRequest, 0, 0);
    outer.RunLoop();
    EXPECT_TRUE(innerEnded);
    EXPECT_EQ(GetWindow(inner.hwnd, GW_OWNER), outer.hwnd);
}

TEST(MessageLoop, IdleHandlersRunWhileTheyAskAndNotWhileBlocked)
{
    TestForm form;
    form.onMessage = [&](Message& m) {
        if (m.message == kEndRequest)
            form.EndLoop();
    };
    IdleControl idle(&form);
    form.AddIdleHandler(&idle);
    form.AddIdleHandler(&idle);
    form.RunLoop();
    EXPECT_EQ(idle.calls, 3);

    TestForm modal;
    form.BlockFor(&modal);
    EXPECT_FALSE(form.Idle());
    EXPECT_EQ(idle.calls, 3);
    EXPECT_FALSE(IsWindowEnabled(form.hwnd));
    form.UnblockFor(&form);
    EXPECT_TRUE(form.IsBlocked());
    form.UnblockFor(&modal);
    EXPECT_TRUE(IsWindowEnabled(form.hwnd));
}

TEST(Form, FixedSizeFormIgnoresSizingCommandsAndTrimsItsMenu)
{
    TestForm fixed;
    fixed.SetBounds(Rect{50, 50, 250, 200});
    fixed.Show();
    for (WPARAM command : {SC_MAXIMIZE, SC_MINIMIZE, SC_RESTORE}) {
        fixed.SendMsg(WM_SYSCOMMAND, command, 0);
        EXPECT_FALSE(IsZoomed(fixed.hwnd));
        EXPECT_FALSE(IsIconic(fixed.hwnd));
    }
    HMENU menu = GetSystemMenu(fixed.hwnd, FALSE);
    for (UINT command : {SC_RESTORE, SC_MAXIMIZE, SC_MINIMIZE, SC_SIZE})
        EXPECT_EQ(GetMenuState(menu, command, MF_BYCOMMAND), static_cast<UINT>(-1)) << command;
    EXPECT_NE(GetMenuState(menu, SC_MOVE, MF_BYCOMMAND), static_cast<UINT>(-1));
    EXPECT_NE(GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND), static_cast<UINT>(-1));
    EXPECT_FALSE(GetMenuState(menu, 1, MF_BYPOSITION) & MF_SEPARATOR);

    TestForm sizeable(kFormOverlapped | kFormNoTooltip);
    sizeable.Show();
    sizeable.Maximize();
    EXPECT_TRUE(sizeable.IsMaximized());
}

// A fixed-size form with a minimize box goes to the taskbar and comes back, but still neither grows
// nor shrinks.
TEST(Form, FixedSizeFormWithMinimizeBoxMinimizesAndRestores)
{
    TestForm fixed(kFormDialog | kFormMinimizeBox | kFormNoTooltip);
    fixed.SetBounds(Rect{50, 50, 250, 200});
    fixed.Show();
    EXPECT_TRUE(GetWindowLongW(fixed.hwnd, GWL_STYLE) & WS_MINIMIZEBOX);
    HMENU menu = GetSystemMenu(fixed.hwnd, FALSE);
    for (UINT command : {SC_MAXIMIZE, SC_SIZE})
        EXPECT_EQ(GetMenuState(menu, command, MF_BYCOMMAND), static_cast<UINT>(-1)) << command;
    EXPECT_NE(GetMenuState(menu, SC_MINIMIZE, MF_BYCOMMAND), static_cast<UINT>(-1));
    fixed.SendMsg(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_FALSE(IsZoomed(fixed.hwnd));
    fixed.SendMsg(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(IsIconic(fixed.hwnd));
    fixed.SendMsg(WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(IsIconic(fixed.hwnd));
    EXPECT_EQ(200, fixed.WindowRect().Width());
}

TEST(Form, SizeLimitsAddTheFrameAlsoWhenMinimized)
{
    TestForm form(kFormOverlapped | kFormNoTooltip);
    form.SetBounds(Rect{40, 40, 440, 340});
    form.Show();
    ::SizeLimits normal = form.SizeLimits();
    Rect window = form.WindowRect();
    Rect client = form.ClientRect();
    EXPECT_EQ(normal.minWidth, window.Width() - client.Width());
    EXPECT_EQ(normal.maxHeight, kNoSizeLimit + window.Height() - client.Height());

    ShowWindow(form.hwnd, SW_MINIMIZE);
    ASSERT_TRUE(form.IsMinimized());
    // Windows parks a minimized window at -32000; wine without a window manager leaves it where it
    // was, so the test parks it there as Windows would.
    if (form.WindowRect().left > -30000)
        SetWindowPos(form.hwnd, nullptr, -32000, -32000, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_LE(form.WindowRect().left, -30000);
    RECT frame = {0, 0, 0, 0};
    AdjustWindowRectEx(&frame, GetWindowLongW(form.hwnd, GWL_STYLE), FALSE,
                       GetWindowLongW(form.hwnd, GWL_EXSTYLE));
    form.SetDpi(144);
    ::SizeLimits minimized = form.SizeLimits();
    EXPECT_EQ(minimized.minWidth, MulDiv(frame.right, 144, 96) - MulDiv(frame.left, 144, 96));
    EXPECT_EQ(minimized.minHeight, MulDiv(frame.bottom, 144, 96) - MulDiv(frame.top, 144, 96));
    EXPECT_EQ(minimized.maxWidth, kNoSizeLimit + minimized.minWidth);
}

TEST(Form, HoldsOneContentAndLaysItOutOncePerMove)
{
    TestForm form;
    TestGroup content(&form);
    // The second group's constructor must throw, and the form must still point to the first group
    // afterwards.
    try {
        TestGroup second(&form);
        FAIL() << "a second content was accepted";
    } catch (const InternalError& error) {
        EXPECT_EQ(error.Code(), -3);
    }
    EXPECT_EQ(form.content, &content);

    form.Show();
    form.SetBounds(Rect{20, 20, 320, 220});
    EXPECT_EQ(content.boundsCalls, 1);
    EXPECT_TRUE(Equal(content.bounds, form.ClientRect())) << content.bounds;
    // The size stays 300 by 200 and only the position moves, yet exactly one more layout is
    // expected.
    form.SetBounds(Rect{30, 30, 330, 230});
    EXPECT_EQ(content.boundsCalls, 2);
}

TEST(Form, DpiChangeRebuildsFontsAndFitsTheSuggestedRectangleToTheLimits)
{
    TestForm form;
    TestGroup content(&form);
    // In the order minimum width, minimum height, maximum width, maximum height; the two maximums
    // decide the result below.
    content.limits = ::SizeLimits{200, 100, 300, 150};
    form.SetBounds(Rect{0, 0, 400, 300});
    form.Show();
    Rect window = form.WindowRect();
    Rect client = form.ClientRect();
    int32_t frameWidth = window.Width() - client.Width();
    int32_t frameHeight = window.Height() - client.Height();
    // Reset so that the count covers only the layout caused by the DPI change.
    content.boundsCalls = 0;

    RECT suggested = {100, 100, 700, 500};
    form.SendMsg(WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    EXPECT_EQ(form.Dpi(), 144);
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof(metrics);
    ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0));
    LOGFONTW font = {};
    GetObjectW(form.NormalFont().Handle(), sizeof(font), &font);
    // The system reports its message font for the system DPI, so the expected height is scaled
    // from that to 144.
    EXPECT_EQ(font.lfHeight, MulDiv(metrics.lfMessageFont.lfHeight, 144, SystemDpi()));
    EXPECT_EQ(content.boundsCalls, 1);
    int32_t width = 300 + frameWidth;
    int32_t height = 150 + frameHeight;
    // The suggested 600 by 400 exceeds the limits, so the form shrinks to its maximum and is
    // centred in the suggestion. With a frame of 16 by 39 it would be 316 by 189, with its left at
    // 100 + 284 / 2 = 242 and its top at 100 + 211 / 2 = 205.
    Rect expected = {100 + (600 - width) / 2, 100 + (400 - height) / 2, 0, 0};
    expected.right = expected.left + width;
    expected.bottom = expected.top + height;
    EXPECT_TRUE(Equal(form.WindowRect(), expected)) << form.WindowRect() << " instead of " << expected;
    EXPECT_TRUE(Equal(content.bounds, form.ClientRect()));
    EXPECT_EQ(form.content, &content);
}

TEST(Placement, ClampAndCentre)
{
    const Rect area = {100, 50, 1100, 850};
    // The area is 1000 wide and 800 high. A rectangle that fits is moved without changing its
    // size: 1050 to 1150 passes the right edge by 50 and becomes 1000 to 1100. One that is too
    // large is cut to the area.
    const struct {
        Rect r;
        Rect clamped;
    } clamps[] = {
        {{110, 60, 210, 110}, {110, 60, 210, 110}},      // inside
        {{1050, 60, 1150, 110}, {1000, 60, 1100, 110}},  // past the right
        {{80, 30, 180, 80}, {100, 50, 200, 100}},        // past the left and the top
        {{50, 60, 1250, 110}, {100, 60, 1100, 110}},     // wider than the area: the left wins
        {{110, 800, 210, 1800}, {110, 50, 210, 850}},    // taller and below: top kept, bottom cut
    };
    for (const auto& c : clamps) {
        Rect r = c.r;
        ClampRectInto(r, area);
        EXPECT_TRUE(Equal(r, c.clamped)) << c.r << " became " << r;
    }

    // In the first case the left is (301 - 100) / 2 = 100 and the top (101 - 50) / 2 = 25. In the
    // second the left is (100 - 151) / 2 = -25, since integer division drops the half.
    const struct {
        Rect r;
        Rect other;
        Rect centred;
    } centres[] = {
        {{0, 0, 100, 50}, {0, 0, 301, 101}, {100, 25, 200, 75}},
        {{5, 5, 156, 56}, {0, 0, 100, 100}, {-25, 24, 126, 75}},  // larger: halves round toward zero
        {{0, 0, 10, 10}, {-40, -40, -20, -20}, {-35, -35, -25, -25}},
    };
    for (const auto& c : centres) {
        Rect r = c.r;
        CenterRectOn(r, c.other);
        EXPECT_TRUE(Equal(r, c.centred)) << c.r << " became " << r;
    }
}

TEST(Placement, WorkAreaOfTheNearestMonitor)
{
    Rect work = WorkAreaNear(Rect{10, 10, 20, 20});
    ASSERT_GT(work.Width(), 0);

    // Taller than the work area, so it must end up filling the full height while its width stays
    // 100.
    Rect tall = {work.left + 10, work.top + 40, work.left + 110, work.bottom + 500};
    ClampToWorkArea(tall);
    EXPECT_TRUE(Equal(tall, Rect{work.left + 10, work.top, work.left + 110, work.bottom})) << tall;

    Rect huge = {0, 0, work.Width() + 200, 100};
    CenterInWorkArea(huge);
    // Centring does not clamp: the 200 extra pixels stick out by 100 on each side.
    EXPECT_EQ(huge.left, work.left - 100);
    EXPECT_EQ(huge.right, work.right + 100);
}

TEST(Form, BuildingAndClosingAFormLeaksNoGdiObjects)
{
    DWORD before = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    HGDIOBJ fonts[2];
    HWND windows[4];
    {
        TestForm form(kFormDialog);
        TestGroup group(&form);
        TestControl* label = new TestControl(&group, L"STATIC", kControlNoTabStop, -1, SS_LEFTNOWORDWRAP);
        TestControl* edit = new TestControl(&group, L"EDIT", kControlClientEdge, 20, ES_AUTOHSCROLL);
        TestControl* button = new TestControl(&group, L"BUTTON", 0, 1, BS_PUSHBUTTON);
        TestControl* controls[] = {label, edit, button};
        int top = 10;
        for (TestControl* control : controls) {
            control->FollowFormFont();
            control->SetText(L"Folder:");
            control->SetBounds(Rect{10, top, 200, top + 24});
            control->Show();
            top += 30;
        }
        form.SetTitle(L"Leak test");
        form.SetBounds(Rect{100, 100, 400, 300});
        form.Show();
        form.DrainMessages();
        fonts[0] = form.NormalFont().Handle();
        fonts[1] = form.BoldFont().Handle();
        windows[0] = form.hwnd;
        windows[1] = label->hwnd;
        windows[2] = edit->hwnd;
        windows[3] = form.tooltipForm->hwnd;
    }
    for (HGDIOBJ font : fonts)
        EXPECT_EQ(GetObjectType(font), 0u);
    for (HWND window : windows) {
        EXPECT_FALSE(IsWindow(window));
        EXPECT_EQ(gWindowRegistry.Lookup(window), nullptr);
    }
    EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), before);
}
