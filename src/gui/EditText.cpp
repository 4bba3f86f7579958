#include "gui/EditText.h"

#include "gui/GdiObj.h"

namespace {

bool IsKeyMessage(UINT message)
{
    return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR;
}

}  // namespace

EditText::EditText(ControlGroup* parent, const wchar_t* tooltipText)
    : Control(parent, kDefaultId, kControlClientEdge)
{
    CreateControlWindow(this, L"EDIT", ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL, 0);
    if (tooltipText && *tooltipText)
        SetTooltip(tooltipText);
    FollowFormFont();
    Show();
}

::SizeLimits EditText::SizeLimits()
{
    DCRef dc;
    GetDC(dc);
    SelectFontInto(dc);
    const int32_t lineHeight = LineHeight(dc);
    const int32_t padding = 2 * Scale(padY);
    return {50, lineHeight * minLines + padding, kNoSizeLimit, lineHeight * maxLines + padding};
}

// Without wanted keys the box leaves Tab and Enter to the dialog manager, so that in a dialog Tab
// moves on and Enter presses the default button.
void EditText::OnGetDlgCode(Message& m)
{
    const MSG* msg = reinterpret_cast<const MSG*>(m.lParam);
    if (msg && IsKeyMessage(msg->message)) {
        const WPARAM key = msg->wParam;
        if (wantedKeys != 0) {
            if (KeepsDialogKey(wantedKeys, msg->message, key)) {
                m.result = DLGC_WANTALLKEYS;
                return;
            }
        } else if (key == VK_RETURN || key == VK_TAB) {
            m.result = 0;
            return;
        }
    }
    DefaultHandler(m);
}
