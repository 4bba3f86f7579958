#include "gui/Form.h"
#include <wchar.h>
#include <new>
#include "core/AppContext.h"
#include "gui/AlertDialog.h"
#include "gui/Tooltip.h"

// RebuildFonts passes this size to the system as cbSize; without the last field the structure
// would be 500 bytes.
static_assert(sizeof(NONCLIENTMETRICSW) == 504, "the metrics must include iPaddedBorderWidth");

namespace {

void ComposeStyles(FormFlags flags, DWORD& style, DWORD& exStyle, uint8_t& dialogKeys)
{
    style = 0;
    exStyle = 0;
    if (flags & kFormOverlapped) {
        style = WS_OVERLAPPEDWINDOW;
        exStyle = WS_EX_APPWINDOW;
        if (flags & kFormToolWindow)
            exStyle |= WS_EX_TOOLWINDOW;
    } else {
        style = WS_POPUP;
        if (flags & (kFormDialog | kFormResizableDialog)) {
            style |= WS_CAPTION | WS_SYSMENU;
            exStyle |= WS_EX_DLGMODALFRAME;
            if (flags & kFormResizableDialog)
                style |= WS_THICKFRAME;
            dialogKeys = 1;
        }
        if (flags & kFormToolWindow) {
            style |= WS_CAPTION | WS_SYSMENU;
            exStyle |= WS_EX_TOOLWINDOW;
        }
        if (flags & kFormDialogFrame) {
            style |= WS_DLGFRAME;
            exStyle |= WS_EX_DLGMODALFRAME;
        }
    }
    if (flags & kFormTopmost)
        exStyle |= WS_EX_TOPMOST;
    if (flags & kFormNoActivate)
        exStyle |= WS_EX_NOACTIVATE;
    if (flags & kFormMinimizeBox)
        style |= WS_MINIMIZEBOX;
    if (flags & kFormBorder)
        style |= WS_BORDER;
    style |= WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
}

// A form that cannot be resized offers only Move and Close, and Minimize and Restore when it has
// a minimize box.
void TrimSystemMenu(HWND window, bool minimizable)
{
    HMENU menu = GetSystemMenu(window, FALSE);
    if (!menu)
        return;
    DeleteMenu(menu, SC_MAXIMIZE, MF_BYCOMMAND);
    DeleteMenu(menu, SC_SIZE, MF_BYCOMMAND);
    if (!minimizable) {
        DeleteMenu(menu, SC_RESTORE, MF_BYCOMMAND);
        DeleteMenu(menu, SC_MINIMIZE, MF_BYCOMMAND);
    }
    UINT state = GetMenuState(menu, 1, MF_BYPOSITION);
    if (state != static_cast<UINT>(-1) && (state & MF_SEPARATOR))
        DeleteMenu(menu, 1, MF_BYPOSITION);
}

bool IsSizingCommand(WPARAM command, bool minimizable)
{
    // The system uses the low four bits of the command itself, for instance for the edge being
    // dragged, so they are masked off before comparing.
    switch (command & 0xFFF0) {
        case SC_SIZE:
        case SC_MAXIMIZE:
            return true;
        case SC_MINIMIZE:
        case SC_RESTORE:
            return !minimizable;
        default:
            return false;
    }
}

int32_t ClampSize(int32_t size, int32_t minimum, int32_t maximum)
{
    if (size > maximum)
        size = maximum;
    return size < minimum ? minimum : size;
}

// The follower and idle lists store untyped pointers. The cast back is valid because the add
// methods take a Control*, so nothing else may be put into those lists.
Control* AsControl(void* element)
{
    return static_cast<Control*>(element);
}

}  // namespace

Form::Form(FormFlags flags, const wchar_t* classSuffix, GuiBase* owner, int32_t formId)
    : ControlGroup(nullptr, 0, 0)
{
    kind = kKindForm;
    this->formId = formId;
    this->owner = owner;
    formFlags = flags;
    HINSTANCE instance = AppContext::Instance();
    uint32_t classFlags =
        (flags & kFormDropShadow) ? kClassArrowCursor | kClassDropShadow : kClassArrowCursor;
    Str className = RegisterWindowClass(classSuffix, instance, classFlags);

    DWORD style = 0;
    DWORD exStyle = 0;
    ComposeStyles(flags, style, exStyle, dialogKeys);
    Rect place = {CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT};
    HWND ownerWindow = nullptr;
    int32_t width = CW_USEDEFAULT;
    int32_t height = CW_USEDEFAULT;
    if (owner) {
        place = owner->WindowRect();
        width = place.Width();
        height = place.Height();
        ownerWindow = owner->Handle();
    }
    hwnd = CreateWindowExW(exStyle, className.Text(), nullptr, style, place.left, place.top, width, height,
                           ownerWindow, nullptr, instance, nullptr);
    if (!hwnd)
        ThrowLastError();
    // From here a failure unwinds through ~Control, which unhooks and destroys the window.
    gWindowRegistry.Insert(this);
    sizeable = (flags & (kFormOverlapped | kFormResizableDialog)) ? 1 : 0;
    minimizable = (flags & kFormMinimizeBox) ? 1 : 0;
    if (!sizeable)
        TrimSystemMenu(hwnd, minimizable);
    if (!(flags & kFormNoTooltip)) {
        tooltipForm = new (std::nothrow) Tooltip(this);
        if (!tooltipForm)
            throw MemoryError();
    }
}

Form::~Form()
{
    if (hwnd && gHoverWindow == hwnd)
        gHoverWindow = nullptr;
    if (hwnd && gTooltipWindow == hwnd)
        gTooltipWindow = nullptr;
    delete tooltipForm;
    delete content;
    DestroyWindowOf(*this, &previousProc);
    fontFollowers.Release();
    boldFont.Release();
    normalFont.Release();
    idleHandlers.Release();
}

void Form::SetBounds(const Rect& r)
{
    layoutDone = 0;
    GuiBase::SetBounds(r);
    // The move may already have laid the content out through WM_SIZE.
    if (content && !layoutDone)
        content->SetBounds(ClientRect());
}

::SizeLimits Form::SizeLimits()
{
    // Called for their effect: the DPI is detected and the fonts exist before the content measures
    // itself.
    Dpi();
    NormalFont();
    int32_t frameWidth = 0;
    int32_t frameHeight = 0;
    Rect window = WindowRect();
    // Windows parks a minimized window near -32000, so a corner that far out means the window
    // rectangle says nothing about the frame.
    if (window.left > -30000 && window.top > -30000) {
        Rect client = ClientRect();
        frameWidth = window.Width() - client.Width();
        frameHeight = window.Height() - client.Height();
    } else {
        // A minimized window has no frame to measure: ask the system for one at 96 dpi.
        RECT frame = {0, 0, 0, 0};
        AdjustWindowRectEx(&frame, GetWindowLongW(hwnd, GWL_STYLE), GetMenu(hwnd) != nullptr,
                           GetWindowLongW(hwnd, GWL_EXSTYLE));
        // Each edge is scaled on its own: at 144 dpi, edges of -8 and 8 become -12 and 12, a frame
        // width of 24.
        frameWidth = MulDiv(frame.right, dpi, 96) - MulDiv(frame.left, dpi, 96);
        frameHeight = MulDiv(frame.bottom, dpi, 96) - MulDiv(frame.top, dpi, 96);
    }
    ::SizeLimits limits = content ? content->SizeLimits() : ::SizeLimits{0, 0, kNoSizeLimit, kNoSizeLimit};
    // The content's limits cover the client area only, while callers compare them with whole
    // window sizes.
    limits.minWidth += frameWidth;
    limits.maxWidth += frameWidth;
    limits.minHeight += frameHeight;
    limits.maxHeight += frameHeight;
    return limits;
}

void Form::DefaultHandler(Message& m)
{
    switch (m.message) {
        case WM_ERASEBKGND:
            m.result = 1;
            return;
        case WM_GETMINMAXINFO: {
            ::SizeLimits limits = SizeLimits();
            MINMAXINFO* info = reinterpret_cast<MINMAXINFO*>(m.lParam);
            info->ptMinTrackSize = POINT{limits.minWidth, limits.minHeight};
            info->ptMaxTrackSize = POINT{limits.maxWidth, limits.maxHeight};
            return;
        }
        case WM_SYSCOMMAND:
            // Dropped even when sent as messages: the trimmed menu alone would not stop them.
            if (!sizeable && IsSizingCommand(m.wParam, minimizable))
                return;
            break;
        case WM_DPICHANGED:
            OnDpiChanged(m);
            return;
        case WM_NEXTDLGCTL:
            MoveDialogFocus(m.wParam, m.lParam);
            return;
    }
    GuiBase::DefaultHandler(m);
}

// IsDialogMessageW moves the focus for a label's mnemonic by sending WM_NEXTDLGCTL, which only the
// system's dialog procedure answers; a form answers it the same way, so Alt and a label's letter
// reach the control after the label.
void Form::MoveDialogFocus(WPARAM wParam, LPARAM lParam)
{
    HWND target =
        LOWORD(lParam) ? reinterpret_cast<HWND>(wParam) : GetNextDlgTabItem(hwnd, GetFocus(), wParam != 0);
    if (!target)
        return;
    ::SetFocus(target);
    if (SendMessageW(target, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
        SendMessageW(target, EM_SETSEL, 0, -1);
}

namespace {

// Known by class and style: a hidden control's answer to WM_GETDLGCODE hides what it is.
bool IsPushButton(HWND window)
{
    wchar_t name[8];
    if (GetClassNameW(window, name, 8) == 0 || _wcsicmp(name, L"Button") != 0)
        return false;
    LONG type = GetWindowLongW(window, GWL_STYLE) & BS_TYPEMASK;
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

bool LooksDefault(HWND button)
{
    return (GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
}

BOOL CALLBACK FindFormDefault(HWND child, LPARAM lParam)
{
    int id = GetDlgCtrlID(child);
    if ((id == IDOK || id == IDYES) && IsPushButton(child)) {
        *reinterpret_cast<HWND*>(lParam) = child;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK MarkDefault(HWND child, LPARAM lParam)
{
    HWND chosen = reinterpret_cast<HWND>(lParam);
    if (!IsPushButton(child))
        return TRUE;
    bool isDefault = LooksDefault(child);
    // Setting the style repaints the button: only a change is worth it.
    if (isDefault != (child == chosen))
        SendMessageW(child, BM_SETSTYLE, child == chosen ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
    return TRUE;
}

}  // namespace

// The system's dialog manager does the same for its dialogs, whose procedure a form does not have.
void Form::ShowDefaultButton(HWND focus)
{
    if (!hwnd)
        return;
    // A form without a default (an alert of plain choices) has Enter press nothing: no button looks it.
    HWND chosen = nullptr;
    EnumChildWindows(hwnd, FindFormDefault, reinterpret_cast<LPARAM>(&chosen));
    if (chosen && focus && IsChild(hwnd, focus) && IsPushButton(focus))
        chosen = focus;
    EnumChildWindows(hwnd, MarkDefault, reinterpret_cast<LPARAM>(chosen));
}

void Form::OnDpiChanged(Message& m)
{
    Control* kept = content;
    try {
        SetDpi(HIWORD(m.wParam));
        RebuildFonts(dpi);
        Rect suggested = Rect::From(*reinterpret_cast<const RECT*>(m.lParam));
        // The second pass sees the frame that the first one produced.
        for (int pass = 0; pass < 2; pass++) {
            ::SizeLimits limits = SizeLimits();
            int32_t width = ClampSize(suggested.Width(), limits.minWidth, limits.maxWidth);
            int32_t height = ClampSize(suggested.Height(), limits.minHeight, limits.maxHeight);
            int32_t left = suggested.left + (suggested.Width() - width) / 2;
            int32_t top = suggested.top + (suggested.Height() - height) / 2;
            content = nullptr;
            SetBounds(Rect{left, top, left + width, top + height});
            content = kept;
        }
        if (content)
            content->SetBounds(ClientRect());
    } catch (...) {
        content = kept;
    }
}

void Form::OnPaint(Message&)
{
    DCRef dc;
    BeginPaint(dc);
    RECT area;
    FillClientRect(area);
    SetBkColor(dc.Hdc(), GetSysColor(COLOR_BTNFACE));
    // An opaque text call with no text fills the rectangle with the background colour, so no brush
    // is needed.
    ExtTextOutW(dc.Hdc(), 0, 0, ETO_OPAQUE, &area, nullptr, 0, nullptr);
}

void Form::OnSize(Message& m)
{
    DefaultHandler(m);
    if (content) {
        // Tells a SetBounds that is still running that the content has been placed.
        layoutDone = 1;
        content->SetBounds(ClientRect());
    }
}

namespace {

bool IsInside(Control* control, Form* form)
{
    for (Control* ancestor = control->parent; ancestor; ancestor = ancestor->parent)
        if (ancestor == form)
            return true;
    return false;
}

}  // namespace

void Form::OnDeactivate(Message& m)
{
    if (HIWORD(m.wParam) == 0) {
        HWND focus = GetFocus();
        GuiBase* object = focus ? gWindowRegistry.Lookup(focus) : nullptr;
        if (object && object->kind == kKindControl && IsInside(static_cast<Control*>(object), this))
            lastFocus = static_cast<Control*>(object);
    }
    DefaultHandler(m);
}

void Form::OnActivate(Message& m)
{
    DefaultHandler(m);
    if (HIWORD(m.wParam) != 0)
        return;
    // A control destroyed meanwhile has left the registry and is not given the focus.
    if (lastFocus && lastFocus->hwnd && gWindowRegistry.Lookup(lastFocus->hwnd) == lastFocus &&
        IsInside(lastFocus, this))
        lastFocus->SetFocus();
    else if (hwnd)
        ::SetFocus(hwnd);
}

void Form::OnClose(Message&)
{
    // Only ends the loop. The window lives on until the form is deleted, so code after RunLoop can
    // still use it.
    loopExit = 1;
}

bool Form::PreTranslate(MSG* msg)
{
    if (accelerators && TranslateAcceleratorW(hwnd, accelerators, msg))
        return true;
    if (!dialogKeys)
        return false;
    HWND focus = GetFocus();
    if (!IsDialogMessageW(hwnd, msg))
        return false;
    // Wine moves the focus for Tab itself in a window that is no dialog, and then takes the default
    // look from every button, as a dialog without a default would have it.
    if (GetFocus() != focus)
        ShowDefaultButton(GetFocus());
    return true;
}

// The error climbs from owner to owner; a form without one answers false.
bool Form::ReportError(const Error& error)
{
    return owner ? owner->ReportError(error) : false;
}

int32_t Form::Id()
{
    return formId;
}

GdiObj Form::NormalFont()
{
    if (normalFont.IsNull())
        RebuildFonts(dpi);
    return normalFont;
}

GdiObj Form::BoldFont()
{
    if (boldFont.IsNull())
        RebuildFonts(dpi);
    return boldFont;
}

Str Form::TooltipTextAt(Point screenPoint)
{
    return content ? content->TooltipTextAt(screenPoint) : Str();
}

int32_t Form::IdAt(Point screenPoint)
{
    return content ? content->IdAt(screenPoint) : 0;
}

void Form::DetectDpi()
{
    if (hwnd) {
        HMONITOR monitor = MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST);
        int32_t monitorDpi = monitor ? MonitorDpi(monitor) : 0;
        if (monitorDpi) {
            dpi = monitorDpi;
            return;
        }
    }
    dpi = SystemDpi();
}

int32_t Form::Dpi()
{
    if (dpi < 96)
        DetectDpi();
    return dpi;
}

void Form::ObtainDC(DCRef& dc)
{
    if (!hwnd)
        throw InternalError();
    GetDC(dc);
}

void Form::RemoveChild(Control* child)
{
    if (content == child)
        content = nullptr;
}

void Form::AddChild(Control* child)
{
    if (content)
        throw InternalError();
    content = child;
}

GuiBase* Form::Owner()
{
    return owner;
}

void Form::SetTitle(const wchar_t* text)
{
    SetText(text);
}

namespace {

HMENU MenuBarOf(HWND window)
{
    return window ? GetMenu(window) : nullptr;
}

}  // namespace

bool Form::IsMenuItemChecked(UINT id)
{
    HMENU menu = MenuBarOf(hwnd);
    if (!menu)
        return false;
    UINT state = GetMenuState(menu, id, MF_BYCOMMAND);
    // A missing item answers -1, every bit set.
    return state != static_cast<UINT>(-1) && (state & MF_CHECKED);
}

void Form::SetMenuItemCheck(UINT id, bool on)
{
    if (HMENU menu = MenuBarOf(hwnd))
        ::CheckMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

void Form::CheckMenuItem(UINT id)
{
    SetMenuItemCheck(id, true);
}

void Form::UncheckMenuItem(UINT id)
{
    SetMenuItemCheck(id, false);
}

void Form::EnableMenuItem(UINT id, bool on)
{
    if (HMENU menu = MenuBarOf(hwnd))
        ::EnableMenuItem(menu, id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
}

void Form::DeleteMenuItem(UINT id)
{
    if (HMENU menu = MenuBarOf(hwnd))
        DeleteMenu(menu, id, MF_BYCOMMAND);
}

void Form::LoadMenuBar(int32_t resourceId)
{
    if (!hwnd)
        return;
    HMENU menu = LoadMenuW(AppContext::Instance(), MAKEINTRESOURCEW(resourceId));
    if (!menu)
        ThrowLastError();
    HMENU previous = GetMenu(hwnd);
    if (!SetMenu(hwnd, menu)) {
        DWORD code = GetLastError();
        DestroyMenu(menu);
        ThrowWinError(code);
    }
    if (previous)
        DestroyMenu(previous);
}

void Form::SetIcon(int32_t resourceId)
{
    if (!hwnd)
        return;
    HINSTANCE instance = AppContext::Instance();
    int32_t d = Dpi();
    int32_t s = SystemDpiOf();
    auto load = [&](int widthMetric, int heightMetric) {
        return static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(resourceId), IMAGE_ICON,
                                             MulDiv(d, GetSystemMetrics(widthMetric), s),
                                             MulDiv(d, GetSystemMetrics(heightMetric), s), LR_SHARED));
    };
    HICON big = load(SM_CXICON, SM_CYICON);
    if (!big)
        big = LoadIconW(instance, MAKEINTRESOURCEW(resourceId));
    if (!big)
        ThrowLastError();
    SendMsg(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
    if (HICON smallIcon = load(SM_CXSMICON, SM_CYSMICON))
        SendMsg(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon));
}

void Form::LoadAccelerators(int32_t resourceId)
{
    // The member's name is the system's macro; the system call needs its scope.
    HACCEL table = ::LoadAcceleratorsW(AppContext::Instance(), MAKEINTRESOURCEW(resourceId));
    if (!table)
        ThrowLastError();
    accelerators = table;
}

bool Form::IsMaximized()
{
    return hwnd && IsZoomed(hwnd);
}

void Form::Maximize()
{
    // Travels as a system command, so DefaultHandler drops it for a form that is not sizeable.
    SendMsg(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
}

void Form::Restore()
{
    SendMsg(WM_SYSCOMMAND, SC_RESTORE, 0);
}

bool Form::IsMinimized()
{
    return hwnd && IsIconic(hwnd);
}

void Form::Minimize()
{
    SendMsg(WM_SYSCOMMAND, SC_MINIMIZE, 0);
}

void Form::Unminimize()
{
    // The system returns a minimized window to its earlier state, which may be maximized.
    SendMsg(WM_SYSCOMMAND, SC_RESTORE, 0);
}

bool Form::IsActive()
{
    return hwnd && GetActiveWindow() == hwnd;
}

void Form::Activate()
{
    if (hwnd)
        SetActiveWindow(hwnd);
}

bool Form::IsBlocked()
{
    return blocker != nullptr;
}

Form* Form::BlockingForm()
{
    return blocker;
}

void Form::BlockFor(Form* modal)
{
    blocker = modal;
    if (hwnd)
        EnableWindow(hwnd, FALSE);
}

void Form::UnblockFor(Form* modal)
{
    if (blocker != modal)
        return;
    blocker = nullptr;
    if (hwnd)
        EnableWindow(hwnd, TRUE);
}

void Form::SetDpi(int32_t d)
{
    if (d < 96)
        DetectDpi();
    else
        dpi = d;
}

int32_t Form::TextHeightOverride()
{
    return textHeightOverride;
}

// Builds both fonts into locals and assigns them at the end, so a failure on the way leaves the
// old pair in place.
void BuildFormFonts(const LOGFONTW* messageFont, int32_t dpi, int32_t systemDpi, GdiObj& normal, GdiObj& bold)
{
    GdiObj newNormal;
    GdiObj newBold;
    if (messageFont) {
        LOGFONTW font = *messageFont;
        // Scales from the system DPI: a height of -12 at 96 becomes -18 at 144. The sign, which
        // marks a character height, is kept.
        font.lfHeight = MulDiv(font.lfHeight, dpi, systemDpi);
        MakeFont(newNormal, &font);
        font.lfWeight = FW_BOLD;
        MakeFont(newBold, &font);
    } else {
        MakeFont(newNormal, nullptr);
        DCRef screen;
        OpenWindowDC(nullptr, screen);
        // The default font is selected into a screen DC to learn its face and height, from which
        // the bold one is made.
        SelectFont(newNormal, screen);
        Str face = TextFace(screen);
        TEXTMETRICW metrics = {};
        GetTextMetricsW(screen.Hdc(), &metrics);
        MakeBoldFont(newBold, face.Text(), metrics.tmHeight);
    }
    normal = newNormal;
    bold = newBold;
}

void Form::RebuildFonts(int32_t d)
{
    SetDpi(d);
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof(metrics);
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) {
        BuildFormFonts(&metrics.lfMessageFont, dpi, SystemDpi(), normalFont, boldFont);
        textHeightOverride = 0;
    } else {
        BuildFormFonts(nullptr, dpi, SystemDpi(), normalFont, boldFont);
    }
    for (int32_t i = 0; i < fontFollowers.Count(); i++)
        AsControl(fontFollowers.At(i))->ApplyFormFont(normalFont, true);
}

void Form::ForgetControl(Control* control)
{
    RemoveFontFollower(control);
    if (lastFocus == control)
        lastFocus = nullptr;
    RemoveIdleHandler(control);
}

void Form::ForgetTooltip(Tooltip* tooltip)
{
    if (tooltipForm == tooltip)
        tooltipForm = nullptr;
}

void Form::PumpOnce()
{
    MSG msg;
    if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ProcessMessage(&msg);
        return;
    }
    if (loopExit)
        return;
    if (!Idle())
        WaitMessage();
}

void Form::RunLoop()
{
    loopExit = 0;
    while (!loopExit)
        PumpOnce();
}

void Form::DrainMessages()
{
    loopExit = 0;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ProcessMessage(&msg);
        if (loopExit)
            return;
    }
}

void Form::EndLoop()
{
    loopExit = 1;
    // Wakes a loop that sleeps in WaitMessage.
    if (hwnd)
        PostMessageW(hwnd, WM_NULL, 0, 0);
}

void Form::ProcessMessage(MSG* msg)
{
    FilterTooltipMessage(*msg);
    EmulateMouseLeave(*msg);
    HWND top = msg->hwnd;
    while (top && (GetWindowLongW(top, GWL_STYLE) & WS_CHILD)) {
        HWND up = GetParent(top);
        if (!up)
            break;
        top = up;
    }
    // Accelerators and dialog keys are those of the form that owns the message's window.
    if (GuiBase* topObject = top ? gWindowRegistry.Lookup(top) : nullptr) {
        if (topObject->PreTranslate(msg))
            return;
    }
    TranslateMessage(msg);
    DispatchMessageW(msg);
}

bool Form::Idle()
{
    if (blocker)
        return false;
    bool more = false;
    for (int32_t i = 0; i < idleHandlers.Count(); i++)
        if (AsControl(idleHandlers.At(i))->OnIdle())
            more = true;
    return more;
}

void Form::EnableDialogKeys()
{
    dialogKeys = 1;
}

void Form::AddIdleHandler(Control* control)
{
    if (idleHandlers.IndexOf(control) < 0)
        idleHandlers.Append(control);
}

void Form::RemoveIdleHandler(Control* control)
{
    int32_t index = idleHandlers.IndexOf(control);
    if (index >= 0)
        idleHandlers.Remove(index);
}

void Form::AddFontFollower(Control* control)
{
    if (fontFollowers.IndexOf(control) < 0)
        fontFollowers.Append(control);
    control->SendMsg(WM_SETFONT, reinterpret_cast<WPARAM>(normalFont.Handle()), 0);
}

void Form::RemoveFontFollower(Control* control)
{
    int32_t index = fontFollowers.IndexOf(control);
    if (index >= 0)
        fontFollowers.Remove(index);
}

bool Form::PreTranslateApp(MSG*)
{
    return false;
}

int Form::ShowAlertParts(const wchar_t* const* pieces, const wchar_t* title, const wchar_t* buttonList,
                         AlertIcon icon)
{
    Str message = Str::Join(pieces);
    return AlertDialog::Run(this, message.Text(), title, buttonList, icon);
}

void Form::PlaceDialog(Rect& r)
{
    // Keeps the size of r; the result is not fitted to the work area here.
    CenterRectOn(r, WindowRect());
}

int Form::ShowAlert(const wchar_t* message, const wchar_t* title, const wchar_t* buttonList, AlertIcon icon)
{
    return AlertDialog::Run(this, message, title, buttonList, icon);
}

Rect WorkAreaNear(const Rect& r)
{
    RECT area = r.ToRECT();
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    HMONITOR monitor = MonitorFromRect(&area, MONITOR_DEFAULTTONEAREST);
    if (monitor && GetMonitorInfoW(monitor, &info))
        return Rect::From(info.rcWork);
    RECT work = {0, 0, 0, 0};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return Rect::From(work);
}

namespace {

// One axis of ClampRectInto: the low edge wins, an oversized span is cut at the high edge.
void ClampSpan(int32_t& low, int32_t& high, int32_t areaLow, int32_t areaHigh)
{
    if (high > areaHigh) {
        low -= high - areaHigh;
        high = areaHigh;
    }
    if (low < areaLow) {
        high += areaLow - low;
        low = areaLow;
    }
    if (high > areaHigh)
        high = areaHigh;
}

}  // namespace

void ClampRectInto(Rect& r, const Rect& area)
{
    ClampSpan(r.left, r.right, area.left, area.right);
    ClampSpan(r.top, r.bottom, area.top, area.bottom);
}

void ClampToWorkArea(Rect& r)
{
    ClampRectInto(r, WorkAreaNear(r));
}

void CenterRectOn(Rect& r, const Rect& other)
{
    // Both sizes are read before left and top change, since they depend on them. A rectangle wider
    // than the other hangs over on both sides: 160 on 100 starts 30 to the left.
    int32_t width = r.Width();
    int32_t height = r.Height();
    r.left = other.left + (other.Width() - width) / 2;
    r.top = other.top + (other.Height() - height) / 2;
    r.right = r.left + width;
    r.bottom = r.top + height;
}

void CenterInWorkArea(Rect& r)
{
    // Uses the monitor r is already nearest to, so centring does not carry it to another one.
    CenterRectOn(r, WorkAreaNear(r));
}
