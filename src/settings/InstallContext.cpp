/*
 * Holds the one shared install context, derives the window title from it, and drops its texts when
 * the main flow ends.
 */
#include "settings/InstallContext.h"
#include "core/Format.h"
#include "core/Language.h"

namespace {

const UiText kDefaultTitle = {L"Instalator programu []", L"[] Setup"};

}  // namespace

InstallContext gInstall;

Str InstallTitle()
{
    if (!gInstall.title.IsEmpty())
        return gInstall.title;
    // The [] in the pattern marks the program name's place: MyApp gives "MyApp Setup" in English.
    return StrFormat(kDefaultTitle.Text(), FormatArg::Text(gInstall.programName));
}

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
    runAfterInstall.Release();
    title.Release();
    updateMode = false;
    allowDowngrade = false;
    allowSharedFolder = false;
}
