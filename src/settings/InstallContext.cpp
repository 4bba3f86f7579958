#include "settings/InstallContext.h"

InstallContext gInstall;

void InstallContext::ReleaseTexts() noexcept
{
    programName.Release();
    exeFile.Release();
    installDir.Release();
    copyright.Release();
    licenceEntry.Release();
    startMenuShortcut.Release();
    desktopShortcut.Release();
    sendToShortcut.Release();
    title.Release();
    updateMode = false;
}
