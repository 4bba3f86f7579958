#pragma once
#include "core/Win32.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>
#include "core/TestTexts.h"

// Drives an alert through its own message loop, as a user would: a thread timer that, once the
// alert is on screen, records what it shows and then gives it one input per tick. Keys are
// posted to the focused window and clicks to the button, so they pass through the loop's
// PreTranslate and the dialog manager like real input.
enum class Input { Enter, Escape, Click, CloseBox, CloseMessage, CtrlC, ReadClipboard, Help, Call, Letter };

struct Step {
    Input input;
    int button = 0;                            // for Click: position from the left; for Letter: the key
    std::function<void(HWND)> call = nullptr;  // for Call: runs with the alert's window
};

struct AlertSeen {
    bool seen = false;
    HWND window = nullptr;
    HWND ownerWindow = nullptr;
    std::wstring title;
    std::wstring message;
    std::wstring buttons;  // labels from left to right, joined with "|"
    std::wstring focused;  // label of the focused button
    bool focusedIsDefault = false;
    bool hasIcon = false;
    bool closeGreyed = false;
    bool ownerEnabled = true;
    RECT windowRect = {};
    std::wstring clipboard;
};

inline std::wstring ClassOf(HWND window)
{
    wchar_t buffer[256] = {};
    GetClassNameW(window, buffer, 256);
    return buffer;
}

inline std::wstring ReadClipboardText()
{
    std::wstring text;
    if (!OpenClipboard(nullptr))
        return L"(clipboard not available)";
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const wchar_t* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = chars;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

inline BOOL CALLBACK CollectButton(HWND child, LPARAM list)
{
    if (_wcsicmp(ClassOf(child).c_str(), L"Button") == 0)
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
    return TRUE;
}

// The buttons of an alert from left to right.
inline std::vector<HWND> AlertButtons(HWND alert)
{
    std::vector<HWND> buttons;
    EnumChildWindows(alert, CollectButton, reinterpret_cast<LPARAM>(&buttons));
    std::sort(buttons.begin(), buttons.end(), [](HWND a, HWND b) {
        RECT ra, rb;
        GetWindowRect(a, &ra);
        GetWindowRect(b, &rb);
        return ra.left < rb.left;
    });
    return buttons;
}

struct AlertSearch {
    bool visibleOnly;
    HWND found;
};

inline BOOL CALLBACK MatchAlert(HWND window, LPARAM p)
{
    auto* search = reinterpret_cast<AlertSearch*>(p);
    if (ClassOf(window) == L"Tarnwell Dialog" && (!search->visibleOnly || IsWindowVisible(window))) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// The alert window of this thread, visible or not.
inline HWND FindAlert(bool visibleOnly)
{
    AlertSearch search = {visibleOnly, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), MatchAlert, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

class AlertDriver {
public:
    static constexpr int kTimeoutTicks = 100;  // five seconds
    static constexpr int kLastResortId = 53;   // ends any alert's loop

    explicit AlertDriver(std::vector<Step> inputs, HWND ownerWindow = nullptr)
        : steps(std::move(inputs)), owner(ownerWindow)
    {
        gCurrent = this;
        timer = SetTimer(nullptr, 0, 50, Tick);
    }
    ~AlertDriver()
    {
        KillTimer(nullptr, timer);
        gCurrent = nullptr;
        SetControlKey(false);
    }

    AlertSeen seen;
    bool timedOut = false;

private:
    static void SetControlKey(bool down)
    {
        BYTE keys[256] = {};
        GetKeyboardState(keys);
        keys[VK_CONTROL] = keys[VK_LCONTROL] = down ? 0x80 : 0;
        SetKeyboardState(keys);
    }

    static BOOL CALLBACK ObserveStatic(HWND child, LPARAM p)
    {
        auto* seen = reinterpret_cast<AlertSeen*>(p);
        if (_wcsicmp(ClassOf(child).c_str(), L"Static") == 0) {
            if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
                seen->hasIcon = seen->hasIcon || SendMessageW(child, STM_GETICON, 0, 0) != 0;
            else
                seen->message = WindowText(child);
        }
        return TRUE;
    }

    void Observe(HWND alert)
    {
        seen.seen = true;
        seen.window = alert;
        seen.ownerWindow = GetWindow(alert, GW_OWNER);
        seen.title = WindowText(alert);
        GetWindowRect(alert, &seen.windowRect);
        seen.ownerEnabled = owner ? IsWindowEnabled(owner) != FALSE : true;
        seen.closeGreyed =
            (GetMenuState(GetSystemMenu(alert, FALSE), SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED) != 0;
        EnumChildWindows(alert, ObserveStatic, reinterpret_cast<LPARAM>(&seen));
        for (HWND button : AlertButtons(alert))
            seen.buttons += (seen.buttons.empty() ? L"" : L"|") + WindowText(button);
        HWND focus = GetFocus();
        if (focus && GetParent(focus) == alert) {
            seen.focused = WindowText(focus);
            seen.focusedIsDefault = (GetWindowLongW(focus, GWL_STYLE) & 0xF) == BS_DEFPUSHBUTTON;
        }
    }

    static bool IsKey(Input input)
    {
        return input == Input::Enter || input == Input::Escape || input == Input::CtrlC ||
               input == Input::Letter;
    }

    // Another program on the display (a test running beside this one) may hold the activation;
    // the alert is then brought to the front, as a person would click it before typing.
    static bool HasFocus(HWND alert)
    {
        HWND focus = GetFocus();
        if (focus && (focus == alert || IsChild(alert, focus)))
            return true;
        SetForegroundWindow(alert);
        return false;
    }

    // False when the step has to wait: a key goes to the focused control, and on a loaded machine
    // the alert may be shown a while before it has the focus.
    bool Give(const Step& step, HWND alert)
    {
        HWND focus = GetFocus();
        if (IsKey(step.input) && !HasFocus(alert))
            return false;
        switch (step.input) {
            case Input::Enter:
                PostMessageW(focus, WM_KEYDOWN, VK_RETURN, 0x001C0001);
                break;
            case Input::Escape:
                PostMessageW(focus, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
                break;
            case Input::Click: {
                std::vector<HWND> buttons = AlertButtons(alert);
                if (step.button < int(buttons.size())) {
                    HWND button = buttons[step.button];
                    RECT r;
                    GetClientRect(button, &r);
                    LPARAM at = MAKELPARAM(r.right / 2, r.bottom / 2);
                    PostMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, at);
                    PostMessageW(button, WM_LBUTTONUP, 0, at);
                }
                break;
            }
            case Input::CloseBox:
                PostMessageW(alert, WM_SYSCOMMAND, SC_CLOSE, 0);
                break;
            case Input::CloseMessage:
                PostMessageW(alert, WM_CLOSE, 0, 0);
                break;
            case Input::CtrlC:
                SetControlKey(true);
                PostMessageW(focus, WM_KEYDOWN, 'C', 0x002E0001);
                break;
            case Input::ReadClipboard:
                SetControlKey(false);
                seen.clipboard = ReadClipboardText();
                break;
            case Input::Help: {
                HELPINFO help = {sizeof(HELPINFO), HELPINFO_WINDOW, 7, focus, 0, {0, 0}};
                SendMessageW(alert, WM_HELP, 0, reinterpret_cast<LPARAM>(&help));
                break;
            }
            case Input::Call:
                step.call(alert);
                break;
            case Input::Letter:
                // A letter typed without Alt, as TranslateMessage turns its key into a character.
                PostMessageW(focus, WM_CHAR, WPARAM(step.button), 1);
                break;
        }
        return true;
    }

    void OnTick()
    {
        ticks++;
        HWND alert = FindAlert(true);
        // Looked at once it has the focus (which it may get a while after it is shown), so that the
        // focused button is seen; an alert that never gets it is looked at before the time runs out.
        if (alert && !seen.seen) {
            if (HasFocus(alert) || ticks > kTimeoutTicks / 2)
                Observe(alert);
        } else if (alert && next < steps.size() && Give(steps[next], alert)) {
            next++;
        }
        if (ticks > kTimeoutTicks) {
            timedOut = true;
            if (HWND any = FindAlert(false))
                PostMessageW(any, WM_COMMAND, kLastResortId, 0);
        }
    }

    // A system callback: nothing may leave it.
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        try {
            if (gCurrent)
                gCurrent->OnTick();
        } catch (...) {
            ADD_FAILURE() << "the alert driver failed";
        }
    }

    static inline AlertDriver* gCurrent = nullptr;
    std::vector<Step> steps;
    size_t next = 0;
    HWND owner;
    UINT_PTR timer = 0;
    int ticks = 0;
};
