#pragma once
#include "core/Win32.h"
#include "core/Str.h"

// "Software\Microsoft\Windows\CurrentVersion\Uninstall\" followed directly by the program's name:
// the key of the system's list of installed programs, for the test below and for the
// registration.
Str UninstallKeyPath(const Str& name);
// True unless opening the key fails because it (or a key on its path) is not there: a key that
// exists but may not be opened counts as existing.
bool KeyExists(HKEY root, const Str& path);
// Whether the program is registered for all users.
bool PerMachineInstallationExists(const Str& name);
