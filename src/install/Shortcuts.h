#pragma once
#include "core/Win32.h"
#include "core/Str.h"

class InstallProgress;

// The shell folders of the shortcuts: the user's own for a per-user installation, the common ones
// otherwise.
int StartMenuFolder(bool perUser);
int DesktopFolder(bool perUser);

// folder\name.lnk for a shell folder id; InternalError when the folder cannot be resolved.
Str ShortcutPath(HWND window, int folderId, const Str& name);
// Creates or replaces the shortcut name.lnk in the folder, pointing at target with the target's
// first icon, and tells the shell. InternalError on any failure.
void AddShortcut(InstallProgress& progress, int folderId, const Str& name, const Str& target);
// AddShortcut into the Start Menu or onto the desktop of the installation's scope. A failure asks
// whether to go on without the shortcut; Cancel raises Abort.
void AddStartMenuShortcut(InstallProgress& progress, const Str& name, const Str& target);
void AddDesktopShortcut(InstallProgress& progress, const Str& name, const Str& target);
// Deletes name.lnk in the folder; silent when there is none or the folder cannot be resolved.
void RemoveShortcut(InstallProgress& progress, int folderId, const Str& name) noexcept;
