#include "gui/StaticText.h"

#include "core/Str.h"
#include "gui/GdiObj.h"

namespace {

const wchar_t kAlphabet[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// The width of n average characters of the selected font.
int32_t AverageCharsWidth(const DCRef& dc, int32_t n)
{
    SIZE size = {520, 0};
    if (!GetTextExtentPoint32W(dc.Hdc(), kAlphabet, 52, &size))
        size.cx = 520;
    return (size.cx + 26) * n / 52;
}

}  // namespace

StaticText::StaticText(ControlGroup* parent, const wchar_t* text) : Control(parent, kId, kControlNoTabStop)
{
    CreateControlWindow(this, L"STATIC", SS_LEFT, 0);
    FollowFormFont();
    SetText(text);
    Show();
}

void StaticText::SetBounds(const Rect& r)
{
    const int32_t p = Scale(padX);
    const int32_t q = Scale(padY);
    Control::SetBounds(Rect{r.left + p, r.top + q, r.right - p, r.bottom});
}

::SizeLimits StaticText::SizeLimits()
{
    Str text = GetText();
    DCRef dc;
    GetDC(dc);
    SelectFontInto(dc);
    SIZE size = {0, 0};
    if (wrapWidth == 0) {
        size = MeasureWrapped(text, dc);
    } else {
        const int32_t wrap = wrapWidth > 0 ? wrapWidth : AverageCharsWidth(dc, -wrapWidth);
        RECT r = {0, 0, wrap, 1};
        if (DrawTextW(dc.Hdc(), text.Text(), text.Length(), &r, DT_CALCRECT | DT_NOPREFIX | DT_WORDBREAK))
            size = {r.right, r.bottom};
    }
    const int32_t width = size.cx + 2 * Scale(padX);
    const int32_t height = size.cy + 2 * Scale(padY);
    return {width, height, width, height};
}
