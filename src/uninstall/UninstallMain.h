#pragma once
#include "core/Win32.h"
#include <stdint.h>
#include "core/Array.h"
#include "core/Str.h"

// The uninstaller's command line: the data file's path and "/S" for a silent run, in any order
// and any case. Other arguments are ignored.
struct UninstallCommand {
    Str dataFile;
    bool silent = false;
};

UninstallCommand ParseUninstallCommand(const StrArray& arguments);

// One program serves under two names: "_unsetup.exe" undoes installations for all users and
// elevates itself, "_unsetupu.exe" (or any other name) undoes installations for the current user
// and never does. The name is the file's long name, however the program was started.
bool ElevatesAsNamed(const Str& programPath);

// The uninstaller from its start to its exit code. Under the name of the uninstaller for all users
// it first hands a user without administrator rights to a copy started through the elevation
// prompt.
int32_t RunUninstallerProcess(HINSTANCE instance);
