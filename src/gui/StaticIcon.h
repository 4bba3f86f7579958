#pragma once
#include <stdint.h>
#include "gui/Control.h"
#include "gui/Geometry.h"

// A "STATIC" icon of a fixed size in pixels. The owner sets the size and sends STM_SETICON.
class StaticIcon : public Control {
public:
    // Shown and empty.
    explicit StaticIcon(ControlGroup* parent);

    // Centred horizontally in a wider rectangle, at the top of a taller one.
    void SetBounds(const Rect& r) override;
    ::SizeLimits SizeLimits() override;

    int32_t iconWidth = 0;  // pixels
    int32_t iconHeight = 0;
};
