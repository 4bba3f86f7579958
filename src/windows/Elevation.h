#pragma once
#include <stdint.h>
#include "core/Win32.h"
#include <shellapi.h>

class Form;

// The first argument of every elevated copy: the copy knows that it was started to have the rights,
// so that it never starts another one when the system's elevation gave it none.
constexpr wchar_t kElevatedCopyMarker[] = L"--ELEVATED";

enum class RelaunchResult {
    Ran,      // the copy ran; its exit code is the process's now
    Refused,  // the user refused the elevation prompt
    Failed,   // the copy could not be started
};

// Lets go of the installation lock, starts a copy of the installer through the elevation prompt,
// with the marker before parameters, waits for it to end and takes over its exit code. A refused prompt or a
// failed start leaves the exit code kExitNoElevation and is told in an alert owned by owner (or none), unless
// quiet. The owner, when given, is hidden while the copy runs and not shown again: the caller ends its own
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

// The two answers of the system that decide a run for all users, defined on their own in
// Rights.cpp so that the tests can link programs whose answers they choose (tests/rights):
// IsUserAnAdmin of the shell, imported by ordinal (680) at run time, as older shells export it
// only by number; and ShellExecuteExW, which shows the elevation prompt for the "runas" verb.
bool UserIsAdmin();
bool StartElevated(SHELLEXECUTEINFOW& info);
