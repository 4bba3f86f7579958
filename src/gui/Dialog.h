#pragma once
#include <stdint.h>
#include "core/Win32.h"
#include "core/Error.h"
#include "gui/Control.h"
#include "gui/Form.h"
#include "gui/GuiBase.h"

// The modal flavour of Form: sized to its content, centred over its owner, which it disables
// while its own message loop runs, and hidden when the loop ends. A subclass builds its content,
// sets the preferred size and calls RunModal; one of its handlers stores a result and calls
// EndLoop.
class Dialog : public Form {
public:
    static constexpr int32_t kPreferredWidth = 400;
    static constexpr int32_t kPreferredHeight = 300;

    // A captioned popup of the class "Tarnwell Dialog" owned by owner (or none).
    Dialog(Form* owner, int32_t formId, FormFlags flags = kFormDialog);
    // Re-enables the owner if the dialog still blocks it.
    ~Dialog() override;

    // WM_HELP goes on to the owner as a help request for this dialog's id.
    void DefaultHandler(Message& m) override;
    // An Error escaping a handler goes to the owner's report.
    bool ReportError(const Error& error) override;

    // Sizes the dialog from its preferred size and limits at its monitor's DPI and lets its owner
    // place it (centred over it unless the owner knows better), inside the work area; without an
    // owner it is centred in the work area.
    void Place();
    // Shows the dialog, blocks the owner, focuses defaultButton (when given) and runs the loop.
    void RunModal(Control* defaultButton);

    Form* modalOwner = nullptr;
    bool modalActive = false;
    int32_t preferredWidth = kPreferredWidth;  // 96-dpi units, client area
    int32_t preferredHeight = kPreferredHeight;
};
