#include "core/SystemLibrary.h"
#include <wchar.h>

HMODULE LoadSystemLibrary(const wchar_t* name)
{
    HMODULE module = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    // Systems without the search-path update reject the flag; the full path is just as safe there.
    if (module || GetLastError() != ERROR_INVALID_PARAMETER)
        return module;
    wchar_t path[MAX_PATH];
    UINT length = GetSystemDirectoryW(path, MAX_PATH);
    size_t nameLength = wcslen(name);
    if (length == 0 || length + 1 + nameLength >= MAX_PATH)
        return nullptr;
    path[length] = L'\\';
    wmemcpy(path + length + 1, name, nameLength + 1);
    return LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

FARPROC FindSystemFunction(const wchar_t* library, const char* function)
{
    HMODULE module = LoadSystemLibrary(library);
    return module ? GetProcAddress(module, function) : nullptr;
}

namespace {

void LimitDllSearch()
{
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    if (!kernel)
        return;
    // The low byte holds the major version, the next one the minor: 0x0006 is 6.0, 0x0106 is 6.1.
    DWORD version = GetVersion();
    bool windows60 = LOBYTE(LOWORD(version)) == 6 && HIBYTE(LOWORD(version)) == 0;
    using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD);
    // Looked up at run time, since a direct import would keep the program from starting on systems
    // without it.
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

}  // namespace

void KeepDllSearchInSystemFolder()
{
    LimitDllSearch();
    static const wchar_t* const kLateLibraries[] = {L"msimg32.dll", L"uxtheme.dll"};
    for (const wchar_t* name : kLateLibraries)
        LoadSystemLibrary(name);
}
