#pragma once
#include <stdint.h>
#include "core/Win32.h"
#include "gui/Control.h"
#include "gui/EntryGroup.h"
#include "gui/Geometry.h"

// A button of a ButtonsBar, and its size.
struct ButtonsBarEntry {
    Control* child;  // owned
    int32_t width;   // filled by SizeLimits
    int32_t height;
};

// A windowless row of buttons aligned to the right, each as wide and as tall as it measures.
// Distances are 96-dpi units, scaled at every layout. Hiding the bar leaves its buttons alone.
class ButtonsBar : public EntryGroup<ButtonsBarEntry> {
public:
    using Entry = ButtonsBarEntry;

    explicit ButtonsBar(ControlGroup* parent);
    ~ButtonsBar() override;

    // Places the buttons from the sizes stored by the last SizeLimits.
    void SetBounds(const Rect& r) override;
    // Fixed: the buttons side by side with gaps and margins.
    ::SizeLimits SizeLimits() override;
    void AddChild(Control* child) override;

    int32_t spacing = 8;
    int32_t marginX = 0;
    int32_t marginTop = 8;
    int32_t marginBottom = 0;
};
