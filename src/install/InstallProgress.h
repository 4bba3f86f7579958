#pragma once
#include "core/Win32.h"
#include <stdint.h>
#include "core/AlertIcon.h"
#include "core/Error.h"
#include "core/Language.h"

// What the user chose in answer to a question. The engine reads only this: the button's text is
// what the window shows of it, and may change with any mended word.
enum class Choice : uint8_t { None, Yes, No, Retry, Skip, Continue, Cancel };

// The buttons of a question in the order that they are shown: their texts as an alert's button
// list ("+&Retry|-&Cancel": "+" marks the default button, "-" the way out), and the choice of each.
struct ButtonList {
    static constexpr int kMaxButtons = 4;

    UiText texts;
    Choice choices[kMaxButtons];

    // The choice of the button at position; None for a position that names no button, as the -1 of
    // a question that ended without a choice.
    constexpr Choice ChoiceAt(int position) const
    {
        return position >= 0 && position < kMaxButtons ? choices[position] : Choice::None;
    }
    // The position of the button that gives choice; -1 when none does.
    constexpr int PositionOf(Choice choice) const
    {
        for (int position = 0; choice != Choice::None && position < kMaxButtons; position++)
            if (choices[position] == choice)
                return position;
        return -1;
    }
};

// Everything the installation engine shows its user and asks of them: the main window answers with
// its status lines and alerts, and a run without a window can answer without one.
class InstallProgress {
public:
    virtual ~InstallProgress() = default;
    // What the sequence is doing now, in two lines; detail may be empty.
    virtual void SetStatus(const wchar_t* text, const wchar_t* detail) = 0;
    // A question with the buttons of buttonList: the choice of the button chosen, or None when the
    // question ended without one.
    virtual Choice Ask(const wchar_t* message, const wchar_t* title, const ButtonList& buttonList,
                       AlertIcon icon) = 0;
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
