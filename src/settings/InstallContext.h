#pragma once
#include "core/Str.h"

// The installer's shared state: the settings from the installation script, the user's rights and
// the chosen folder. One instance, gInstall, lives for the whole process; the user-interface
// language it works in is the process-wide gUiLanguage of the core.
struct InstallContext {
    bool isAdmin;
    Str programName;
    Str exeFile;
    Str installDir;
    Str copyright;
    Str licenceEntry;
    Str startMenuShortcut;
    bool wantStartMenuShortcut;
    Str desktopShortcut;
    bool wantDesktopShortcut;
    Str sendToShortcut;
    bool wantSendToShortcut;
    // Any value shows the box; its answer is wantRunAfterInstall.
    Str runAfterInstall;
    bool wantRunAfterInstall;
    Str title;
    bool perUser;
    // The script's program is a 64-bit one: it needs 64-bit Windows, and for all users it goes into
    // the native Program Files and registers in the registry's 64-bit view.
    bool program64Bit;
    bool offerAllUsers;
    bool preferShared;
    bool updateMode;
    // An older version may replace a newer one without a question (/ALLOWDOWNGRADE).
    bool allowDowngrade;
    // An installation for all users may go into a folder that others may change (/ALLOWSHAREDFOLDER).
    bool allowSharedFolder;

    // Releases every text and clears updateMode, allowDowngrade and allowSharedFolder (the end of the
    // main flow).
    void ReleaseTexts() noexcept;
};

extern InstallContext gInstall;

// The title of the installer's windows and alerts: the script's title, else the program name in the
// interface language.
Str InstallTitle();
