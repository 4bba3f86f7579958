#include "gui/GuiTestSupport.h"
#include <gtest/gtest.h>
#include "core/AppContext.h"

namespace {

// The toolkit finds the module instance through the thread's context, as in the installer.
class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override { AppContext::Build(context, GetModuleHandleW(nullptr)); }
    void TearDown() override { AppContext::Teardown(context); }

private:
    AppContext context = {};
};

// Initialising this global registers the environment before the tests run; GoogleTest takes
// ownership and deletes it.
const ::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

}  // namespace

TestWindow::TestWindow(DWORD style, Rect place, bool tracksLeave)
{
    ownClass = tracksLeave ? 1 : 0;
    Str name = RegisterWindowClass(L"Test Window", GetModuleHandleW(nullptr), kClassArrowCursor);
    hwnd =
        CreateWindowExW(WS_EX_TOOLWINDOW, name.Text(), nullptr, style, place.left, place.top, place.Width(),
                        place.Height(), nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!hwnd)
        ThrowLastError();
    gWindowRegistry.Insert(this);
}

TestWindow::~TestWindow()
{
    DestroyWindowOf(*this);
}

void TestWindow::DefaultHandler(Message& m)
{
    if (m.message < kCounted)
        counts[m.message]++;
    if (onMessage)
        onMessage(m);
    GuiBase::DefaultHandler(m);
}

void TestWindow::OnPaint(Message& m)
{
    if (onPaint)
        onPaint();
    GuiBase::OnPaint(m);
}

bool TestWindow::ReportError(const Error& error)
{
    reports++;
    if (onReport)
        onReport(error);
    return true;
}

HWND CreateUnregisteredWindow()
{
    Str name = RegisterWindowClass(L"Test Window", GetModuleHandleW(nullptr), kClassArrowCursor);
    return CreateWindowExW(WS_EX_TOOLWINDOW, name.Text(), nullptr, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

TestControl::TestControl(ControlGroup* parent, const wchar_t* className, ControlFlags flags, int32_t id,
                         DWORD style)
    : Control(parent, id, flags)
{
    CreateControlWindow(this, className, style, 0);
}

void TestControl::SetBounds(const Rect& r)
{
    boundsCalls++;
    bounds = r;
    Control::SetBounds(r);
}

TestGroup::TestGroup(ControlGroup* parent) : ControlGroup(parent, 0, kControlWindowless)
{
    CreateControlWindow(this, L"Test Group", 0, 0);
}

TestGroup::~TestGroup()
{
    while (children.Count() > 0)
        delete static_cast<Control*>(children.At(children.Count() - 1));
}

void TestGroup::AddChild(Control* child)
{
    children.Append(child);
}

void TestGroup::RemoveChild(Control* child)
{
    int32_t index = children.IndexOf(child);
    if (index >= 0)
        children.Remove(index);
}

// Only records the rectangle; the children stay where they are.
void TestGroup::SetBounds(const Rect& r)
{
    boundsCalls++;
    bounds = r;
}

void TestForm::DefaultHandler(Message& m)
{
    if (onMessage)
        onMessage(m);
    Form::DefaultHandler(m);
}
