#pragma once
#include <stdint.h>
#include "gui/Control.h"
#include "gui/Geometry.h"

// A block of text ("STATIC") that keeps its own line breaks and may wrap at a chosen width.
class StaticText : public Control {
public:
    static constexpr int32_t kId = 33;

    // Follows the form's font, takes the text and is shown.
    StaticText(ControlGroup* parent, const wchar_t* text);

    void SetBounds(const Rect& r) override;
    // Fixed at the measured (and wrapped) text.
    ::SizeLimits SizeLimits() override;

    int32_t padX = 0;  // 96-dpi units
    int32_t padY = 0;
    // 0: no wrapping; positive: wrap width in pixels (not scaled); -N: N average characters.
    int32_t wrapWidth = 0;
};
