#include "windows/Elevation.h"

// Nothing else lives in this file: a test program that brings its own definitions of these two
// links none of this one.

bool UserIsAdmin()
{
    constexpr int kIsUserAnAdminOrdinal = 680;
    HMODULE shell = GetModuleHandleW(L"shell32.dll");
    if (!shell)
        return false;
    using IsUserAnAdminFunction = BOOL(WINAPI*)();
    auto isUserAnAdmin = reinterpret_cast<IsUserAnAdminFunction>(
        reinterpret_cast<void*>(GetProcAddress(shell, MAKEINTRESOURCEA(kIsUserAnAdminOrdinal))));
    return isUserAnAdmin && isUserAnAdmin() != 0;
}

bool StartElevated(SHELLEXECUTEINFOW& info)
{
    return ShellExecuteExW(&info) != 0;
}
