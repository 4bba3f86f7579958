#pragma once
#include "core/Win32.h"
#include <stdint.h>
#include "core/AlertIcon.h"
#include "core/Error.h"

// Everything the installation engine shows its user and asks of them: the main window answers with
// its status lines and alerts, and a run without a window can answer without one.
class InstallProgress {
public:
    virtual ~InstallProgress() = default;
    // What the sequence is doing now, in two lines; detail may be empty.
    virtual void SetStatus(const wchar_t* text, const wchar_t* detail) = 0;
    // A question with the buttons of a button specification ("+Retry|-Cancel"): the position of the
    // chosen button, or -1 when the question ended without a choice.
    virtual int Ask(const wchar_t* message, const wchar_t* title, const wchar_t* buttons, AlertIcon icon) = 0;
    // A message that only needs to be read.
    virtual void Tell(const wchar_t* message, const wchar_t* title, AlertIcon icon) = 0;
    // The owner of the shell's own dialogs and notifications; null when there is no window.
    virtual HWND OwnerWindow() = 0;
    // The copy has written done of its total bytes and is at the payload entry entryName. Comes
    // before every entry, within large ones and once more at the end, never more than a moment
    // apart: a window answers the system here, so that it stays responsive. True when the user
    // asked to stop the installation.
    virtual bool Copying(const wchar_t* entryName, uint64_t done, uint64_t total) = 0;
    // The copy is over, completed or not.
    virtual void CopyEnded() noexcept = 0;
};
