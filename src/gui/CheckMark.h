#pragma once
#include <stdint.h>
#include "gui/Control.h"
#include "gui/Geometry.h"

// A native check box that toggles itself; the owner reads it with BM_GETCHECK.
class CheckMark : public Control {
public:
    CheckMark(ControlGroup* parent, const wchar_t* label, int32_t id, bool checked);

    ::SizeLimits SizeLimits() override;

    int32_t padX = 0;  // 96-dpi units
    int32_t padY = 0;
};
