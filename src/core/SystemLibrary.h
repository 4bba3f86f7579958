#pragma once
#include "core/Win32.h"

// Loads a DLL of the system folder, never through the default search order, so that a file of
// that name beside the installer (in a downloads folder, say) is never picked up. Null when the
// library cannot be loaded. The library stays loaded for the life of the process.
HMODULE LoadSystemLibrary(const wchar_t* name);

// Looks up a function of a system DLL that older systems may lack; null when the library or the
// function is missing.
FARPROC FindSystemFunction(const wchar_t* library, const char* function);
