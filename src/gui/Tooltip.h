#pragma once
#include "core/Win32.h"
#include <stdint.h>
#include "core/Str.h"
#include "gui/Form.h"
#include "gui/Geometry.h"
#include "gui/GuiBase.h"

// The popup that shows the tooltip text of the control under a resting cursor. Every form
// without kFormNoTooltip owns one; at most one is on screen in the process (gTooltipWindow).
class Tooltip : public Form {
public:
    static constexpr int32_t kFormId = 33;
    static constexpr UINT_PTR kTimerId = 101;
    static constexpr uint32_t kTimerMilliseconds = 100;
    // Ticks of rest after the first before the text is asked for.
    static constexpr int32_t kRestTicks = 10;

    explicit Tooltip(Form* ownerForm);
    ~Tooltip() override;

    void OnPaint(Message& m) override;
    void OnTimer(Message& m) override;
    void OnClose(Message& m) override;

    void ShowTooltip();
    void HideTooltip();

    Form* ownerForm = nullptr;
    Str text;
    UINT_PTR timerId = 0;
    int32_t ticks = 0;
    uint8_t pointerLeft = 0;
    uint8_t pointerTop = 0;
    Point dismissedAt = {};
    Point lastCursor = {};
    uint8_t tracking = 0;
    uint8_t dismissedValid = 0;

private:
    void StopTracking();
    void Paint();
};

// Where a tooltip for a text of the measured size (and lineFeeds LF characters) opens beside the
// cursor: towards the middle of the cursor's work area, before clamping.
struct TooltipPlacement {
    Rect bounds;
    bool pointerLeft;
    bool pointerTop;
};
// Sizes are those of 96 dpi scaled to dpi.
TooltipPlacement PlaceTooltip(Point cursor, SIZE textSize, int32_t lineFeeds, const Rect& workArea,
                              int32_t dpi);

// Mouse bookkeeping of the message loop, and the closing of a shown tooltip on input.
extern WPARAM gLastMouseButtons;  // wParam of the last mouse message
extern Point gLastClickPoint;     // screen position of the last button press or release
void FilterTooltipMessage(const MSG& msg);
