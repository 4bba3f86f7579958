#pragma once
#include <stdint.h>
#include "core/Win32.h"

class Form;

// The first argument of every elevated copy: the copy knows that it was started to have the rights,
// so that it never starts another one when the system's elevation gave it none.
constexpr wchar_t kElevatedCopyMarker[] = L"--ELEVATED";

enum class RelaunchResult {
    Ran,      // the copy ran; its exit code is the process's now
    Refused,  // the user refused the elevation prompt
    Failed,   // the copy could not be started
};

// Starts a copy of the installer through the elevation prompt, with the marker before parameters,
// waits for it to end and takes over its exit code. A refused prompt or a failed start leaves the
// exit code kExitNoElevation and is told in an alert owned by owner (or none), unless quiet. The
// owner, when given, is hidden while the copy runs and not shown again: the caller ends its own
// work afterwards.
RelaunchResult RelaunchElevated(const wchar_t* parameters, Form* owner, bool quiet = false);
// What the alert of a relaunch that did not run says; Refused also stands for a copy that the
// elevation left without rights.
const wchar_t* RelaunchFailureText(RelaunchResult result);
// The alert of a relaunch that did not run.
void ReportRelaunchFailure(RelaunchResult result, Form* owner);

// The major version in the low byte of GetVersion().
int32_t SystemMajorVersion();
// The "runas" verb, and with it the elevation prompt, exists from major version 6 on.
constexpr int32_t kFirstVersionWithElevation = 6;

// IsUserAnAdmin of the shell, imported by ordinal (680) at run time: older shells export it only
// by number.
bool UserIsAdmin();
