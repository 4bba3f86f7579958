#pragma once
#include "core/Win32.h"
#include "install/InstallProgress.h"

// The engine's user in a silent installation: nobody is there. Nothing is shown, and each question
// gets the answer that cannot loop and loses nothing: a Retry question is answered Cancel, so that
// the installation fails and is rolled back; any other question (the shortcut's) its default.
class SilentProgress : public InstallProgress {
public:
    void SetStatus(const wchar_t* text, const wchar_t* detail) override;
    int Ask(const wchar_t* message, const wchar_t* title, const wchar_t* buttons, AlertIcon icon) override;
    void Tell(const wchar_t* message, const wchar_t* title, AlertIcon icon) override;
    HWND OwnerWindow() override;
    bool Copying(const wchar_t* entryName, uint64_t done, uint64_t total) override;
    void CopyEnded() noexcept override;
};

// The engine's user in an update, which has no window: the status lines go nowhere, the questions
// and messages are alerts without an owner, like the alerts of the start.
class OwnerlessProgress : public InstallProgress {
public:
    void SetStatus(const wchar_t* text, const wchar_t* detail) override;
    int Ask(const wchar_t* message, const wchar_t* title, const wchar_t* buttons, AlertIcon icon) override;
    void Tell(const wchar_t* message, const wchar_t* title, AlertIcon icon) override;
    HWND OwnerWindow() override;
    bool Copying(const wchar_t* entryName, uint64_t done, uint64_t total) override;
    void CopyEnded() noexcept override;
};

// One installation without a window, into gInstall.installDir: silent, or as an update whose alerts
// have no owner. The engine's own failures end here; the exit code tells how it went.
void RunWithoutWindow(bool silent);
