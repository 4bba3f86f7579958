#include "gui/Control.h"
#include "core/AppContext.h"
#include "core/SystemLibrary.h"
#include "gui/Form.h"

Control::Control(ControlGroup* parent, int32_t id, ControlFlags flags) noexcept
{
    kind = kKindControl;
    this->parent = parent;
    this->id = id;
    this->flags = flags;
}

Control::~Control()
{
    if (kind == kKindControl) {
        if (Form* form = TopForm())
            form->ForgetControl(this);
    }
    if (parent && !(flags & kControlNotMember))
        parent->RemoveChild(this);
    DestroyWindowOf(*this, &previousProc);
    tooltip.Release();
}

void Control::OnSetFocus(Message& m)
{
    DefaultHandler(m);
    if (Form* form = TopForm())
        form->ShowDefaultButton(hwnd);
}

void Control::DefaultHandler(Message& m)
{
    // A hidden control that is asked during dialog navigation must not be handed keys by its own
    // procedure.
    if (m.message == WM_GETDLGCODE && !IsVisible() && !HasFocus()) {
        m.result = DLGC_WANTCHARS;
        return;
    }
    if (previousProc) {
        m.result = CallWindowProcW(previousProc, m.window, m.message, m.wParam, m.lParam);
        return;
    }
    // Reached only without a native procedure. Answering 1 reports the background as erased, so
    // the system does not erase it again.
    if (m.message == WM_ERASEBKGND) {
        m.result = 1;
        return;
    }
    GuiBase::DefaultHandler(m);
}

bool Control::ReportError(const Error& error)
{
    // Errors climb from parent to parent until an override handles them; a control without a
    // parent answers false.
    return parent ? parent->ReportError(error) : false;
}

int32_t Control::Id()
{
    return id;
}

Control* Control::WindowedParent()
{
    for (Control* ancestor = parent; ancestor; ancestor = ancestor->parent)
        if (ancestor->hwnd)
            return ancestor;
    return nullptr;
}

HWND Control::ParentHandle()
{
    Control* windowed = WindowedParent();
    return windowed ? windowed->hwnd : nullptr;
}

HWND Control::HostHandle()
{
    return hwnd ? hwnd : ParentHandle();
}

Form* Control::TopForm()
{
    if (kind != kKindControl)
        return nullptr;
    Control* root = this;
    while (root->parent)
        root = root->parent;
    return root != this && root->kind == kKindForm ? static_cast<Form*>(root) : nullptr;
}

bool Control::HasWeakStretch()
{
    return false;
}

bool Control::IsCollapsed()
{
    return collapsed != 0;
}

void Control::Collapse()
{
    if (!collapsed) {
        collapsed = 1;
        // Only the first call hides the window; repeated calls change nothing.
        Hide();
    }
}

void Control::Uncollapse()
{
    // Clears the mark only. The window stays hidden until something shows it.
    collapsed = 0;
}

bool Control::HasFocus()
{
    return hwnd && GetFocus() == hwnd;
}

void Control::SetFocus()
{
    if (hwnd)
        ::SetFocus(hwnd);
}

void Control::ApplyFormFont(const GdiObj& font, bool)
{
    // Unlike SetFont, this leaves followsFormFont alone, so the control goes on following the
    // form.
    SendMsg(WM_SETFONT, reinterpret_cast<WPARAM>(font.Handle()), 0);
}

void Control::SetFont(const GdiObj& font)
{
    if (followsFormFont)
        UnfollowFormFont();
    SendMsg(WM_SETFONT, reinterpret_cast<WPARAM>(font.Handle()), 0);
}

void Control::SetFontHandle(HFONT font)
{
    if (followsFormFont)
        UnfollowFormFont();
    SendMsg(WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
}

HGDIOBJ Control::SelectFontInto(const DCRef& dc)
{
    HFONT font = reinterpret_cast<HFONT>(SendMsg(WM_GETFONT, 0, 0));
    return font ? SelectFontHandle(font, dc) : nullptr;
}

GdiObj Control::NormalFont()
{
    Form* form = TopForm();
    return form ? form->NormalFont() : GdiObj();
}

GdiObj Control::BoldFont()
{
    Form* form = TopForm();
    return form ? form->BoldFont() : GdiObj();
}

void Control::FollowFormFont()
{
    if (Form* form = TopForm()) {
        // The flag is set only once a form has taken the control in. Without a form the call has
        // no effect and is not made up for later.
        form->AddFontFollower(this);
        followsFormFont = 1;
    }
}

void Control::UnfollowFormFont()
{
    if (!followsFormFont)
        return;
    if (Form* form = TopForm())
        form->RemoveFontFollower(this);
    followsFormFont = 0;
}

Str Control::TooltipTextAt(Point screenPoint)
{
    if (!hwnd || !IsVisible() || !IsAtScreenPoint(screenPoint))
        return Str();
    return tooltip.IsNull() ? Str::FromText(L"", 0) : tooltip;
}

void Control::SetTooltip(const wchar_t* text)
{
    tooltip = Str::FromText(text ? text : L"");
}

int32_t Control::IdAt(Point screenPoint)
{
    return hwnd && IsVisible() && IsAtScreenPoint(screenPoint) ? Id() : 0;
}

int32_t Control::Dpi()
{
    return parent ? parent->Dpi() : SystemDpi();
}

int32_t Control::SystemDpiOf()
{
    return SystemDpi();
}

LRESULT Control::SendToParent(UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND target = ParentHandle();
    return target ? SendMessageW(target, message, wParam, lParam) : 0;
}

LRESULT Control::NotifyParent(int32_t id, int32_t code)
{
    // The id goes into the low word and the code into the high word of wParam, so each must fit in
    // 16 bits.
    return SendToParent(WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(hwnd));
}

bool Control::PostToParent(int32_t id, int32_t code)
{
    HWND target = ParentHandle();
    return target && PostMessageW(target, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(hwnd));
}

void Control::PaintBackground(const DCRef& dc, const Rect& r, Control* requester)
{
    if (parent) {
        parent->PaintBackground(dc, r, requester);
        return;
    }
    HDC hdc = dc.Hdc();
    if (!hdc)
        return;
    RECT area = r.ToRECT();
    SetBkColor(hdc, GetSysColor(COLOR_BTNFACE));
    ExtTextOutW(hdc, 0, 0, ETO_OPAQUE, &area, nullptr, 0, nullptr);
}

void Control::ObtainDC(DCRef& dc)
{
    if (hwnd) {
        GetDC(dc);
        return;
    }
    if (!parent)
        throw InternalError();
    parent->ObtainDC(dc);
}

void CreateControlWindow(Control* control, const wchar_t* className, DWORD style, DWORD exStyle)
{
    HINSTANCE instance = AppContext::Instance();
    ControlFlags flags = control->flags;
    DWORD styleBits = 0;
    if (flags & kControlVScroll)
        styleBits |= WS_VSCROLL;
    if (flags & kControlHScroll)
        styleBits |= WS_HSCROLL;
    if (!(flags & kControlNoTabStop))
        styleBits |= WS_TABSTOP;
    if (flags & kControlBorder)
        styleBits |= WS_BORDER;
    if (flags & kControlClientEdge)
        exStyle |= WS_EX_CLIENTEDGE;
    Str ownName;
    if (flags & kControlOwnClass) {
        ownName = RegisterWindowClass(className, instance, flags & 0xF);
        className = ownName.Text();
        control->ownClass = 1;
    }
    control->tabStop = (styleBits & WS_TABSTOP) ? 1 : 0;
    if (control->parent && !(flags & kControlNotMember))
        control->parent->AddChild(control);
    if (flags & kControlWindowless)
        return;
    HWND window = CreateWindowExW(exStyle, className, nullptr,
                                  style | styleBits | WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 0,
                                  0, control->ParentHandle(), nullptr, instance, nullptr);
    if (!window)
        ThrowLastError();
    control->hwnd = window;
    gWindowRegistry.Insert(control);
    SetWindowLongW(window, GWL_ID, control->id);
    if (flags & kControlOwnClass || control->previousProc)
        return;
    WNDPROC native = reinterpret_cast<WNDPROC>(GetWindowLongW(window, GWL_WNDPROC));
    // A window that already runs our procedure has no native one to fall back to: keeping it as
    // the previous procedure would make the default processing call itself without end.
    if (native == WindowProc)
        return;
    control->previousProc = native;
    SetWindowLongW(window, GWL_WNDPROC, reinterpret_cast<LONG>(WindowProc));
}

int32_t SystemDpi()
{
    static int32_t cached;
    if (cached)
        return cached;
    int32_t dpi = 96;
    if (HDC screen = ::GetDC(nullptr)) {
        dpi = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(nullptr, screen);
        if (dpi < 96)
            dpi = 96;
    }
    cached = dpi;
    return cached;
}

int32_t MonitorDpi(HMONITOR monitor)
{
    using GetDpiForMonitorProc = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    static LateSystemFunction<GetDpiForMonitorProc> late(L"Shcore.dll", "GetDpiForMonitor");
    GetDpiForMonitorProc getDpiForMonitor = late.Get();
    if (!getDpiForMonitor)
        return 0;
    const int kEffectiveDpi = 0;
    UINT dpiX = 0;
    UINT dpiY = 0;
    if (getDpiForMonitor(monitor, kEffectiveDpi, &dpiX, &dpiY) != S_OK)
        return 0;
    return static_cast<int32_t>(dpiY);
}

HICON LoadIconScaled(const wchar_t* name, int32_t width, int32_t height)
{
    using LoadIconWithScaleDownProc = HRESULT(WINAPI*)(HINSTANCE, PCWSTR, int, int, HICON*);
    static LateSystemFunction<LoadIconWithScaleDownProc> late(L"Comctl32.dll", "LoadIconWithScaleDown");
    LoadIconWithScaleDownProc loadIconWithScaleDown = late.Get();
    HICON icon = nullptr;
    if (!loadIconWithScaleDown || loadIconWithScaleDown(nullptr, name, width, height, &icon) != S_OK)
        return nullptr;
    return icon;
}

Str WithoutMnemonics(const Str& text)
{
    const wchar_t* chars = text.Text();
    int32_t length = text.Length();
    int32_t marks = 0;
    // Counts one mark for each "&" and skips the character after it, so the second half of "&&" is
    // not counted. "&Save && Exit" has 13 characters and 2 marks, which leaves 11 for "Save &
    // Exit".
    for (int32_t i = 0; i < length; i++) {
        if (chars[i] == L'&') {
            marks++;
            i++;
        }
    }
    if (marks == 0)
        return text;
    Str shown = Str::Allocate(length - marks);
    wchar_t* out = shown.Buffer();
    for (int32_t i = 0; i < length; i++) {
        // Steps over the mark and copies what follows it. A lone "&" at the very end has nothing
        // after it and is dropped, in line with the count above.
        if (chars[i] == L'&' && ++i == length)
            break;
        *out++ = chars[i];
    }
    return shown;
}
