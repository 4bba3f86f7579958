#pragma once
#include "core/Win32.h"
#include <functional>
#include "gui/Control.h"
#include "gui/Form.h"
#include "gui/GuiBase.h"

// A window of a class of our own with WindowProc, registered like the toolkit's windows, that
// counts the messages the system delivers to it and runs test code for chosen ones.
class TestWindow : public GuiBase {
public:
    explicit TestWindow(DWORD style = WS_POPUP, Rect place = Rect{0, 0, 120, 80}, bool tracksLeave = false);
    ~TestWindow() override;

    void DefaultHandler(Message& m) override;
    void OnPaint(Message& m) override;
    bool ReportError(const Error& error) override;

    int Count(UINT message) const { return message < kCounted ? counts[message] : 0; }

    std::function<void(Message&)> onMessage;  // runs before the default processing
    std::function<void()> onPaint;
    std::function<void(const Error&)> onReport;
    int reports = 0;

private:
    static constexpr UINT kCounted = 0x400;
    int counts[kCounted] = {};
};

// A window that runs WindowProc without being registered with any object.
HWND CreateUnregisteredWindow();

// A control built the way the toolkit's controls are: fields first, then CreateControlWindow.
class TestControl : public Control {
public:
    TestControl(ControlGroup* parent, const wchar_t* className, ControlFlags flags, int32_t id = 7,
                DWORD style = 0);

    void SetBounds(const Rect& r) override;

    int boundsCalls = 0;
    Rect bounds = {};
};

// A windowless group that owns its children and places them where a test says.
class TestGroup : public ControlGroup {
public:
    explicit TestGroup(ControlGroup* parent);
    ~TestGroup() override;

    void AddChild(Control* child) override;
    void RemoveChild(Control* child) override;
    void SetBounds(const Rect& r) override;
    ::SizeLimits SizeLimits() override { return limits; }

    PtrArray children;
    ::SizeLimits limits = {0, 0, kNoSizeLimit, kNoSizeLimit};
    int boundsCalls = 0;
    Rect bounds = {};
};

// A dialog-like form without a tooltip unless asked for one.
class TestForm : public Form {
public:
    explicit TestForm(FormFlags flags = kFormDialog | kFormNoTooltip, GuiBase* owner = nullptr)
        : Form(flags, L"Test Form", owner, 77)
    {
    }

    void DefaultHandler(Message& m) override;

    std::function<void(Message&)> onMessage;
};
