#pragma once
#include <stdint.h>
#include "core/Win32.h"
#include "core/Str.h"

// What the installer knows at start-up, before it decides what to do. The probes are asked only
// when the decision needs them.
struct StartFacts {
    bool isAdmin;
    // The update form of the command line and its folder.
    bool update;
    Str updateFolder;
    bool preferShared;
    Str programName;
    int32_t systemMajorVersion;
    bool (*perMachineInstalled)(const Str& programName);
    bool (*perMachineUninstallerIn)(const Str& folder);
    // Started by RelaunchElevated: the elevation has already been asked for.
    bool elevatedCopy = false;
};

struct StartDecision {
    // Handed to an elevated copy with the same switches.
    bool relaunch = false;
    // An elevated copy that would be relaunched again: the elevation gave it no rights (the prompt
    // switched off for a standard user), and it says so and ends instead.
    bool rightsMissing = false;
};

// The start-up decision: whether a user without rights is handed to an elevated copy, for an
// installation for all users or for an update of one. On a system without the elevation verb
// nobody is relaunched: the copy would have no more rights and would decide the same again; an
// elevated copy is never relaunched either.
StartDecision DecideStart(const StartFacts& facts);

// Whether folder holds the uninstaller of an installation for all users (a file, not a folder).
bool HasPerMachineUninstaller(const Str& folder);

// The installer from the settings to the end: the decision, the relaunch or the main window, and
// the cleanup. InternalError without an AppContext; every other failure is reported here.
void RunMainFlow();
