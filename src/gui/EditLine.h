#pragma once
#include <stdint.h>
#include "gui/Control.h"
#include "gui/Geometry.h"

// wantedKeys bits of the edit controls: the keys a field keeps from the dialog manager.
constexpr int32_t kWantEnter = 1;
constexpr int32_t kWantTab = 2;
constexpr int32_t kWantEscape = 4;
constexpr int32_t kWantUpDown = 8;  // EditLine only

// Notification codes an EditLine sends its parent window in WM_COMMAND.
constexpr int32_t kEditNotifyUp = 40000;
constexpr int32_t kEditNotifyDown = 40001;
constexpr int32_t kEditNotifyTab = 40002;
constexpr int32_t kEditNotifyEnter = 40003;
constexpr int32_t kEditNotifyEscape = 40004;

// True for a WM_KEYDOWN, WM_KEYUP or WM_CHAR of Enter, Tab or Escape whose bit is in wantedKeys.
bool KeepsDialogKey(int32_t wantedKeys, UINT message, WPARAM key);

// A one-line input field ("EDIT", auto-scrolling): one text line high, at least seven "o" wide,
// and as wide as its row allows.
class EditLine : public Control {
public:
    static constexpr int32_t kDefaultId = 40004;

    // Empty and shown, with a tab stop and a sunken edge, in the form's font.
    explicit EditLine(ControlGroup* parent);

    ::SizeLimits SizeLimits() override;
    void OnChar(Message& m) override;
    void OnKeyDown(Message& m) override;
    void OnGetDlgCode(Message& m) override;

    int32_t wantedKeys = 0;
    int32_t padY = 4;  // 96-dpi units
    int32_t cachedMinWidth = 0;
    int32_t cachedHeight = 0;
};
