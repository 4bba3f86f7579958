/*
 * Registers a window class, opens one window and pumps its messages until it is destroyed.
 * WindowProc sends WM_PAINT to Paint and turns WM_DESTROY into a quit message, which ends the loop
 * in wWinMain. The class must be registered before the window is created, and a failure of either
 * ends the process with code 1.
 */
#include "core/Win32.h"

// The program that the example installers carry: one window that says what it is.
namespace {

const wchar_t kClassName[] = L"Tarnwell Example Hello";
const wchar_t kName[] = L"Hello";
// The same version as the installation script's "version".
const wchar_t kVersion[] = L"version 1.0";

void Paint(HWND window)
{
    PAINTSTRUCT paint;
    // BeginPaint also validates the update region; without it WM_PAINT would keep coming back.
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    RECT upper = client;
    // Both halves share this edge: a client height of 161 puts it at 80, with the name just above
    // and the version just below.
    upper.bottom = client.bottom / 2;
    RECT lower = client;
    lower.top = client.bottom / 2;
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, kName, -1, &upper, DT_CENTER | DT_BOTTOM | DT_SINGLELINE);
    DrawTextW(dc, kVersion, -1, &lower, DT_CENTER | DT_TOP | DT_SINGLELINE);
    EndPaint(window, &paint);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        Paint(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show)
{
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A system colour used as a class brush is given as its index plus one.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = kClassName;
    if (!RegisterClassW(&windowClass))
        return 1;
    HWND window = CreateWindowW(kClassName, kName, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 320,
                                200, nullptr, nullptr, instance, nullptr);
    if (!window)
        return 1;
    ShowWindow(window, show);
    MSG message;
    // GetMessageW returns 0 for WM_QUIT but -1 for an error, so the test is for a positive result.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
