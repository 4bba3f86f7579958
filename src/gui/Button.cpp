#include "gui/Button.h"

#include <algorithm>
#include "core/Str.h"
#include "gui/GdiObj.h"

namespace {

const wchar_t kAlphabet[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

}  // namespace

Button::Button(ControlGroup* parent, const wchar_t* label, int32_t buttonId, const wchar_t* tooltipText)
    : Control(parent, buttonId, 0)
{
    const bool isDefault = buttonId == IDOK || buttonId == IDYES;
    CreateControlWindow(this, L"BUTTON", isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, 0);
    if (tooltipText && *tooltipText)
        SetTooltip(tooltipText);
    FollowFormFont();
    SetText(label);
    Show();
}

::SizeLimits Button::SizeLimits()
{
    const int32_t dpi = Dpi();
    Str label = GetText();
    DCRef dc;
    GetDC(dc);
    SelectFontInto(dc);
    // Adding 26, half of 52, rounds the average to the nearest pixel: an alphabet 400 pixels wide
    // gives 426 / 52 = 8.
    const int32_t average = (MeasureSingleLine(kAlphabet, 52, dc).cx + 26) / 52;
    const SIZE text = MeasureSingleLine(label.Text(), label.Length(), dc);

    int32_t width;
    if (padX != 0) {
        width = text.cx + 2 * MulDiv(padX, dpi, 96);
    } else {
        // Twelve and a half average characters at least, like the system's own buttons.
        width = std::max<int32_t>(text.cx + 4 * average, (50 * average + 2) / 4);
    }
    // Without padding the height is 14/8 of the text height, rounded: 15 pixels give 214 / 8 = 26.
    const int32_t height = padY != 0 ? text.cy + 2 * MulDiv(padY, dpi, 96) : (14 * text.cy + 4) / 8;
    return {width, height, width, height};
}
