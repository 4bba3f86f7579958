#pragma once
#include <stdint.h>
#include "gui/Control.h"
#include "gui/EditLine.h"
#include "gui/Geometry.h"

// A multi-line text box ("EDIT" with a vertical scroll bar), minLines to maxLines lines high.
// In a dialog it leaves Tab and Enter to the dialog manager unless wantedKeys keeps them.
class EditText : public Control {
public:
    static constexpr int32_t kDefaultId = 40001;

    // A non-empty tooltip becomes the control's; shown, with a tab stop and a sunken edge.
    EditText(ControlGroup* parent, const wchar_t* tooltip);

    ::SizeLimits SizeLimits() override;
    void OnGetDlgCode(Message& m) override;

    int32_t wantedKeys = 0;  // kWantEnter, kWantTab, kWantEscape
    int32_t padY = 4;        // 96-dpi units
    int32_t minLines = 1;
    int32_t maxLines = 1000;
};
