#pragma once
#include <stdint.h>
#include "gui/Control.h"

// The system's progress bar, themed where the system draws themes. It takes no focus and joins no
// layout group: its holder places it and deletes it.
class ProgressBar : public Control {
public:
    // Steps from the empty bar to the full one: finer than the pixels of any bar.
    static constexpr int32_t kSteps = 10000;

    // Hidden and empty. WinError when the system has no progress bars.
    explicit ProgressBar(ControlGroup* parent);

    // Fills done of total; an empty total leaves the bar empty.
    void SetProgress(uint64_t done, uint64_t total);

private:
    int32_t position = 0;
};
