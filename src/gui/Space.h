#pragma once
#include <stdint.h>
#include "gui/Control.h"
#include "gui/Geometry.h"

// An invisible, windowless spacer. A weak stretcher: it takes room only after the other children
// of its group have reached their maximum. Never shown.
class Space : public Control {
public:
    static constexpr int32_t kAny = -1;

    // Any width and any height.
    explicit Space(ControlGroup* parent);
    // Each of width and height in 96-dpi units, or kAny; such a spacer scales with the DPI.
    Space(ControlGroup* parent, int32_t width, int32_t height);

    ::SizeLimits SizeLimits() override;
    bool HasWeakStretch() override;

    int32_t width = kAny;
    int32_t height = kAny;
    bool scaleWithDpi = false;
};
