#pragma once
#include "core/Win32.h"
#include <stdint.h>
#include "core/Array.h"
#include "core/Language.h"
#include "core/Str.h"
#include "settings/ExistingInstallation.h"
#include "install/UninstallData.h"

class InstallProgress;

// The uninstaller's data file, lines joined by line feeds (the text writer makes them CR LF): the
// folder, the installed files and folders last to first, the script's delete lists when they are
// not empty, the program file, the name, the interface language, how many folders above the
// installation folder it made (when any), the list that holds the uninstall entry (the per-user
// mark, or the mark of the machine's 64-bit view), and what it added to PATH and the file types (when
// anything).
Str BuildUninstallData(const Str& installDir, const StrArray& sources, const StrArray& directories,
                       const Str& deleteFiles, const Str& askDeleteFiles, const Str& deleteDirectories,
                       const Str& exeFile, const Str& programName, ProgramList list,
                       int32_t createdParentFolders = 0, int32_t language = kPolish,
                       const SystemAdditions& additions = SystemAdditions());

// What the list of installed programs shows and offers besides the name, the command and the
// icon; an empty text is not written.
struct EntryDetails {
    Str quietUninstallCommand;  // the uninstall command with the uninstaller's silent switch
    Str installLocation;
    Str aboutUrl;
    Str helpUrl;
    Str installDate;  // yyyymmdd
    uint32_t estimatedSizeKiB = 0;
};

// Creates or opens the program's key in the list of installed programs and writes its values; an
// empty publisher or version is not written. On failure tells the user through progress, naming the
// key and the system's reason, and raises Abort; values written by then stay for the rollback to
// remove.
void RegisterUninstall(InstallProgress& progress, ProgramList list, const Str& keyPath, const Str& exePath,
                       const Str& publisher, const Str& version, const Str& uninstallCommand,
                       const EntryDetails& details);
// Refreshes the version (when there is one) and the size of the entry that an update brought up to
// date: the one, of any list, whose uninstall command names dataFile. Never fails: an update
// copies files first of all.
void RefreshRegistration(const Str& keyPath, const Str& dataFile, const Str& version,
                         uint32_t estimatedSizeKiB) noexcept;
// Removes the values and the key; never fails.
void UnregisterUninstall(ProgramList list, const Str& keyPath) noexcept;
// The data file that the key's uninstall command names (its argument after the uninstaller), as it
// stands; null when there is no such key or command.
Str RegisteredDataFile(ProgramList list, const Str& keyPath);
// The version that the key shows in the list of installed programs; null when it shows none.
Str RegisteredVersion(ProgramList list, const Str& keyPath);
// The folder of the data file that the key's uninstall command names (its argument after the
// uninstaller), normalized, with its separator; null when there is no such key or command.
Str RegisteredFolder(ProgramList list, const Str& keyPath);
// Whether the data file that an entry names is gone: the system does not find it, so its folder
// was deleted by hand and the entry outlived it. Any other failure leaves the question open, and
// the entry stays that installation's.
bool IsGone(const Str& dataFile);
// The program file that the key's entry shows as its icon (DisplayIcon), as it stands; null when
// there is no such key or value.
Str RegisteredProgram(ProgramList list, const Str& keyPath);
// Today's date as the list of installed programs keeps it: yyyymmdd.
Str InstallDateToday();
// The name of an entry in either list of installed programs (both views of the machine's list), of
// another key than programName, whose install location is folder or whose uninstall command names a
// file in it: another program lives there. Null when there is none.
Str OtherEntryInFolder(const Str& folder, const Str& programName);

// The program's entry in the machine's other registry view: the one of its build of the other kind
// (a 32-bit build before a 64-bit one, or the other way round), which an installation for all users
// replaces, so that the list of installed programs shows the program once. Only an entry with the
// uninstall command that the installer registers counts: the all-users uninstaller and the data file
// of the program's name, side by side in one folder.
struct OtherBuildEntry {
    ProgramList list = ProgramList::Machine32;
    Str folder;         // the installation's folder, normalized, with its separator; null for none
    bool gone = false;  // its data file is gone (IsGone)

    bool Found() const { return !folder.IsNull(); }
    // An installation that still stands, in another folder than installDir: another program's.
    bool StandsElsewhere(const Str& installDir) const;
};

// The entry of programName's build of the other kind beside an installation whose entry is in own;
// none (Found false) for the current user's list, on 32-bit Windows, or when there is no such entry.
OtherBuildEntry FindOtherBuildEntry(ProgramList own, const Str& programName);
