#pragma once
#include "core/Win32.h"

// Loads a DLL of the system folder, never through the default search order, so that a file of
// that name beside the installer (in a downloads folder, say) is never picked up. Null when the
// library cannot be loaded. The library stays loaded for the life of the process.
HMODULE LoadSystemLibrary(const wchar_t* name);

// Looks up a function of a system DLL that older systems may lack; null when the library or the
// function is missing.
FARPROC FindSystemFunction(const wchar_t* library, const char* function);

// The same, as a pointer of the function's own type.
template <typename Function>
Function FindSystemFunctionAs(const wchar_t* library, const char* function)
{
    return reinterpret_cast<Function>(reinterpret_cast<void*>(FindSystemFunction(library, function)));
}

// A system function looked up on its first use only. Made at compile time, so that a static one
// needs no guard of its own.
template <typename Function>
class LateSystemFunction {
public:
    constexpr LateSystemFunction(const wchar_t* library, const char* name) : library(library), name(name) {}

    // Null where the system lacks it.
    Function Get()
    {
        if (!looked) {
            looked = true;
            function = FindSystemFunctionAs<Function>(library, name);
        }
        return function;
    }

private:
    const wchar_t* library;
    const char* name;
    bool looked = false;
    Function function = nullptr;
};

// From here on the process loads DLLs from the system folder only. On Windows 6.0 that setting
// makes CoCreateInstance of the shell link fail, so there, as on systems without it, only the
// current folder leaves the search. The libraries that the system's own DLLs load late, on first
// use (the first alert's icon makes user32 load msimg32), are loaded at once from the system
// folder, so they are never searched for, also where only the current folder left the search.
void KeepDllSearchInSystemFolder();
