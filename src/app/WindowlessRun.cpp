#include "core/Win32.h"
#include "app/WindowlessRun.h"
#include "core/AppContext.h"
#include "core/Error.h"
#include "gui/AlertDialog.h"
#include "gui/ErrorReport.h"
#include "install/InstallLog.h"
#include "install/InstallSequence.h"
#include "install/InstallTexts.h"
#include "windows/WindowTexts.h"

void WindowlessProgress::SetStatus(const wchar_t*, const wchar_t*) {}

HWND WindowlessProgress::OwnerWindow()
{
    return nullptr;
}

bool WindowlessProgress::Copying(const wchar_t*, uint64_t, uint64_t)
{
    return false;
}

void WindowlessProgress::CopyEnded() noexcept {}

namespace {

// The position of the button marked "+" in an alert's button list; the first when none is.
int DefaultButton(const wchar_t* buttonList)
{
    int position = 0;
    for (const wchar_t* p = buttonList; *p; p++) {
        if (*p == L'+' && (p == buttonList || p[-1] == L'|'))
            return position;
        position += *p == L'|' ? 1 : 0;
    }
    return 0;
}

}  // namespace

Choice SilentProgress::Ask(const wchar_t*, const wchar_t*, const ButtonList& buttonList, AlertIcon)
{
    // Retrying would ask again and again. Every other question has the answer that loses nothing as
    // its default.
    if (buttonList.PositionOf(Choice::Retry) >= 0)
        return Choice::Cancel;
    return buttonList.ChoiceAt(DefaultButton(buttonList.texts.Text()));
}

void SilentProgress::Tell(const wchar_t*, const wchar_t*, AlertIcon) {}

Choice OwnerlessProgress::Ask(const wchar_t* message, const wchar_t* title, const ButtonList& buttonList,
                              AlertIcon icon)
{
    return buttonList.ChoiceAt(AlertDialog::Run(nullptr, message, title, buttonList.texts.Text(), icon));
}

void OwnerlessProgress::Tell(const wchar_t* message, const wchar_t* title, AlertIcon icon)
{
    AlertDialog::Run(nullptr, message, title, L"+OK", icon);
}

void RunWithoutWindow(bool silent)
{
    SilentProgress silentProgress;
    OwnerlessProgress ownerlessProgress;
    // The two classes are siblings, so the conditional operator needs one side cast to their
    // common base.
    InstallProgress& progress = silent ? static_cast<InstallProgress&>(silentProgress) : ownerlessProgress;
    try {
        RunInstall(progress);
    } catch (const Abort&) {
    } catch (const Error& error) {
        InstallLog::WriteError(error);
        if (!silent)
            ShowError(kInstallFailed.Text(), nullptr, error);
    }
    // Nobody answered the silent run's questions: its own Cancel is a failure, not the user's choice.
    AppContext& context = AppContext::Current();
    // RunStart sets kExitOther before this call, so a silent run that leaves the code at 1 ends
    // with 4, while an update with alerts keeps 1.
    if (silent && context.exitCode == kExitOther)
        context.exitCode = kExitFailed;
}
