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

// The uninstaller from its start to its exit code. The uninstaller for all users (elevates) first
// hands a user without administrator rights to a copy started through the elevation prompt.
int32_t RunUninstallerProcess(HINSTANCE instance, bool elevates);
