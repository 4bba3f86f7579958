#pragma once
#include <stdint.h>
#include "core/Win32.h"
#include "core/Str.h"

// The exit code of an elevated copy that installed and whose user asked for the program: only its
// non-elevated parent sees it, starts the program and ends with kExitInstalled instead.
constexpr int32_t kExitInstalledStartProgram = 11;

// What a run knows at its end about the program's start.
struct ProgramStartFacts {
    bool silent;
    // The script shows the box and it was ticked when Install was pressed in this run's window.
    bool wanted;
    bool elevatedCopy;
    // The run has administrator rights of its own.
    bool isAdmin;
    // This run's exit code: for a parent, the one its elevated copy ended with.
    int32_t exitCode;
};

enum class ProgramStart {
    None,
    // This run installed and starts the program from its own entry.
    Here,
    // The elevated copy installed it for all users: the parent starts it from that entry.
    FromCopysEntry,
    // The elevated copy ends with kExitInstalledStartProgram and leaves the start to its parent.
    ByParent,
    // The program was wanted, but this run has administrator rights and nobody without them to
    // start it: the log says so.
    Refused,
};

// Whether and how the installed program starts at the end of a run. It never starts with
// administrator rights, and a silent run never starts it.
ProgramStart DecideProgramStart(const ProgramStartFacts& facts);

// Starts the program file of the entry registered in hive, in its installation folder, with this
// process's rights, and returns that file; WinError when there is no such entry or the shell cannot
// start it.
Str StartRegisteredProgram(HKEY hive);
