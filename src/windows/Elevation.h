#pragma once
#include <stdint.h>
#include "core/Win32.h"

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

// IsUserAnAdmin of the shell, imported by ordinal (680) at run time: older shells export it only
// by number.
bool UserIsAdmin();
