#include "core/Win32.h"
#include "install/RollBack.h"
#include "core/Error.h"
#include "core/ErrorMessage.h"
#include "install/InstallJournal.h"
#include "install/InstallProgress.h"
#include "install/InstallTexts.h"
#include "settings/InstallContext.h"

Str RollBackMessage(bool cancelled, const Error* error)
{
    if (cancelled)
        return Str::FromText(kCancelledRolledBack.Text());
    Str message = Str::FromText(kRolledBack.Text());
    Str reason = error ? ErrorMessage(*error) : Str();
    if (!reason.IsEmpty()) {
        message.Append(L"\n\n", 2);
        message.Append(reason);
    }
    return message;
}

// A step that cannot be undone now (a file held open) leaves the journal, and the next run of an
// installer or uninstaller for the folder finishes the rollback before anything else.
void RollBack(InstallProgress& progress, InstallJournal& journal, const Str& message, AlertIcon icon)
{
    if (!gInstall.updateMode) {
        try {
            progress.SetStatus(kCleaning.text.Text(), kCleaning.detail.Text());
        } catch (...) {
        }
    }
    journal.RollBack();
    if (!gInstall.updateMode)
        progress.Tell(message.Text(), gInstall.title.Text(), icon);
    throw Abort();
}
