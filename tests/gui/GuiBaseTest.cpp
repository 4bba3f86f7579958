#include "gui/GuiBase.h"
#include <gtest/gtest.h>
#include "gui/GuiTestSupport.h"

namespace {

// Going through uintptr_t zero-extends the number, so 0xFFFFFFFF keeps its value in a 64-bit
// build.
HWND FakeHandle(uint32_t value)
{
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(value));
}

struct FakeObject : GuiBase {
    explicit FakeObject(uint32_t handle) { hwnd = FakeHandle(handle); }
};

const UINT kThrowError = WM_APP + 1;
const UINT kThrowOther = WM_APP + 2;

// Handlers of the containment tests: an Error or anything else escaping a message handler.
void ThrowOnRequest(Message& m)
{
    if (m.message == kThrowError)
        throw WinError(5);
    if (m.message == kThrowOther)
        throw 42;
}

}  // namespace

TEST(WindowRegistry, BucketSumsTheQuotientsAndWrapsAt32Bits)
{
    const struct {
        uint32_t handle;
        uint32_t bucket;
    } cases[] = {
        {0, 0},       {1, 1},        {50, 50},         {51, 1},          {2601, 1},        {132651, 1},
        {6765201, 1}, {0x10000, 36}, {0x7FFFFFFF, 39}, {0xFFFFFFFF, 30}, {0xFFFFFFF0, 14},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowRegistry::Bucket(FakeHandle(c.handle)), c.bucket) << c.handle;
}

TEST(WindowRegistry, OneObjectPerHandleAndRemovalKeepsTheBucketNeighbour)
{
    WindowRegistry registry;
    FakeObject a(1);
    FakeObject b(51);  // same bucket as 1
    FakeObject impostor(1);
    registry.Insert(&a);
    registry.Insert(&b);
    registry.Insert(&impostor);
    // The first object keeps a handle that is inserted twice, and the refused one must not be
    // linked into the chain.
    EXPECT_EQ(registry.Lookup(FakeHandle(1)), &a);
    EXPECT_EQ(registry.Lookup(FakeHandle(51)), &b);
    EXPECT_EQ(impostor.next, nullptr);

    registry.Remove(&a);
    EXPECT_EQ(registry.Lookup(FakeHandle(1)), nullptr);
    EXPECT_EQ(registry.Lookup(FakeHandle(51)), &b);
    // Now 51 is the older entry of the bucket, so the second removal is checked with the roles
    // swapped.
    registry.Insert(&a);
    registry.Remove(&b);
    EXPECT_EQ(registry.Lookup(FakeHandle(1)), &a);
    EXPECT_EQ(registry.Lookup(FakeHandle(51)), nullptr);
    EXPECT_EQ(registry.Lookup(FakeHandle(2)), nullptr);
}

TEST(WindowProc, UnregisteredWindowGetsTheSystemDefaultProcessing)
{
    // This window has the same class as a TestWindow; only the registry entry is absent.
    HWND window = CreateUnregisteredWindow();
    ASSERT_NE(window, nullptr);
    SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"plain"));
    wchar_t text[16] = {};
    GetWindowTextW(window, text, 16);
    EXPECT_STREQ(text, L"plain");
    // DefWindowProcW destroys on WM_CLOSE; a toolkit object never does.
    SendMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(window));

    TestWindow object;
    SendMessageW(object.hwnd, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(object.hwnd));
    EXPECT_EQ(object.Count(WM_CLOSE), 1);
}

TEST(WindowProc, FailedPaintLeavesTheWindowValidated)
{
    for (bool throwsError : {true, false}) {
        TestWindow window(WS_POPUP | WS_VISIBLE);
        window.onPaint = [throwsError] {
            if (throwsError)
                throw WinError(5);
            throw 7;
        };
        InvalidateRect(window.hwnd, nullptr, FALSE);
        UpdateWindow(window.hwnd);
        EXPECT_FALSE(GetUpdateRect(window.hwnd, nullptr, FALSE));
        EXPECT_EQ(window.reports, throwsError ? 1 : 0);
        EXPECT_FALSE(gErrorReportActive);
    }
}

TEST(WindowProc, ErrorsAreReportedOnceAndNothingEscapes)
{
    TestWindow window;
    window.onMessage = ThrowOnRequest;
    int code = 0;
    window.onReport = [&](const Error& error) {
        code = error.Code();
        // Throwing from the report itself checks that the active flag is reset on that path too.
        throw InternalError();
    };
    EXPECT_EQ(SendMessageW(window.hwnd, kThrowError, 0, 0), 0);
    EXPECT_EQ(window.reports, 1);
    EXPECT_EQ(code, 5);
    EXPECT_FALSE(gErrorReportActive);

    EXPECT_EQ(SendMessageW(window.hwnd, kThrowOther, 0, 0), 0);
    // The count is still the one from the first message.
    EXPECT_EQ(window.reports, 1);
}

TEST(WindowProc, AnErrorOfAnotherWindowDuringAReportIsDropped)
{
    TestWindow reporting;
    TestWindow other;
    reporting.onMessage = ThrowOnRequest;
    other.onMessage = ThrowOnRequest;
    // The second error is raised while the first report is still running, because the nested
    // SendMessageW returns only after the other window has handled it.
    reporting.onReport = [&](const Error&) { SendMessageW(other.hwnd, kThrowError, 0, 0); };
    SendMessageW(reporting.hwnd, kThrowError, 0, 0);
    EXPECT_EQ(reporting.reports, 1);
    EXPECT_EQ(other.reports, 0);

    // With the first report finished, the same window may report again.
    SendMessageW(other.hwnd, kThrowError, 0, 0);
    EXPECT_EQ(other.reports, 1);
}

TEST(GuiBase, SetTextTouchesTheWindowOnlyForADifferentText)
{
    TestWindow window;
    // setTexts is a running total. "Install" to "install" counts as a change, so the comparison is
    // case-sensitive, and nullptr clears the text, so the following empty string sends nothing.
    const struct {
        const wchar_t* text;
        int setTexts;
        const wchar_t* shown;
    } steps[] = {
        {L"Install", 1, L"Install"},   {L"Install", 1, L"Install"}, {L"install", 2, L"install"},
        {L"installs", 3, L"installs"}, {nullptr, 4, L""},           {L"", 4, L""},
    };
    for (const auto& step : steps) {
        window.SetText(step.text);
        EXPECT_EQ(window.Count(WM_SETTEXT), step.setTexts) << step.shown;
        EXPECT_STREQ(window.GetText().Text(), step.shown);
    }
    // The text is already empty here, yet one more WM_SETTEXT has to arrive.
    window.SetTextAlways(L"");
    EXPECT_EQ(window.Count(WM_SETTEXT), 5);
}

TEST(GuiBase, ShowAndHideCallTheSystemOnlyOnAChange)
{
    TestWindow window(WS_POPUP);
    // With tabStop set, WS_TABSTOP follows visibility: present while shown, gone while hidden.
    window.tabStop = 1;
    window.Show();
    window.Show();
    window.ShowNoActivate();
    EXPECT_EQ(window.Count(WM_SHOWWINDOW), 1);
    EXPECT_TRUE(IsWindowVisible(window.hwnd));
    EXPECT_TRUE(GetWindowLongW(window.hwnd, GWL_STYLE) & WS_TABSTOP);
    window.Hide();
    window.Hide();
    // One message from the first Show and one from the first Hide.
    EXPECT_EQ(window.Count(WM_SHOWWINDOW), 2);
    EXPECT_FALSE(IsWindowVisible(window.hwnd));
    EXPECT_FALSE(GetWindowLongW(window.hwnd, GWL_STYLE) & WS_TABSTOP);
}

TEST(GuiBase, WithoutAWindowOnlyTheObjectsOwnStateChanges)
{
    // A default-constructed object has no window: text access throws, while sending, posting and
    // measuring give zero or false.
    GuiBase object;
    object.Show();
    EXPECT_TRUE(object.IsVisible());
    EXPECT_THROW(object.GetText(), InternalError);
    EXPECT_THROW(object.SetText(L"x"), InternalError);
    EXPECT_EQ(object.SendMsg(WM_USER, 0, 0), 0);
    EXPECT_EQ(object.ClientRect().right, 0);
    // Without a window there is no origin to subtract, so the point comes back unchanged.
    EXPECT_EQ(object.ScreenToClient(Point{3, 4}).y, 4);
    EXPECT_FALSE(object.PostMsg(WM_USER, 0, 0));
}

TEST(WindowClass, RegisteredOnceWithTheFirstFlags)
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    Str first = RegisterWindowClass(L"Flags Test", instance, kClassDoubleClicks | kClassIBeamCursor);
    Str second = RegisterWindowClass(L"Flags Test", instance, kClassArrowCursor);
    EXPECT_STREQ(first.Text(), L"Tarnwell Flags Test");
    // This compares addresses, not characters: both calls must hand out the same stored name.
    EXPECT_EQ(first.Text(), second.Text());
    WNDCLASSW info = {};
    ASSERT_TRUE(GetClassInfoW(instance, first.Text(), &info));
    EXPECT_TRUE(info.style & CS_DBLCLKS);
    EXPECT_EQ(info.hCursor, LoadCursorW(nullptr, IDC_IBEAM));
    EXPECT_EQ(info.lpfnWndProc, &WindowProc);
    EXPECT_EQ(info.cbWndExtra, 30);
}

TEST(WindowClass, FlagsChooseCursorAndShadow)
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    HCURSOR beam = LoadCursorW(nullptr, IDC_IBEAM);
    // Each row needs its own suffix, because a class that is already registered keeps its first
    // flags. The arrow wins over the beam, the beam over no cursor, and no flags at all mean the
    // arrow.
    const struct {
        const wchar_t* suffix;
        uint32_t flags;
        HCURSOR cursor;
        UINT style;
    } cases[] = {
        {L"Cursor 0", 0, arrow, CS_HREDRAW | CS_VREDRAW},
        {L"Cursor 1", kClassArrowCursor | kClassIBeamCursor, arrow, CS_HREDRAW | CS_VREDRAW},
        {L"Cursor 2", kClassIBeamCursor | kClassNoCursor, beam, CS_HREDRAW | CS_VREDRAW},
        {L"Cursor 4", kClassNoCursor, nullptr, CS_HREDRAW | CS_VREDRAW},
        {L"Shadow", kClassArrowCursor | kClassDropShadow, arrow, CS_HREDRAW | CS_VREDRAW | CS_DROPSHADOW},
    };
    for (const auto& c : cases) {
        Str name = RegisterWindowClass(c.suffix, instance, c.flags);
        WNDCLASSW info = {};
        ASSERT_TRUE(GetClassInfoW(instance, name.Text(), &info));
        EXPECT_EQ(info.hCursor, c.cursor) << name.Text();
        EXPECT_EQ(info.style, c.style) << name.Text();
    }
}

TEST(MouseLeave, MovingToAnotherTrackingWindowOrAwayEndsTheHover)
{
    // The three windows lie side by side without overlapping; the last argument decides which of
    // them take part in tracking.
    TestWindow first(WS_POPUP | WS_VISIBLE, Rect{0, 0, 50, 50}, true);
    TestWindow second(WS_POPUP | WS_VISIBLE, Rect{60, 0, 110, 50}, true);
    TestWindow silent(WS_POPUP | WS_VISIBLE, Rect{120, 0, 170, 50}, false);
    auto offer = [](HWND window, UINT message) {
        MSG msg = {};
        msg.hwnd = window;
        msg.message = message;
        EmulateMouseLeave(msg);
    };
    offer(first.hwnd, WM_MOUSEMOVE);
    EXPECT_EQ(gHoverWindow, first.hwnd);
    // A window that does not track leaves the current hover alone.
    offer(silent.hwnd, WM_MOUSEMOVE);
    EXPECT_EQ(gHoverWindow, first.hwnd);
    offer(second.hwnd, WM_NCMOUSEMOVE);
    EXPECT_EQ(gHoverWindow, second.hwnd);
    EXPECT_EQ(first.Count(WM_MOUSELEAVE), 1);

    // The cursor now lies outside the second window (60 to 110 across), so even a timer message
    // without a window ends the hover.
    SetCursorPos(600, 600);
    offer(nullptr, WM_TIMER);
    EXPECT_EQ(second.Count(WM_MOUSELEAVE), 1);
    EXPECT_EQ(gHoverWindow, nullptr);

    offer(first.hwnd, WM_MOUSEMOVE);
    // The destructor of first calls DestroyWindowOf again, so that function has to accept an
    // object whose window is already gone.
    DestroyWindowOf(first);
    EXPECT_EQ(gHoverWindow, nullptr);
}
