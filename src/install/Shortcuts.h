#pragma once
#include "core/Win32.h"
#include "core/Str.h"

class InstallJournal;
class InstallProgress;

// The shell folders of the shortcuts: the user's own for a per-user installation, the common ones
// otherwise. The Start Menu shortcut goes straight into the Start Menu's Programs folder, in no
// group of its own.
int StartMenuFolder(bool perUser);
int DesktopFolder(bool perUser);
// The Start Menu folder itself, where earlier versions put the shortcut: Windows 8 and later list
// only what lies below its Programs folder.
int EarlierStartMenuFolder(bool perUser);

// The target of a shortcut file; empty when it cannot be read.
Str ShortcutTarget(const Str& lnk);

// folder\name.lnk for a shell folder id; InternalError when the folder cannot be resolved.
Str ShortcutPath(HWND window, int folderId, const Str& name);
// Creates or replaces the shortcut name.lnk in the folder, pointing at target with the target's
// first icon, and tells the shell. An earlier shortcut of that name is first moved aside through
// the journal, and put back when the new one cannot be saved. InternalError on any failure.
void AddShortcut(InstallProgress& progress, InstallJournal& journal, int folderId, const Str& name,
                 const Str& target);
// AddShortcut into the Start Menu or onto the desktop of the installation's scope. A failure asks
// whether to go on without the shortcut; Cancel raises Abort.
void AddStartMenuShortcut(InstallProgress& progress, InstallJournal& journal, const Str& name,
                          const Str& target);
void AddDesktopShortcut(InstallProgress& progress, InstallJournal& journal, const Str& name,
                        const Str& target);
