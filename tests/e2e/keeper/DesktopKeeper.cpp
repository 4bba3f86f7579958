#include "core/Win32.h"
#include "core/Handles.h"

// Starts the desktop of a wine session and keeps it for the scripts that drive windows:
//   desktop-keeper.exe READY
// Wine starts a session's desktop process for the first program that asks for it. On a loaded
// machine that process now and then comes up without a display driver, and then no program of the
// session can make a window ("no driver could be loaded"). The keeper makes a hidden window of its
// own first: exit code 3 tells that the session has no working desktop. Otherwise it creates READY
// and stays, and the session with it, until it is ended with the session, or for ten minutes, the
// longest that a test may run.
namespace {

constexpr int kNoDesktop = 3;
constexpr DWORD kStayMs = 600000;

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2)
        return 2;
    HWND window =
        CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    if (!window)
        return kNoDesktop;
    DestroyWindow(window);
    {
        HandleOwner ready(
            CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!ready.IsValid())
            return 1;
    }
    Sleep(kStayMs);
    return 0;
}
