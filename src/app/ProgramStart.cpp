#include "app/ProgramStart.h"
#include <shellapi.h>
#include "app/DesktopShell.h"
#include "core/AppContext.h"
#include "core/Error.h"
#include "install/UninstallRegistration.h"
#include "settings/ExistingInstallation.h"
#include "settings/InstallContext.h"

ProgramStart DecideProgramStart(const ProgramStartFacts& facts)
{
    // Only a copy that this run started and waited for ends with this code, silent or not.
    if (!facts.elevatedCopy && facts.exitCode == kExitInstalledStartProgram)
        return ProgramStart::FromCopysEntry;
    if (!facts.wanted || facts.exitCode != kExitInstalled)
        return ProgramStart::None;
    if (facts.elevatedCopy)
        return ProgramStart::ByParent;
    return facts.isAdmin ? ProgramStart::ThroughDesktop : ProgramStart::Here;
}

namespace {

void StartWithOwnRights(const Str& file, const Str& folder)
{
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.lpFile = file.Text();
    info.lpDirectory = folder.Text();
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info))
        throw WinError(int32_t(GetLastError()), file.Text());
}

}  // namespace

// The file and the folder come from the entry that the installation registered, not from anything
// the copy handed over: for an installation for all users that is HKLM, which only administrators
// may write.
Str StartRegisteredProgram(ProgramList list, ProgramStart start)
{
    Str keyPath = UninstallKeyPath(gInstall.programName);
    Str file = RegisteredProgram(list, keyPath);
    Str folder = RegisteredFolder(list, keyPath);
    if (gInstall.programName.IsEmpty() || file.IsEmpty() || folder.IsEmpty())
        throw WinError(ERROR_FILE_NOT_FOUND, keyPath.Text());
    if (start != ProgramStart::ThroughDesktop) {
        StartWithOwnRights(file, folder);
        return file;
    }
    DesktopShell desktop;
    if (!desktop.Find())
        return Str();
    desktop.Start(file, folder);
    return file;
}
