#include "gui/CheckMark.h"

#include "core/Error.h"
#include "core/Str.h"
#include "gui/GdiObj.h"

CheckMark::CheckMark(ControlGroup* parent, const wchar_t* label, int32_t markId, bool checked)
    : Control(parent, markId, 0)
{
    CreateControlWindow(this, L"BUTTON", BS_AUTOCHECKBOX, 0);
    FollowFormFont();
    SetText(label);
    SendMsg(BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    Show();
}

::SizeLimits CheckMark::SizeLimits()
{
    ::SizeLimits limits = {50, 20, kNoSizeLimit, 20};
    try {
        Str label = GetText();
        DCRef dc;
        GetDC(dc);
        SelectFontInto(dc);
        SIZE text = {10 * label.Length(), 20};
        if (!GetTextExtentPoint32W(dc.Hdc(), label.Text(), label.Length(), &text))
            text = {10 * label.Length(), 20};
        // The box itself takes 20 pixels at every DPI.
        const int32_t width = text.cx + 2 * Scale(padX) + 20;
        const int32_t height = text.cy + 2 * Scale(padY);
        limits = {width, height, width, height};
    } catch (const Error&) {
        // A box that cannot be measured keeps the default answer.
    }
    return limits;
}
