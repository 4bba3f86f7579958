#pragma once
#include <stdint.h>
#include "core/Win32.h"
#include "core/Str.h"
#include "settings/ExistingInstallation.h"

// The exit code of an elevated copy that installed and whose user asked for the program: only its
// non-elevated parent sees it, starts the program and ends with kExitInstalled instead.
constexpr int32_t kExitInstalledStartProgram = 11;

// What a run knows at its end about the program's start.
struct ProgramStartFacts {
    // The user asked for it: the box was ticked when Install was pressed in this run's window, or a
    // run without the window was given /RUN.
    bool wanted;
    bool elevatedCopy;
    // The run has administrator rights of its own.
    bool isAdmin;
    // This run's exit code: for a parent, the one its elevated copy ended with.
    int32_t exitCode;
};

enum class ProgramStart {
    None,
    // This run has its user's own rights: it installed and starts the program itself.
    Here,
    // The elevated copy installed it for all users: the parent starts it from that entry.
    FromCopysEntry,
    // The elevated copy ends with kExitInstalledStartProgram and leaves the start to its parent.
    ByParent,
    // The run has administrator rights and no parent without them: the desktop's shell starts the
    // program as the desktop's user.
    ThroughDesktop,
};

// Whether and how the installed program starts at the end of a run. It never starts with
// administrator rights.
ProgramStart DecideProgramStart(const ProgramStartFacts& facts);

// Starts the program file of the entry registered in list, in its installation folder, the way
// start says (Here, FromCopysEntry or ThroughDesktop), and returns that file; null when the way is
// the desktop's shell and there is none. WinError when there is no such entry or the program cannot
// be started.
Str StartRegisteredProgram(ProgramList list, ProgramStart start);
