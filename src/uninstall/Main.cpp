#include "core/Win32.h"
#include <stdlib.h>
#include "core/SystemLibrary.h"
#include "uninstall/UninstallMain.h"

// The library's verbose terminate handler pulls in the demangler, tens of kilobytes that an
// uninstaller never needs: an exception that escapes everything ends the process quietly.
namespace __gnu_cxx {
void __verbose_terminate_handler()
{
    abort();
}
}  // namespace __gnu_cxx

namespace {

// The uninstaller's copy runs from the temporary folder, where anybody may have left a DLL named
// like a system one: DLLs come from the system folder only. On Windows 6.0 that setting makes
// CoCreateInstance of the shell link fail, so there, as on systems without it, only the current
// folder leaves the search.
void KeepDllSearchInSystemFolder()
{
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    if (!kernel)
        return;
    DWORD version = GetVersion();
    bool windows60 = LOBYTE(LOWORD(version)) == 6 && HIBYTE(LOWORD(version)) == 0;
    using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);
    auto setDefaultDllDirectories = reinterpret_cast<SetDefaultDllDirectoriesFunction>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "SetDefaultDllDirectories")));
    if (setDefaultDllDirectories && !windows60 && setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32))
        return;
    using SetDllDirectoryFunction = BOOL(WINAPI*)(const wchar_t*);
    auto setDllDirectory = reinterpret_cast<SetDllDirectoryFunction>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "SetDllDirectoryW")));
    if (setDllDirectory)
        setDllDirectory(L"");
}

// The system's own DLLs load some libraries late, on first use: the first alert's icon makes user32
// load msimg32. Loaded now from the system folder, they are never searched for again, also where
// the setting above only takes the current folder out of the search.
void LoadLateSystemLibraries()
{
    static const wchar_t* const kLibraries[] = {L"msimg32.dll", L"uxtheme.dll"};
    for (const wchar_t* name : kLibraries)
        LoadSystemLibrary(name);
}

// Set by the build: the uninstaller for all users elevates, the one for the current user never.
#ifdef TARNWELL_ELEVATING_UNINSTALLER
constexpr bool kElevates = true;
#else
constexpr bool kElevates = false;
#endif

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    KeepDllSearchInSystemFolder();
    LoadLateSystemLibraries();
    return RunUninstallerProcess(instance, kElevates);
}
