#include "gui/GuiBase.h"
#include <wchar.h>
#include "core/AppContext.h"
#include "core/Array.h"

// Holds raw pointers and owns no object; an entry must be removed before its object is deleted.
WindowRegistry gWindowRegistry;
// The tracked window that last had the mouse, or null. EmulateMouseLeave moves it on, and
// DestroyWindowOf clears it.
HWND gHoverWindow;
// Set while ReportOnce runs a ReportError, so that errors raised meanwhile are not reported on top
// of it.
bool gErrorReportActive;
HWND gTooltipWindow;

namespace {

// The current window text; reads what arrives even when the text shrank meanwhile.
Str ReadWindowText(HWND window)
{
    int32_t length = GetWindowTextLengthW(window);
    if (length < 0)
        length = 0;
    Str text = Str::Allocate(length);
    int32_t got = GetWindowTextW(window, text.Buffer(), length + 1);
    if (got < length)
        return Str::FromText(text.Text(), got < 0 ? 0 : got);
    return text;
}

void ChangeStyle(HWND window, LONG add, LONG remove)
{
    LONG style = GetWindowLongW(window, GWL_STYLE);
    LONG changed = (style | add) & ~remove;
    if (changed != style)
        SetWindowLongW(window, GWL_STYLE, changed);
}

bool RectContains(const Rect& r, Point p)
{
    // The right and bottom edges lie outside, as in Win32: a rectangle from 0 to 10 holds x from 0
    // to 9, and an empty one holds no point.
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

class MenuOwner {
public:
    explicit MenuOwner(HMENU menu) : menu(menu) {}
    MenuOwner(const MenuOwner&) = delete;
    MenuOwner& operator=(const MenuOwner&) = delete;
    ~MenuOwner()
    {
        if (menu)
            DestroyMenu(menu);
    }
    HMENU menu;
};

}  // namespace

// Neither destroys the window nor unlinks the object. DestroyWindowOf has to run before this for a
// registered object, or the registry would keep a pointer to freed memory.
GuiBase::~GuiBase() = default;

HWND GuiBase::Handle()
{
    return hwnd;
}

Str GuiBase::GetText()
{
    if (!hwnd)
        throw InternalError();
    return ReadWindowText(hwnd);
}

void GuiBase::SetText(const wchar_t* text)
{
    if (!hwnd)
        throw InternalError();
    const wchar_t* wanted = text ? text : L"";
    int32_t length = static_cast<int32_t>(wcslen(wanted));
    // Setting an equal text would still repaint and notify: the caption would flicker.
    if (GetWindowTextLengthW(hwnd) == length) {
        Str current = ReadWindowText(hwnd);
        if (current.Length() == length && wmemcmp(current.Text(), wanted, length) == 0)
            return;
    }
    SetTextAlways(wanted);
}

void GuiBase::SetTextAlways(const wchar_t* text)
{
    if (!hwnd)
        throw InternalError();
    if (!SetWindowTextW(hwnd, text ? text : L""))
        ThrowLastError();
}

bool GuiBase::IsVisible()
{
    // Reports the state last asked for through Show or Hide, not what Windows says; it can be true
    // before a window exists.
    return visible != 0;
}

void GuiBase::Show()
{
    ShowWith(SW_SHOW);
}

void GuiBase::ShowNoActivate()
{
    ShowWith(SW_SHOWNA);
}

void GuiBase::ShowWith(int command)
{
    if (visible)
        return;
    visible = 1;
    if (!hwnd)
        return;
    if (tabStop)
        ChangeStyle(hwnd, WS_TABSTOP, 0);
    ShowWindow(hwnd, command);
}

void GuiBase::Hide()
{
    if (!visible)
        return;
    visible = 0;
    if (!hwnd)
        return;
    if (tabStop)
        ChangeStyle(hwnd, 0, WS_TABSTOP);
    ShowWindow(hwnd, SW_HIDE);
}

void GuiBase::FillClientRect(RECT& r)
{
    if (!hwnd || !GetClientRect(hwnd, &r))
        r = RECT{0, 0, 0, 0};
}

Rect GuiBase::ClientRect()
{
    RECT r;
    FillClientRect(r);
    return Rect::From(r);
}

void GuiBase::FillWindowRect(RECT& r)
{
    if (!hwnd || !GetWindowRect(hwnd, &r))
        r = RECT{0, 0, 0, 0};
}

Rect GuiBase::WindowRect()
{
    RECT r;
    FillWindowRect(r);
    return Rect::From(r);
}

void GuiBase::SetBounds(const Rect& r)
{
    if (hwnd) {
        // Takes edges but passes a size: {10, 20, 110, 70} becomes 100 by 50 at (10, 20).
        // SWP_NOCOPYBITS drops the old client pixels, so the window is painted afresh.
        SetWindowPos(hwnd, nullptr, r.left, r.top, r.Width(), r.Height(),
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
    }
}

::SizeLimits GuiBase::SizeLimits()
{
    return ::SizeLimits{0, 0, kNoSizeLimit, kNoSizeLimit};
}

Point GuiBase::ScreenToClient(Point p)
{
    POINT converted = {p.x, p.y};
    if (hwnd && ::ScreenToClient(hwnd, &converted))
        return Point{converted.x, converted.y};
    return p;
}

Point GuiBase::ClientToScreen(Point p)
{
    POINT converted = {p.x, p.y};
    if (hwnd && ::ClientToScreen(hwnd, &converted))
        return Point{converted.x, converted.y};
    return p;
}

bool GuiBase::ContainsClientPoint(Point p)
{
    return hwnd && RectContains(ClientRect(), p);
}

bool GuiBase::IsAtScreenPoint(Point p)
{
    // The rectangle alone is not enough: WindowFromPoint rules out spots where another window,
    // including a child, lies on top.
    return hwnd && RectContains(WindowRect(), p) && WindowFromPoint(POINT{p.x, p.y}) == hwnd;
}

bool GuiBase::IsUnderCursor()
{
    POINT cursor;
    return visible && hwnd && GetCursorPos(&cursor) && IsAtScreenPoint(Point{cursor.x, cursor.y});
}

void GuiBase::Invalidate()
{
    if (hwnd)
        ::InvalidateRect(hwnd, nullptr, FALSE);
}

void GuiBase::InvalidateRect(const RECT* r)
{
    if (hwnd)
        ::InvalidateRect(hwnd, r, FALSE);
}

void GuiBase::InvalidateRectErase(const RECT* r, bool erase)
{
    if (hwnd)
        ::InvalidateRect(hwnd, r, erase);
}

void GuiBase::Validate()
{
    if (hwnd)
        ::ValidateRect(hwnd, nullptr);
}

void GuiBase::ValidateRect(const RECT* r)
{
    if (hwnd)
        ::ValidateRect(hwnd, r);
}

void GuiBase::Update()
{
    if (hwnd)
        UpdateWindow(hwnd);
}

void GuiBase::BeginPaint(DCRef& dc)
{
    // The DC stays open until the last DCRef to it goes, which is when EndPaint runs; a copy that
    // is kept prolongs the painting.
    OpenPaintDC(Handle(), dc);
}

void GuiBase::GetDC(DCRef& dc)
{
    OpenWindowDC(Handle(), dc);
}

bool GuiBase::HasCapture()
{
    return hwnd && GetCapture() == hwnd;
}

void GuiBase::SetCapture()
{
    if (hwnd)
        ::SetCapture(hwnd);
}

void GuiBase::ReleaseCapture()
{
    if (HasCapture())
        ::ReleaseCapture();
}

void GuiBase::ShowPopupMenu(int32_t menuId, int32_t x, int32_t y)
{
    if (!hwnd)
        return;
    MenuOwner menu(LoadMenuW(AppContext::Instance(), MAKEINTRESOURCEW(menuId)));
    if (!menu.menu)
        return;
    TrackPopupMenu(GetSubMenu(menu.menu, 0), 0, x, y);
}

void GuiBase::TrackPopupMenu(HMENU menu, uint32_t flags, int32_t x, int32_t y)
{
    if (!hwnd || !menu)
        return;
    Point at = ClientToScreen(Point{x, y});
    UINT trackFlags = TPM_RIGHTBUTTON;
    if (flags & 1)
        trackFlags |= TPM_BOTTOMALIGN;
    if (flags & 2)
        trackFlags |= TPM_RIGHTALIGN;
    ::TrackPopupMenu(menu, trackFlags, at.x, at.y, 0, hwnd, nullptr);
}

void GuiBase::CreateCaret(HBITMAP bitmap, int32_t width, int32_t height)
{
    if (hwnd)
        ::CreateCaret(hwnd, bitmap, width, height);
}

void GuiBase::SetCaretPos(int32_t x, int32_t y)
{
    if (hwnd)
        ::SetCaretPos(x, y);
}

void GuiBase::ShowCaret()
{
    if (hwnd)
        ::ShowCaret(hwnd);
}

void GuiBase::HideCaret()
{
    if (hwnd)
        ::HideCaret(hwnd);
}

UINT_PTR GuiBase::SetTimer(UINT_PTR id, uint32_t milliseconds)
{
    // No callback is given, so ticks arrive as WM_TIMER and reach OnTimer. 0 means there is no
    // timer, for want of a window or because the call failed.
    return hwnd ? ::SetTimer(hwnd, id, milliseconds, nullptr) : 0;
}

void GuiBase::KillTimer(UINT_PTR id)
{
    if (hwnd)
        ::KillTimer(hwnd, id);
}

// Handlers leave their answer in m.result, which WindowProc returns to Windows. An override that
// still wants the system's behaviour has to call the base handler or DefaultHandler itself.
void GuiBase::Dispatch(Message& m)
{
    switch (m.message) {
        case WM_CREATE:
            return OnCreate(m);
        case WM_DESTROY:
            return OnDestroy(m);
        case WM_SIZE:
            return OnSize(m);
        case WM_ACTIVATE:
            // Only the low word holds the activation state; the high word tells whether the window
            // is minimized.
            return LOWORD(m.wParam) == WA_INACTIVE ? OnDeactivate(m) : OnActivate(m);
        case WM_SETFOCUS:
            return OnSetFocus(m);
        case WM_KILLFOCUS:
            return OnKillFocus(m);
        case WM_PAINT:
            return OnPaint(m);
        case WM_CLOSE:
            return OnClose(m);
        case WM_SHOWWINDOW:
            return m.wParam ? OnShow(m) : OnHide(m);
        case WM_ACTIVATEAPP:
            return LOWORD(m.wParam) ? OnAppActivate(m) : OnAppDeactivate(m);
        case WM_CANCELMODE:
            return OnCancelMode(m);
        case WM_NOTIFY:
            return OnNotify(m);
        case WM_CONTEXTMENU:
            return OnContextMenu(m);
        case WM_GETDLGCODE:
            return OnGetDlgCode(m);
        case WM_KEYDOWN:
            return OnKeyDown(m);
        case WM_KEYUP:
            return OnKeyUp(m);
        case WM_CHAR:
            return OnChar(m);
        case WM_COMMAND:
            return OnCommand(m);
        case WM_TIMER:
            return OnTimer(m);
        case WM_HSCROLL:
            return OnHScroll(m);
        case WM_VSCROLL:
            return OnVScroll(m);
        case WM_MOUSEMOVE:
            return OnMouseMove(m);
        // A window class with CS_DBLCLKS gets the double-click message in place of the second
        // press. Sharing the handler keeps that press from being lost, and m.message still tells
        // them apart.
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            return OnLeftButtonDown(m);
        case WM_LBUTTONUP:
            return OnLeftButtonUp(m);
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
            return OnRightButtonDown(m);
        case WM_RBUTTONUP:
            return OnRightButtonUp(m);
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK:
            return OnMiddleButtonDown(m);
        case WM_MBUTTONUP:
            return OnMiddleButtonUp(m);
        case WM_MOUSEWHEEL:
            return OnMouseWheel(m);
        case WM_MOUSELEAVE:
            return OnMouseLeave(m);
        case WM_PRINTCLIENT:
            return OnPrintClient(m);
        default:
            return DefaultHandler(m);
    }
}

void GuiBase::DefaultHandler(Message& m)
{
    // A window never destroys itself on WM_CLOSE: what closing means is the handlers' business.
    if (m.message == WM_CLOSE || !hwnd)
        return;
    m.result = DefWindowProcW(m.window, m.message, m.wParam, m.lParam);
    if (m.message == WM_NCCALCSIZE && m.wParam) {
        // Empty source and destination rectangles: no old client pixels are copied on a resize,
        // the window repaints itself.
        NCCALCSIZE_PARAMS* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(m.lParam);
        params->rgrc[1] = RECT{0, 0, 0, 0};
        params->rgrc[2] = RECT{0, 0, 0, 0};
        m.result = WVR_VALIDRECTS;
    }
}

#define TARNWELL_DEFAULT_HANDLER(name) \
    void GuiBase::name(Message& m)     \
    {                                  \
        DefaultHandler(m);             \
    }
TARNWELL_DEFAULT_HANDLER(OnPaint)
TARNWELL_DEFAULT_HANDLER(OnPrintClient)
TARNWELL_DEFAULT_HANDLER(OnSize)
TARNWELL_DEFAULT_HANDLER(OnCreate)
TARNWELL_DEFAULT_HANDLER(OnDestroy)
TARNWELL_DEFAULT_HANDLER(OnDeactivate)
TARNWELL_DEFAULT_HANDLER(OnActivate)
TARNWELL_DEFAULT_HANDLER(OnAppDeactivate)
TARNWELL_DEFAULT_HANDLER(OnAppActivate)
TARNWELL_DEFAULT_HANDLER(OnShow)
TARNWELL_DEFAULT_HANDLER(OnHide)
TARNWELL_DEFAULT_HANDLER(OnSetFocus)
TARNWELL_DEFAULT_HANDLER(OnKillFocus)
TARNWELL_DEFAULT_HANDLER(OnCancelMode)
TARNWELL_DEFAULT_HANDLER(OnMouseMove)
TARNWELL_DEFAULT_HANDLER(OnLeftButtonDown)
TARNWELL_DEFAULT_HANDLER(OnLeftButtonUp)
TARNWELL_DEFAULT_HANDLER(OnRightButtonDown)
TARNWELL_DEFAULT_HANDLER(OnRightButtonUp)
TARNWELL_DEFAULT_HANDLER(OnMiddleButtonDown)
TARNWELL_DEFAULT_HANDLER(OnMiddleButtonUp)
TARNWELL_DEFAULT_HANDLER(OnMouseWheel)
TARNWELL_DEFAULT_HANDLER(OnMouseLeave)
TARNWELL_DEFAULT_HANDLER(OnVScroll)
TARNWELL_DEFAULT_HANDLER(OnHScroll)
TARNWELL_DEFAULT_HANDLER(OnChar)
TARNWELL_DEFAULT_HANDLER(OnKeyDown)
TARNWELL_DEFAULT_HANDLER(OnKeyUp)
TARNWELL_DEFAULT_HANDLER(OnTimer)
TARNWELL_DEFAULT_HANDLER(OnClose)
TARNWELL_DEFAULT_HANDLER(OnCommand)
TARNWELL_DEFAULT_HANDLER(OnNotify)
TARNWELL_DEFAULT_HANDLER(OnGetDlgCode)
TARNWELL_DEFAULT_HANDLER(OnContextMenu)
#undef TARNWELL_DEFAULT_HANDLER

bool GuiBase::OnIdle()
{
    return false;
}

bool GuiBase::PreTranslate(MSG*)
{
    return false;
}

bool GuiBase::ReportError(const Error&)
{
    return false;
}

// EmulateMouseLeave asks this before it takes a window as the hovered one; where it is false, no
// emulated WM_MOUSELEAVE is sent.
bool GuiBase::TracksMouseLeave()
{
    return ownClass != 0;
}

void GuiBase::HandleMessage(Message& m)
{
    Dispatch(m);
}

LRESULT GuiBase::SendMsg(UINT message, WPARAM wParam, LPARAM lParam)
{
    return hwnd ? SendMessageW(hwnd, message, wParam, lParam) : 0;
}

LRESULT GuiBase::SendCommand(int32_t id, int32_t code)
{
    // The window sends the command to itself with its own handle as the source. id fills the low
    // word and code the high word, so id 5 with code 1 gives 0x00010005; bits above 16 are lost.
    return SendMsg(WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(hwnd));
}

bool GuiBase::PostMsg(UINT message, WPARAM wParam, LPARAM lParam)
{
    // False when there is no window or the message could not be queued.
    return hwnd && PostMessageW(hwnd, message, wParam, lParam);
}

bool GuiBase::PostCommand(int32_t id, int32_t code)
{
    return PostMsg(WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(hwnd));
}

uint32_t WindowRegistry::Bucket(HWND window) noexcept
{
    uint32_t h = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window));
    // Adds the handle divided by the powers of 51 to mix higher bits in: 5202 gives 5202 + 102 + 2
    // = 5306 before the remainder. The result depends on the handle alone, so hwnd must not change
    // while the object is registered.
    return (h + h / 51 + h / 2601 + h / 132651 + h / 6765201) % kBuckets;
}

GuiBase* WindowRegistry::Lookup(HWND window) const noexcept
{
    for (GuiBase* object = heads[Bucket(window)]; object; object = object->next)
        if (object->hwnd == window)
            return object;
    return nullptr;
}

void WindowRegistry::Insert(GuiBase* object) noexcept
{
    if (Lookup(object->hwnd))
        return;
    GuiBase*& head = heads[Bucket(object->hwnd)];
    object->next = head;
    head = object;
}

void WindowRegistry::Remove(GuiBase* object) noexcept
{
    // link points at the pointer that leads to the current entry, so the head and a middle entry
    // are unlinked alike. The match goes by hwnd, which must therefore still be set.
    for (GuiBase** link = &heads[Bucket(object->hwnd)]; *link; link = &(*link)->next) {
        GuiBase* found = *link;
        if (found->hwnd == object->hwnd) {
            *link = found->next;
            found->next = nullptr;
            return;
        }
    }
}

namespace {

// Names handed to RegisterClassW; they live as long as the process.
StrArray gClassNames;

void RegisterClassOrThrow(WNDCLASSW& windowClass)
{
    if (RegisterClassW(&windowClass))
        return;
    // Systems without drop shadows reject the style; the class is still wanted without it.
    windowClass.style &= ~CS_DROPSHADOW;
    if (!RegisterClassW(&windowClass))
        ThrowLastError();
}

}  // namespace

Str RegisterWindowClass(const wchar_t* suffix, HINSTANCE instance, uint32_t classFlags)
{
    static const wchar_t kProduct[] = L"Tarnwell ";
    Str name = Str::Concat(kProduct, static_cast<int32_t>(wcslen(kProduct)), suffix,
                           static_cast<int32_t>(wcslen(suffix)));
    for (int32_t i = 0; i < gClassNames.Count(); i++) {
        Str known = gClassNames.At(i);
        if (known.Length() == name.Length() && wmemcmp(known.Text(), name.Text(), name.Length()) == 0)
            return known;
    }
    gClassNames.Append(name);

    WNDCLASSW windowClass = {};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    if (classFlags & kClassDoubleClicks)
        windowClass.style |= CS_DBLCLKS;
    if (classFlags & kClassDropShadow)
        windowClass.style |= CS_DROPSHADOW;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.cbWndExtra = 30;
    windowClass.hInstance = instance;
    if (classFlags & kClassArrowCursor)
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    else if (classFlags & kClassIBeamCursor)
        windowClass.hCursor = LoadCursorW(nullptr, IDC_IBEAM);
    else if (!(classFlags & kClassNoCursor))
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = name.Text();
    try {
        RegisterClassOrThrow(windowClass);
    } catch (...) {
        gClassNames.Remove(gClassNames.Count() - 1);
        throw;
    }
    return name;
}

namespace {

// An invalid region that stays invalid would bring WM_PAINT back for ever.
void ValidateAfterFailedPaint(HWND window, UINT message)
{
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        if (::BeginPaint(window, &paint))
            EndPaint(window, &paint);
    }
}

void ReportOnce(HWND window, const Error& error)
{
    if (gErrorReportActive)
        return;
    // The handler may have deleted its object; only a registered object is asked.
    GuiBase* object = gWindowRegistry.Lookup(window);
    if (!object)
        return;
    gErrorReportActive = true;
    try {
        object->ReportError(error);
    } catch (...) {
    }
    gErrorReportActive = false;
}

}  // namespace

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    GuiBase* object = gWindowRegistry.Lookup(window);
    if (!object)
        return DefWindowProcW(window, message, wParam, lParam);
    Message m = {window, message, wParam, lParam, 0};
    try {
        object->Dispatch(m);
        return m.result;
    } catch (const Error& error) {
        ValidateAfterFailedPaint(window, message);
        ReportOnce(window, error);
    } catch (...) {
        ValidateAfterFailedPaint(window, message);
    }
    return 0;
}

void EmulateMouseLeave(const MSG& msg)
{
    if ((msg.message == WM_MOUSEMOVE && msg.hwnd) || msg.message == WM_NCMOUSEMOVE) {
        GuiBase* object = gWindowRegistry.Lookup(msg.hwnd);
        if (!object || !object->TracksMouseLeave() || gHoverWindow == msg.hwnd)
            return;
        HWND left = gHoverWindow;
        gHoverWindow = msg.hwnd;
        if (left)
            SendMessageW(left, WM_MOUSELEAVE, 0, 0);
        return;
    }
    if (msg.message != WM_TIMER || !gHoverWindow)
        return;
    if (GetCapture() == gHoverWindow)
        return;
    POINT cursor;
    if (GetCursorPos(&cursor) && WindowFromPoint(cursor) == gHoverWindow)
        return;
    HWND left = gHoverWindow;
    gHoverWindow = nullptr;
    SendMessageW(left, WM_MOUSELEAVE, 0, 0);
}

void DestroyWindowOf(GuiBase& object, WNDPROC* previousProc) noexcept
{
    HWND window = object.hwnd;
    if (!window)
        return;
    if (gHoverWindow == window)
        gHoverWindow = nullptr;
    if (gTooltipWindow == window)
        gTooltipWindow = nullptr;
    if (previousProc && *previousProc) {
        SetWindowLongW(window, GWL_WNDPROC, reinterpret_cast<LONG>(*previousProc));
        *previousProc = nullptr;
    }
    gWindowRegistry.Remove(&object);
    DestroyWindow(window);
    object.hwnd = nullptr;
}
