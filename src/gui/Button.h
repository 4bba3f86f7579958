#pragma once
#include <stdint.h>
#include "gui/Control.h"
#include "gui/Geometry.h"

// A native push button sized from its label and font: at least twelve and a half average
// characters wide and one and three quarters text heights high. Ids 1 (IDOK) and 6 (IDYES) get
// the default-button frame. Clicks reach the form as WM_COMMAND with the id.
class Button : public Control {
public:
    // A non-empty tooltip becomes the control's; the label may hold "&" and padding blanks.
    Button(ControlGroup* parent, const wchar_t* label, int32_t id, const wchar_t* tooltip);

    ::SizeLimits SizeLimits() override;

    int32_t padX = 0;  // 96-dpi units; non-zero replaces the text-width rules
    int32_t padY = 0;
};
