#include "core/Win32.h"
#include "install/RollBack.h"
#include "core/Error.h"
#include "core/ErrorMessage.h"
#include "install/InstallProgress.h"
#include "install/InstallTexts.h"
#include "install/Shortcuts.h"
#include "install/UninstallRegistration.h"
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

void RollBack(InstallProgress& progress, const Str& keyPath, const StrArray& targets,
              const StrArray& directoryTargets, const Str& dataFile, const Str& uninstallerPath,
              const StrArray& createdFolders, const Str& message, AlertIcon icon)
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
    for (int32_t i = createdFolders.Count() - 1; i >= 0; i--)
        RemoveDirectoryW(createdFolders.At(i).Text());
    progress.Tell(message.Text(), gInstall.title.Text(), icon);
    throw Abort();
}
