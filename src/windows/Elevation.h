#pragma once
#include <stdint.h>
#include "core/Win32.h"
#include <shellapi.h>

class Form;

// Starts a copy of the installer through the elevation prompt, waits for it to end and takes over
// its exit code. A refused prompt or a failed start is told in an alert owned by owner (or none);
// the exit code then stays as it was. The owner, when given, is hidden while the copy runs and not
// shown again: the caller ends its own work afterwards.
void RelaunchElevated(const wchar_t* parameters, Form* owner);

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
