#pragma once
#include "core/Win32.h"
#include <stdint.h>
#include "core/Error.h"
#include "core/Str.h"
#include "gui/GdiObj.h"
#include "gui/Geometry.h"

// The record every handler receives; handlers set result, which WindowProc returns.
struct Message {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result;
};

enum GuiKind : int32_t { kKindPlain = 0, kKindForm = 1, kKindControl = 2 };

// The root of every window object. One window procedure finds the object of a window through
// the WindowRegistry and calls one virtual handler per message. Operations on an object without a
// window do nothing and answer 0, null, false or an empty value unless said otherwise.
class GuiBase {
public:
    GuiBase() noexcept = default;
    GuiBase(const GuiBase&) = delete;
    GuiBase& operator=(const GuiBase&) = delete;

    // Identity, text, visibility and geometry.
    virtual ~GuiBase();
    virtual HWND Handle();
    // InternalError without a window.
    virtual Str GetText();
    // Leaves the window alone when the text is already the same (case-sensitive); null is empty.
    virtual void SetText(const wchar_t* text);
    virtual void SetTextAlways(const wchar_t* text);
    virtual bool IsVisible();
    virtual void Show();
    virtual void ShowNoActivate();
    virtual void Hide();
    virtual void FillClientRect(RECT& r);
    virtual Rect ClientRect();
    virtual void FillWindowRect(RECT& r);
    virtual Rect WindowRect();
    // In the parent's client coordinates (screen coordinates for forms).
    virtual void SetBounds(const Rect& r);
    virtual ::SizeLimits SizeLimits();
    virtual Point ScreenToClient(Point p);
    virtual Point ClientToScreen(Point p);
    virtual bool ContainsClientPoint(Point p);
    virtual bool IsAtScreenPoint(Point p);
    virtual bool IsUnderCursor();

    // Painting, mouse capture, menus, caret and timers.
    virtual void Invalidate();
    virtual void InvalidateRect(const RECT* r);
    virtual void InvalidateRectErase(const RECT* r, bool erase);
    virtual void Validate();
    virtual void ValidateRect(const RECT* r);
    virtual void Update();
    virtual void BeginPaint(DCRef& dc);
    virtual void GetDC(DCRef& dc);
    virtual bool HasCapture();
    virtual void SetCapture();
    virtual void ReleaseCapture();
    virtual void ShowPopupMenu(int32_t menuId, int32_t x, int32_t y);
    // flags bit 0: bottom-align, bit 1: right-align; (x, y) in client coordinates.
    virtual void TrackPopupMenu(HMENU menu, uint32_t flags, int32_t x, int32_t y);
    virtual void CreateCaret(HBITMAP bitmap, int32_t width, int32_t height);
    virtual void SetCaretPos(int32_t x, int32_t y);
    virtual void ShowCaret();
    virtual void HideCaret();
    virtual UINT_PTR SetTimer(UINT_PTR id, uint32_t milliseconds);
    virtual void KillTimer(UINT_PTR id);

    // Dispatch and default processing.
    virtual void Dispatch(Message& m);
    virtual void DefaultHandler(Message& m);

    // One handler per message; each calls DefaultHandler unless overridden.
    virtual void OnPaint(Message& m);
    virtual void OnPrintClient(Message& m);
    virtual void OnSize(Message& m);
    virtual void OnCreate(Message& m);
    virtual void OnDestroy(Message& m);
    virtual void OnDeactivate(Message& m);
    virtual void OnActivate(Message& m);
    virtual void OnAppDeactivate(Message& m);
    virtual void OnAppActivate(Message& m);
    virtual void OnShow(Message& m);
    virtual void OnHide(Message& m);
    virtual void OnSetFocus(Message& m);
    virtual void OnKillFocus(Message& m);
    virtual void OnCancelMode(Message& m);
    virtual void OnMouseMove(Message& m);
    virtual void OnLeftButtonDown(Message& m);
    virtual void OnLeftButtonUp(Message& m);
    virtual void OnRightButtonDown(Message& m);
    virtual void OnRightButtonUp(Message& m);
    virtual void OnMiddleButtonDown(Message& m);
    virtual void OnMiddleButtonUp(Message& m);
    virtual void OnMouseWheel(Message& m);
    virtual void OnMouseLeave(Message& m);
    virtual void OnVScroll(Message& m);
    virtual void OnHScroll(Message& m);
    virtual void OnChar(Message& m);
    virtual void OnKeyDown(Message& m);
    virtual void OnKeyUp(Message& m);
    virtual void OnTimer(Message& m);
    virtual void OnClose(Message& m);
    virtual void OnCommand(Message& m);
    virtual void OnNotify(Message& m);
    virtual void OnGetDlgCode(Message& m);
    virtual void OnContextMenu(Message& m);

    // Loop hooks, errors, mouse leave, sending and posting.
    // True asks for another idle pass before the loop sleeps.
    virtual bool OnIdle();
    // True consumes the queued message.
    virtual bool PreTranslate(MSG* msg);
    virtual bool ReportError(const Error& error);
    virtual bool TracksMouseLeave();
    virtual void HandleMessage(Message& m);
    virtual LRESULT SendMsg(UINT message, WPARAM wParam, LPARAM lParam);
    virtual LRESULT SendCommand(int32_t id, int32_t code);
    virtual bool PostMsg(UINT message, WPARAM wParam, LPARAM lParam);
    virtual bool PostCommand(int32_t id, int32_t code);

    int32_t kind = kKindPlain;
    HWND hwnd = nullptr;
    GuiBase* next = nullptr;  // chain inside one WindowRegistry bucket
    uint8_t visible = 0;
    uint8_t tabStop = 0;
    uint8_t ownClass = 0;
    uint8_t sizeable = 0;
    uint8_t minimizable = 0;

private:
    void ShowWith(int command);
};

// The table from window handle to object: 51 buckets of chains through GuiBase::next.
class WindowRegistry {
public:
    static constexpr uint32_t kBuckets = 51;

    static uint32_t Bucket(HWND window) noexcept;
    GuiBase* Lookup(HWND window) const noexcept;
    // Skipped when an object is already registered under the object's handle.
    void Insert(GuiBase* object) noexcept;
    // Unlinks the first object of the bucket registered under the object's handle.
    void Remove(GuiBase* object) noexcept;

    GuiBase* heads[kBuckets] = {};
};

extern WindowRegistry gWindowRegistry;

// Process-wide state of the dispatch machinery, GUI thread only.
extern HWND gHoverWindow;        // last window that got mouse movement and tracks the leave
extern bool gErrorReportActive;  // an Error is being passed to ReportError
extern HWND gTooltipWindow;      // the tooltip on screen

// Class flags of RegisterWindowClass (the low four ControlFlags bits plus the drop shadow).
constexpr uint32_t kClassArrowCursor = 0x1;
constexpr uint32_t kClassIBeamCursor = 0x2;
constexpr uint32_t kClassNoCursor = 0x4;
constexpr uint32_t kClassDoubleClicks = 0x8;
constexpr uint32_t kClassDropShadow = 0x20;

// "Tarnwell " + suffix, registered once per name; a later request with other flags gets the class
// as first registered. The name lives for the process.
Str RegisterWindowClass(const wchar_t* suffix, HINSTANCE instance, uint32_t classFlags);

// The window procedure of every toolkit window and of every subclassed native control.
LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The WM_MOUSELEAVE emulation, offered every message taken from the queue.
void EmulateMouseLeave(const MSG& msg);

// Unhooks and destroys the object's window: the globals are cleared, a subclassed control's
// procedure (previousProc, when given) is put back, the object leaves the registry, and only then
// is the window destroyed, so the object never sees its own destruction messages.
void DestroyWindowOf(GuiBase& object, WNDPROC* previousProc = nullptr) noexcept;
