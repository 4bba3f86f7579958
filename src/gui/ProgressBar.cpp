#include "gui/ProgressBar.h"
#include <commctrl.h>
#include "core/SystemLibrary.h"

namespace {

// The class is registered on request only; the library is the one that the manifest selects.
void RegisterProgressClass()
{
    using InitCommonControlsExProc = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    static bool registered;
    if (registered)
        return;
    auto init = FindSystemFunctionAs<InitCommonControlsExProc>(L"Comctl32.dll", "InitCommonControlsEx");
    INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_PROGRESS_CLASS};
    registered = init && init(&classes);
}

}  // namespace

ProgressBar::ProgressBar(ControlGroup* parent) : Control(parent, -1, kControlNoTabStop | kControlNotMember)
{
    RegisterProgressClass();
    CreateControlWindow(this, PROGRESS_CLASSW, PBS_SMOOTH, 0);
    SendMsg(PBM_SETRANGE32, 0, kSteps);
}

void ProgressBar::SetProgress(uint64_t done, uint64_t total)
{
    int32_t step = 0;
    if (total != 0)
        step = int32_t((done < total ? done : total) * kSteps / total);
    // An unchanged position would still repaint the bar.
    if (step == position)
        return;
    position = step;
    SendMsg(PBM_SETPOS, WPARAM(step), 0);
}
