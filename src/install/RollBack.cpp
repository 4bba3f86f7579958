#include "core/Win32.h"
#include "install/RollBack.h"
#include "core/Error.h"
#include "install/InstallJournal.h"
#include "install/InstallProgress.h"
#include "install/InstallTexts.h"
#include "settings/InstallContext.h"

// A step that cannot be undone now (a file held open) leaves the journal, and the next run of an
// installer or uninstaller for the folder finishes the rollback before anything else.
void RollBack(InstallProgress& progress, InstallJournal& journal)
{
    if (!gInstall.updateMode) {
        try {
            progress.SetStatus(kCleaning.text.Text(), kCleaning.detail.Text());
        } catch (...) {
        }
    }
    journal.RollBack();
    if (!gInstall.updateMode)
        progress.Tell(kRolledBack.Text(), gInstall.title.Text(), AlertIcon::Error);
    throw Abort();
}
