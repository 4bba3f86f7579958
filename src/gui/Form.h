#pragma once
#include "core/Win32.h"
#include <stdint.h>
#include "core/AlertIcon.h"
#include "core/Array.h"
#include "core/Error.h"
#include "core/Str.h"
#include "gui/Control.h"
#include "gui/GdiObj.h"
#include "gui/Geometry.h"
#include "gui/GuiBase.h"

class Tooltip;

// Creation flags of a form.
using FormFlags = uint32_t;
constexpr FormFlags kFormOverlapped = 0x1;  // WS_OVERLAPPEDWINDOW, WS_EX_APPWINDOW
constexpr FormFlags kFormNoTooltip = 0x2;
constexpr FormFlags kFormDialog = 0x4;           // captioned popup, dialog keys
constexpr FormFlags kFormResizableDialog = 0x8;  // as kFormDialog plus WS_THICKFRAME
constexpr FormFlags kFormBorder = 0x10;
constexpr FormFlags kFormDialogFrame = 0x20;  // WS_DLGFRAME without kFormOverlapped
constexpr FormFlags kFormDropShadow = 0x40;
constexpr FormFlags kFormTopmost = 0x80;
constexpr FormFlags kFormNoActivate = 0x100;
constexpr FormFlags kFormMinimizeBox = 0x200;
constexpr FormFlags kFormToolWindow = 0x400;

// A top-level window with one content control, its fonts and DPI, its tooltip and the message
// loop. WM_CLOSE ends the running loop; the window lives until the object is deleted.
class Form : public ControlGroup {
public:
    // InternalError without an AppContext, WinError when the window cannot be made.
    Form(FormFlags flags, const wchar_t* classSuffix, GuiBase* owner, int32_t formId);
    ~Form() override;

    // Overridden operations of GuiBase and Control.
    void SetBounds(const Rect& r) override;
    ::SizeLimits SizeLimits() override;
    void DefaultHandler(Message& m) override;
    void OnPaint(Message& m) override;
    void OnSize(Message& m) override;
    void OnDeactivate(Message& m) override;
    void OnActivate(Message& m) override;
    void OnClose(Message& m) override;
    bool PreTranslate(MSG* msg) override;
    bool ReportError(const Error& error) override;
    int32_t Id() override;
    GdiObj NormalFont() override;
    GdiObj BoldFont() override;
    Str TooltipTextAt(Point screenPoint) override;
    int32_t IdAt(Point screenPoint) override;
    int32_t Dpi() override;
    void ObtainDC(DCRef& dc) override;
    void RemoveChild(Control* child) override;
    // InternalError for a second content control.
    void AddChild(Control* child) override;

    // Owner, title, menus, icon, accelerators, window state and blocking by a modal form.
    virtual GuiBase* Owner();
    virtual void SetTitle(const wchar_t* text);
    virtual bool IsMenuItemChecked(UINT id);
    virtual void SetMenuItemCheck(UINT id, bool on);
    virtual void CheckMenuItem(UINT id);
    virtual void UncheckMenuItem(UINT id);
    virtual void EnableMenuItem(UINT id, bool on);
    virtual void DeleteMenuItem(UINT id);
    virtual void LoadMenuBar(int32_t resourceId);
    virtual void SetIcon(int32_t resourceId);
    virtual void LoadAccelerators(int32_t resourceId);
    virtual bool IsMaximized();
    virtual void Maximize();
    virtual void Restore();
    virtual bool IsMinimized();
    virtual void Minimize();
    virtual void Unminimize();
    virtual bool IsActive();
    virtual void Activate();
    virtual bool IsBlocked();
    virtual Form* BlockingForm();
    virtual void BlockFor(Form* modal);
    virtual void UnblockFor(Form* modal);

    // DPI, fonts, and forgetting the controls and tooltips that go.
    // Below 96 means detect from the window's monitor.
    virtual void SetDpi(int32_t d);
    virtual int32_t TextHeightOverride();
    virtual void RebuildFonts(int32_t d);
    virtual void ForgetControl(Control* control);
    // The focus is at focus now: in a form with a default button (id IDOK or IDYES), the focused push
    // button looks like the default, since Enter presses it, and with the focus anywhere else the
    // form's own default does.
    virtual void ShowDefaultButton(HWND focus);
    virtual void ForgetTooltip(Tooltip* tooltip);

    // The message loop, idle work and the controls that follow the form's fonts.
    virtual void PumpOnce();
    virtual void RunLoop();
    virtual void DrainMessages();
    virtual void EndLoop();
    virtual void ProcessMessage(MSG* msg);
    virtual bool Idle();
    virtual void EnableDialogKeys();
    virtual void AddIdleHandler(Control* control);
    virtual void RemoveIdleHandler(Control* control);
    virtual void AddFontFollower(Control* control);
    virtual void RemoveFontFollower(Control* control);
    virtual bool PreTranslateApp(MSG* msg);

    // Alerts owned by this form; the position of the chosen button, or -1.
    // pieces is a null-terminated list of at most 16 texts (IndexError beyond).
    virtual int ShowAlertParts(const wchar_t* const* pieces, const wchar_t* title, const wchar_t* buttonList,
                               AlertIcon icon);
    virtual int ShowAlert(const wchar_t* message, const wchar_t* title, const wchar_t* buttonList,
                          AlertIcon icon);
    // Where a dialog of this form (its window rectangle r, in screen pixels) opens: centred over
    // the form. The dialog keeps it inside the work area afterwards.
    virtual void PlaceDialog(Rect& r);

    FormFlags formFlags = 0;
    int32_t formId = 0;
    GuiBase* owner = nullptr;
    Control* content = nullptr;
    uint8_t layoutDone = 0;
    Control* lastFocus = nullptr;
    uint8_t loopExit = 0;
    HACCEL accelerators = nullptr;
    uint8_t dialogKeys = 0;
    Form* blocker = nullptr;
    Tooltip* tooltipForm = nullptr;
    PtrArray idleHandlers;
    int32_t dpi = 0;
    GdiObj normalFont;
    GdiObj boldFont;
    int32_t textHeightOverride = 0;
    PtrArray fontFollowers;

private:
    void DetectDpi();
    void OnDpiChanged(Message& m);
    void MoveDialogFocus(WPARAM wParam, LPARAM lParam);
};

// The fonts of a form at dpi: the message font scaled from the system DPI, and its bold variant.
// Without a message font (the system would not tell) the stock DEFAULT_GUI_FONT, unscaled, and a
// bold font of its face at its cell height. Both targets change only when both fonts exist.
void BuildFormFonts(const LOGFONTW* messageFont, int32_t dpi, int32_t systemDpi, GdiObj& normal,
                    GdiObj& bold);

// Placement on a monitor's work area.
// Shifts r into area; the left and top edges win, an oversized r is cut on the right or bottom.
void ClampRectInto(Rect& r, const Rect& area);
void ClampToWorkArea(Rect& r);
void CenterRectOn(Rect& r, const Rect& other);
// Centred on the work area of the nearest monitor, without clamping.
void CenterInWorkArea(Rect& r);
// The work area of the monitor nearest to r.
Rect WorkAreaNear(const Rect& r);
