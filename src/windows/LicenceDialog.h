#pragma once
#include <stdint.h>
#include "core/Win32.h"
#include "gui/Dialog.h"
#include "gui/Form.h"
#include "gui/GuiBase.h"

// The licence text in a modal window: a box of twenty lines and OK. Nothing is accepted or
// changed by it.
class LicenceDialog : public Dialog {
public:
    static constexpr int32_t kFormId = 105;

    // The id that closed the window: 1 for OK or Enter, 2 for Escape or the close box.
    static int32_t Run(Form* owner, const wchar_t* title, const wchar_t* text);

    ~LicenceDialog() override;

    void OnClose(Message& m) override;
    void OnCommand(Message& m) override;

    int32_t resultKind = -1;

private:
    explicit LicenceDialog(Form* owner);
};
