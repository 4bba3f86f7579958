#pragma once
#include <stdint.h>
#include "gui/Control.h"
#include "gui/Geometry.h"

// A one-line caption ("STATIC", no word wrap). Its "&" mnemonic moves the focus to the next
// control, but only while the label is shown.
class Label : public Control {
public:
    static constexpr int32_t kId = -1;

    // Follows the form's font, takes the text and is shown.
    Label(ControlGroup* parent, const wchar_t* text);

    void Show() override;
    void ShowNoActivate() override;
    void Hide() override;
    // Centred vertically in a taller rectangle.
    void SetBounds(const Rect& r) override;
    // Fixed at the measured text; 50 x 20 when measuring fails in any way.
    ::SizeLimits SizeLimits() override;

    int32_t padX = 0;  // 96-dpi units
    int32_t padY = 0;
    int32_t cachedWidth = 0;  // pixels, from the last SizeLimits
    int32_t cachedHeight = 0;
};
