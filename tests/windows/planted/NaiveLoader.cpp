// The control of the planting test: loads the planted names the unsafe way, through the default
// search order that starts in the program's own folder, so that the markers show the fixture works.
#include "core/Win32.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    static const wchar_t* const kNames[] = {L"msimg32.dll", L"shcore.dll", L"uxtheme.dll", L"version.dll"};
    int loaded = 0;
    for (const wchar_t* name : kNames)
        loaded += LoadLibraryW(name) != nullptr;
    return loaded;
}
