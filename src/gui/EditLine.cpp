#include "gui/EditLine.h"

#include "gui/GdiObj.h"

bool KeepsDialogKey(int32_t wantedKeys, UINT message, WPARAM key)
{
    if (message != WM_KEYDOWN && message != WM_KEYUP && message != WM_CHAR)
        return false;
    return (key == VK_RETURN && (wantedKeys & kWantEnter)) || (key == VK_TAB && (wantedKeys & kWantTab)) ||
           (key == VK_ESCAPE && (wantedKeys & kWantEscape));
}

EditLine::EditLine(ControlGroup* parent) : Control(parent, kDefaultId, kControlClientEdge)
{
    CreateControlWindow(this, L"EDIT", ES_AUTOHSCROLL, 0);
    FollowFormFont();
    Show();
}

::SizeLimits EditLine::SizeLimits()
{
    const int32_t dpi = Dpi();
    DCRef dc;
    GetDC(dc);
    SelectFontInto(dc);
    const int32_t height = LineHeight(dc) + 2 * MulDiv(padY, dpi, 96);
    SIZE o = {10, 0};
    if (!GetTextExtentPoint32W(dc.Hdc(), L"o", 1, &o))
        o.cx = 10;
    cachedMinWidth = 7 * o.cx;
    cachedHeight = height;
    return {cachedMinWidth, height, kNoSizeLimit, height};
}

void EditLine::OnChar(Message& m)
{
    // Tab, Enter and Escape have the same values as characters and as key codes, so the VK names
    // fit WM_CHAR.
    switch (m.wParam) {
        case VK_TAB:
            NotifyParent(Id(), kEditNotifyTab);
            return;
        case VK_RETURN:
            NotifyParent(Id(), kEditNotifyEnter);
            return;
        case VK_ESCAPE:
            NotifyParent(Id(), kEditNotifyEscape);
            return;
        default:
            DefaultHandler(m);
    }
}

void EditLine::OnKeyDown(Message& m)
{
    // Arrows are handled here because they produce no WM_CHAR; there the value of VK_UP would be
    // the character "&".
    switch (m.wParam) {
        case VK_UP:
            NotifyParent(Id(), kEditNotifyUp);
            return;
        case VK_DOWN:
            NotifyParent(Id(), kEditNotifyDown);
            return;
        default:
            DefaultHandler(m);
    }
}

void EditLine::OnGetDlgCode(Message& m)
{
    const MSG* msg = reinterpret_cast<const MSG*>(m.lParam);
    // lParam is null when the system asks in general and not about one message; the native answer
    // then stands.
    if (msg && wantedKeys != 0) {
        // Arrows count only in key messages, since a WM_CHAR with the value of VK_DOWN is a typed
        // "(".
        const bool keyUpOrDown = msg->message == WM_KEYDOWN || msg->message == WM_KEYUP;
        const bool arrow = msg->wParam == VK_UP || msg->wParam == VK_DOWN;
        if (KeepsDialogKey(wantedKeys, msg->message, msg->wParam) ||
            (keyUpOrDown && arrow && (wantedKeys & kWantUpDown))) {
            m.result = DLGC_WANTALLKEYS;
            return;
        }
    }
    DefaultHandler(m);
}
