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
    bool offerAllUsers;
    bool preferShared;
    bool updateMode;
    // An older version may replace a newer one without a question (/ALLOWDOWNGRADE).
    bool allowDowngrade;

    // Releases every text and clears updateMode and allowDowngrade (the end of the main flow).
    void ReleaseTexts() noexcept;
};

extern InstallContext gInstall;

// The title of the installer's windows and alerts: the script's title, else the program name in the
// interface language.
Str InstallTitle();
