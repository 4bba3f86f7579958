#include "core/Win32.h"
#include <commctrl.h>
#include <string>
#include "core/Handles.h"

// Watches an installer's copy from another program, as the system and the user see it:
//   copy-watcher.exe TITLE BAR REPORT
// It waits for the main window named TITLE to show its progress bar, then, until the bar goes,
// sends the window WM_NULL (as the system does before it calls a window not responding) and reads
// the bar's position, each with a limit of one second, and once moves the window by (40, 30). BAR
// receives the bar's screen rectangle after the move, "left top right bottom"; REPORT at the end:
//   answered N slowest MS timeouts T between B moved yes|no in MS
// between counts the answers that found the bar neither empty nor full; the last figure is how long
// the move took.
namespace {

constexpr DWORD kAnswerLimitMs = 1000;
constexpr ULONGLONG kWaitMs = 300000;
constexpr int kMoveX = 40;
constexpr int kMoveY = 30;

struct Watch {
    int answered = 0;
    ULONGLONG slowest = 0;
    int timeouts = 0;
    int between = 0;
    bool moved = false;
    ULONGLONG moveMs = 0;
};

// Written under another name and moved into place, so that the file never shows a part of its line.
bool WriteLine(const wchar_t* path, const char* line)
{
    const std::wstring part = std::wstring(path) + L".part";
    {
        HandleOwner file(CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        DWORD written = 0;
        if (!file.IsValid() || !WriteFile(file.Get(), line, DWORD(lstrlenA(line)), &written, nullptr))
            return false;
    }
    return MoveFileExW(part.c_str(), path, MOVEFILE_REPLACE_EXISTING);
}

HWND VisibleBar(HWND main)
{
    HWND bar = FindWindowExW(main, nullptr, PROGRESS_CLASSW, nullptr);
    return bar && IsWindowVisible(bar) ? bar : nullptr;
}

struct Reply {
    bool answered;
    ULONGLONG took;
};

// One message with the limit.
Reply Ask(HWND window, UINT message, DWORD_PTR& result)
{
    ULONGLONG start = GetTickCount64();
    bool answered = SendMessageTimeoutW(window, message, 0, 0, SMTO_NORMAL, kAnswerLimitMs, &result) != 0;
    return {answered, GetTickCount64() - start};
}

void Count(Watch& watch, const Reply& reply)
{
    if (reply.took > watch.slowest)
        watch.slowest = reply.took;
    if (!reply.answered)
        watch.timeouts++;
}

// Another program's move of the window waits for the window to handle it, like a message.
void MoveOnce(Watch& watch, HWND main)
{
    RECT before;
    GetWindowRect(main, &before);
    ULONGLONG start = GetTickCount64();
    SetWindowPos(main, nullptr, before.left + kMoveX, before.top + kMoveY, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    watch.moveMs = GetTickCount64() - start;
    RECT after;
    GetWindowRect(main, &after);
    watch.moved = after.left == before.left + kMoveX && after.top == before.top + kMoveY;
}

bool WriteBar(HWND bar, const wchar_t* path)
{
    RECT r;
    GetWindowRect(bar, &r);
    char line[80];
    wsprintfA(line, "%d %d %d %d\n", int(r.left), int(r.top), int(r.right), int(r.bottom));
    return WriteLine(path, line);
}

// One round of questions; false once the copy is over. Replies that came after its end, which may
// have waited for the steps after the copy, tell nothing about the copy and do not count.
bool WatchOnce(Watch& watch, HWND main, HWND bar)
{
    DWORD_PTR ignored = 0;
    DWORD_PTR position = 0;
    DWORD_PTR high = 0;
    Reply null = Ask(main, WM_NULL, ignored);
    Reply bar1 = Ask(bar, PBM_GETPOS, position);
    Reply bar2 = Ask(bar, PBM_GETRANGE, high);
    if (!IsWindow(main) || !VisibleBar(main))
        return false;
    for (const Reply& reply : {null, bar1, bar2})
        Count(watch, reply);
    if (null.answered)
        watch.answered++;
    if (bar1.answered && bar2.answered && position > 0 && position < high)
        watch.between++;
    return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 4)
        return 2;
    const ULONGLONG deadline = GetTickCount64() + kWaitMs;
    HWND main = nullptr;
    HWND bar = nullptr;
    while (!bar) {
        if (GetTickCount64() > deadline)
            return 1;
        main = FindWindowW(L"Tarnwell Main Form", argv[1]);
        bar = main ? VisibleBar(main) : nullptr;
        Sleep(5);
    }
    Watch watch;
    bool moveTried = false;
    while (GetTickCount64() < deadline && WatchOnce(watch, main, bar)) {
        if (watch.between > 0 && !moveTried) {
            moveTried = true;
            MoveOnce(watch, main);
            WriteBar(bar, argv[2]);
        }
        Sleep(20);
    }
    char line[160];
    wsprintfA(line, "answered %d slowest %d timeouts %d between %d moved %s in %d\n", watch.answered,
              int(watch.slowest), watch.timeouts, watch.between, watch.moved ? "yes" : "no",
              int(watch.moveMs));
    return WriteLine(argv[3], line) ? 0 : 1;
}
