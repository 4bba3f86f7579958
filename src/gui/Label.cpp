#include "gui/Label.h"

#include "core/Str.h"
#include "gui/GdiObj.h"

Label::Label(ControlGroup* parent, const wchar_t* text) : Control(parent, kId, kControlNoTabStop)
{
    CreateControlWindow(this, L"STATIC", SS_LEFTNOWORDWRAP, 0);
    FollowFormFont();
    SetText(text);
    Show();
}

// A hidden label keeps SS_NOPREFIX, so the dialog manager does not move the focus through its
// mnemonic.
void Label::Show()
{
    if (visible)
        return;
    if (HWND window = Handle()) {
        LONG style = GetWindowLongW(window, GWL_STYLE);
        if (style & SS_NOPREFIX)
            SetWindowLongW(window, GWL_STYLE, style & ~SS_NOPREFIX);
    }
    Control::Show();
}

void Label::ShowNoActivate()
{
    Show();
}

void Label::Hide()
{
    if (!visible)
        return;
    Control::Hide();
    if (HWND window = Handle())
        SetWindowLongW(window, GWL_STYLE, GetWindowLongW(window, GWL_STYLE) | SS_NOPREFIX);
}

void Label::SetBounds(const Rect& r)
{
    Rect placed = r;
    // With a cached height of 20, a rectangle from 10 to 40 places the label from 15 to 35.
    if (r.Height() > cachedHeight) {
        placed.top = r.top + (r.Height() - cachedHeight) / 2;
        placed.bottom = placed.top + cachedHeight;
    }
    Control::SetBounds(placed);
}

::SizeLimits Label::SizeLimits()
{
    int32_t width = 50, height = 20;
    try {
        Str text = GetText();
        DCRef dc;
        GetDC(dc);
        SelectFontInto(dc);
        SIZE size;
        if (!text.IsEmpty()) {
            size = MeasurePrefixedLine(text.Text(), text.Length(), dc);
        } else {
            // Empty text still gets the height of one line; only its width drops to zero.
            size = MeasureSingleLine(L"Wy", 2, dc);
            size.cx = 0;
        }
        const int32_t dpi = Dpi();
        // At 144 dpi a padX of 4 adds 3 + 2 * 6 = 15 pixels to the text width.
        width = size.cx + MulDiv(2, dpi, 96) + 2 * MulDiv(padX, dpi, 96);
        height = size.cy + 2 * MulDiv(padY, dpi, 96);
    } catch (...) {
        // A label that cannot be measured still takes a sensible place in its row.
        width = 50;
        height = 20;
    }
    cachedWidth = width;
    cachedHeight = height;
    return {width, height, width, height};
}
