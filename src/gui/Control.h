#pragma once
#include "core/Win32.h"
#include <stdint.h>
#include <new>
#include "core/Error.h"
#include "core/Str.h"
#include "gui/GdiObj.h"
#include "gui/Geometry.h"
#include "gui/GuiBase.h"

class ControlGroup;
class Form;

// Creation flags of a control.
using ControlFlags = uint32_t;
constexpr ControlFlags kControlArrowCursor = 0x1;   // own class: arrow cursor
constexpr ControlFlags kControlIBeamCursor = 0x2;   // own class: I-beam (when bit 0 is clear)
constexpr ControlFlags kControlNoCursor = 0x4;      // own class: no class cursor
constexpr ControlFlags kControlDoubleClicks = 0x8;  // own class: CS_DBLCLKS
constexpr ControlFlags kControlOwnClass = 0x10;     // class name is a suffix of an own class
constexpr ControlFlags kControlWindowless = 0x20;
constexpr ControlFlags kControlVScroll = 0x40;
constexpr ControlFlags kControlHScroll = 0x80;
constexpr ControlFlags kControlNoTabStop = 0x200;
constexpr ControlFlags kControlBorder = 0x400;
constexpr ControlFlags kControlClientEdge = 0x800;
constexpr ControlFlags kControlNotMember = 0x1000;  // the parent's AddChild/RemoveChild are skipped

// Everything that lives inside a form: windowless groups and spacers, and child windows of the
// system classes "STATIC", "EDIT" and "BUTTON". A derived constructor sets its own fields and
// then calls CreateControlWindow, so that the parent's AddChild already sees the derived object.
class Control : public GuiBase {
public:
    Control(ControlGroup* parent, int32_t id, ControlFlags flags) noexcept;
    ~Control() override;

    void DefaultHandler(Message& m) override;
    bool ReportError(const Error& error) override;
    // Tells the form, which marks the default button by where the focus is.
    void OnSetFocus(Message& m) override;

    // Identity, ancestry, collapse and focus.
    virtual int32_t Id();
    virtual Control* WindowedParent();
    virtual HWND ParentHandle();
    virtual HWND HostHandle();
    virtual Form* TopForm();
    virtual bool HasWeakStretch();
    virtual bool IsCollapsed();
    virtual void Collapse();
    virtual void Uncollapse();
    virtual bool HasFocus();
    virtual void SetFocus();

    // Fonts.
    virtual void ApplyFormFont(const GdiObj& font, bool flag);
    // Setting a font of its own takes the control out of its form's font followers.
    virtual void SetFont(const GdiObj& font);
    virtual void SetFontHandle(HFONT font);
    // The window's own font (WM_GETFONT) selected into dc; returns the previous font or null.
    virtual HGDIOBJ SelectFontInto(const DCRef& dc);
    virtual GdiObj NormalFont();
    virtual GdiObj BoldFont();
    virtual void FollowFormFont();
    virtual void UnfollowFormFont();

    // Tooltips and hit tests in screen coordinates; null / 0 when not here.
    virtual Str TooltipTextAt(Point screenPoint);
    virtual void SetTooltip(const wchar_t* text);
    virtual int32_t IdAt(Point screenPoint);

    // DPI, notifications, background and drawing.
    virtual int32_t Dpi();
    virtual int32_t SystemDpiOf();
    virtual LRESULT SendToParent(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT NotifyParent(int32_t id, int32_t code);
    virtual bool PostToParent(int32_t id, int32_t code);
    virtual void PaintBackground(const DCRef& dc, const Rect& r, Control* requester);
    // A DC of the nearest window up the chain; InternalError when there is none.
    virtual void ObtainDC(DCRef& dc);

    // A size at 96 dpi scaled to this control's DPI.
    int32_t Scale(int32_t size) { return MulDiv(size, Dpi(), 96); }

    WNDPROC previousProc = nullptr;
    int32_t id = 0;
    ControlFlags flags = 0;
    uint8_t collapsed = 0;
    Str tooltip;
    ControlGroup* parent = nullptr;
    uint8_t followsFormFont = 0;
};

// A control that holds others: the form and the layout groups.
class ControlGroup : public Control {
public:
    using Control::Control;

    // Taking in and letting go of the controls it holds.
    virtual void RemoveChild(Control* child) = 0;
    virtual void AddChild(Control* child) = 0;
};

// Makes the control's window (unless it is windowless) after joining its parent: className is a
// system class, or with kControlOwnClass the suffix of a class of its own. The window starts
// hidden at size 0. WinError when the window cannot be made (the parent already holds the child).
void CreateControlWindow(Control* control, const wchar_t* className, DWORD style, DWORD exStyle);

// A new control of type T, built from args (which joins it to its parent); MemoryError when there
// is no memory for it.
template <typename T, typename... Args>
T* Make(Args... args)
{
    T* made = new (std::nothrow) T(args...);
    if (!made)
        throw MemoryError();
    return made;
}

// The screen's DPI, at least 96; measured once.
int32_t SystemDpi();
// The effective DPI of a monitor, or 0 when the system cannot tell.
int32_t MonitorDpi(HMONITOR monitor);
// A system icon drawn at the wanted size, or null where the system lacks the scaling call.
HICON LoadIconScaled(const wchar_t* name, int32_t width, int32_t height);
// The text as a control shows it: the "&" marks of keyboard letters dropped, "&&" shown as "&".
Str WithoutMnemonics(const Str& text);
