#pragma once
#include "core/Win32.h"
#include <shldisp.h>
#include "core/Handles.h"
#include "core/Str.h"

// The shell of the desktop that the user sees, reached from its window's folder view. What it
// starts runs as the desktop's user with that user's own rights, whatever the rights of the
// process that asks: the way for a run with administrator rights to start a program without them.
class DesktopShell {
public:
    // False when no desktop shell answers: a session without one (a service's, a system without
    // the shell), or a shell that offers no folder view of the desktop.
    bool Find();
    // Asks the shell that Find found to start file in folder and returns once it took the request.
    // WinError naming the file when the file is missing or the shell refuses it.
    void Start(const Str& file, const Str& folder);

private:
    ComPtr<IShellDispatch2> shell;
};
