#pragma once
#include <stdint.h>
#include "core/Win32.h"
#include "core/Array.h"
#include "core/Str.h"

// What the installer knows at start-up, before it decides what to do. The probes are asked only
// when the decision needs them.
struct StartFacts {
    bool isAdmin;
    StrArray arguments;
    bool preferShared;
    Str programName;
    int32_t systemMajorVersion;
    bool (*perMachineInstalled)(const Str& programName);
    bool (*perMachineUninstallerIn)(const Str& folder);
    // Started by RelaunchElevated: the elevation has already been asked for.
    bool elevatedCopy = false;
};

struct StartDecision {
    bool update = false;
    Str updateFolder;  // the folder of the update form, unchanged
    bool relaunch = false;
    Str relaunchParameters;  // null for a relaunch without parameters
    // An elevated copy that would be relaunched again: the elevation gave it no rights (the prompt
    // switched off for a standard user), and it says so and ends instead.
    bool rightsMissing = false;
};

// The start-up decision: the update form of the command line, and whether a user without rights
// is handed to an elevated copy. On a system without the elevation verb nobody is relaunched: the
// copy would have no more rights and would decide the same again; an elevated copy is never
// relaunched either.
StartDecision DecideStart(const StartFacts& facts);

// Whether the first argument and the folder make the update form ("--UPDATE" or "::UPDATE", any
// case, and a folder).
bool IsUpdateCommand(const StrArray& arguments);
// Whether folder holds the uninstaller of an installation for all users (a file, not a folder).
bool HasPerMachineUninstaller(const Str& folder);
// The parameters that give an elevated copy the update form with folder as its second argument,
// exactly as it is.
Str BuildUpdateLine(const Str& folder);

// The installer from the settings to the end: the decision, the relaunch or the main window, and
// the cleanup. InternalError without an AppContext; every other failure is reported here.
void RunMainFlow();
