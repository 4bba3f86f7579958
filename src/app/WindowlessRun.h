#pragma once
#include "core/Win32.h"
#include "install/InstallProgress.h"

// What a run without a window shows of its progress: nothing. The status lines go nowhere, no
// shell dialog has an owner, and nobody can ask to stop the copy.
class WindowlessProgress : public InstallProgress {
public:
    void SetStatus(const wchar_t* text, const wchar_t* detail) override;
    HWND OwnerWindow() override;
    bool Copying(const wchar_t* entryName, uint64_t done, uint64_t total) override;
    void CopyEnded() noexcept override;
};

// The engine's user in a silent installation: nobody is there. Nothing is shown, and each question
// gets the answer that cannot loop and loses nothing: a Retry question is answered Cancel, so that
// the installation fails and is rolled back; any other question (the shortcut's) its default.
class SilentProgress : public WindowlessProgress {
public:
    Choice Ask(const wchar_t* message, const wchar_t* title, const ButtonList& buttonList,
               AlertIcon icon) override;
    void Tell(const wchar_t* message, const wchar_t* title, AlertIcon icon) override;
};

// The engine's user in an update: the questions and messages are alerts without an owner, like the
// alerts of the start.
class OwnerlessProgress : public WindowlessProgress {
public:
    Choice Ask(const wchar_t* message, const wchar_t* title, const ButtonList& buttonList,
               AlertIcon icon) override;
    void Tell(const wchar_t* message, const wchar_t* title, AlertIcon icon) override;
};

// One installation without a window, into gInstall.installDir: silent, or as an update whose alerts
// have no owner. The engine's own failures end here; the exit code tells how it went.
void RunWithoutWindow(bool silent);
