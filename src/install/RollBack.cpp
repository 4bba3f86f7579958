#include "core/Win32.h"
#include "install/RollBack.h"
#include "core/Error.h"
#include "install/InstallProgress.h"
#include "install/InstallTexts.h"
#include "install/Shortcuts.h"
#include "install/UninstallRegistration.h"
#include "settings/InstallContext.h"

void RollBack(InstallProgress& progress, const Str& keyPath, const StrArray& targets,
              const StrArray& directoryTargets, const Str& dataFile, const Str& uninstallerPath)
{
    if (gInstall.updateMode)
        throw Abort();
    try {
        progress.SetStatus(kCleaning.text.Text(), kCleaning.detail.Text());
    } catch (...) {
    }
    bool perUser = gInstall.perUser;
    UnregisterUninstall(perUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE, keyPath);
    // Both go, whether or not this run asked for them or came to them.
    RemoveShortcut(progress, StartMenuFolder(perUser), gInstall.programName);
    RemoveShortcut(progress, DesktopFolder(perUser), gInstall.programName);
    for (int32_t i = targets.Count() - 1; i >= 0; i--)
        DeleteFileW(targets.At(i).Text());
    // Shortest first in the list, so from the end subfolders go before their parents; a folder that
    // still holds something stays.
    for (int32_t i = directoryTargets.Count() - 1; i >= 0; i--)
        RemoveDirectoryW(directoryTargets.At(i).Text());
    DeleteFileW(dataFile.Text());
    DeleteFileW(uninstallerPath.Text());
    RemoveDirectoryW(gInstall.installDir.Text());
    progress.Tell(kRolledBack.Text(), gInstall.title.Text(), AlertIcon::Error);
    throw Abort();
}
