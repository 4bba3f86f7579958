#pragma once
#include "core/Win32.h"
#include <stdint.h>
#include "core/Array.h"
#include "core/Language.h"
#include "core/Str.h"

class InstallProgress;

// The uninstaller's data file, lines joined by line feeds (the text writer makes them CR LF): the
// folder, the installed files and folders last to first, the script's delete lists when they are
// not empty, the program file, the name, the interface language, how many folders above the
// installation folder it made (when any), and the per-user mark.
Str BuildUninstallData(const Str& installDir, const StrArray& sources, const StrArray& directories,
                       const Str& deleteFiles, const Str& askDeleteFiles, const Str& deleteDirectories,
                       const Str& exeFile, const Str& programName, bool perUser,
                       int32_t createdParentFolders = 0, int32_t language = kPolish);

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

// Creates or opens the program's key in the system's list of installed programs (hive is
// HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER) and writes its values; an empty publisher or version is
// not written. On failure tells the user through progress, naming the key and the system's reason,
// and raises Abort; values written by then stay for the rollback to remove.
void RegisterUninstall(InstallProgress& progress, HKEY hive, const Str& keyPath, const Str& exePath,
                       const Str& publisher, const Str& version, const Str& uninstallCommand,
                       const EntryDetails& details);
// Refreshes the version (when there is one) and the size of the entry that an update brought up to
// date: the one, of either scope, whose uninstall command names dataFile. Never fails: an update
// copies files first of all.
void RefreshRegistration(const Str& keyPath, const Str& dataFile, const Str& version,
                         uint32_t estimatedSizeKiB) noexcept;
// Removes the values and the key; never fails.
void UnregisterUninstall(HKEY hive, const Str& keyPath) noexcept;
// The data file that the key's uninstall command names (its argument after the uninstaller), as it
// stands; null when there is no such key or command.
Str RegisteredDataFile(HKEY hive, const Str& keyPath);
// The version that the key shows in the list of installed programs; null when it shows none.
Str RegisteredVersion(HKEY hive, const Str& keyPath);
// The folder of the data file that the key's uninstall command names (its argument after the
// uninstaller), normalized, with its separator; null when there is no such key or command.
Str RegisteredFolder(HKEY hive, const Str& keyPath);
// The program file that the key's entry shows as its icon (DisplayIcon), as it stands; null when
// there is no such key or value.
Str RegisteredProgram(HKEY hive, const Str& keyPath);
// Today's date as the list of installed programs keeps it: yyyymmdd.
Str InstallDateToday();
// The name of an entry in either list of installed programs (both views of the machine's list), of
// another key than programName, whose install location is folder or whose uninstall command names a
// file in it: another program lives there. Null when there is none.
Str OtherEntryInFolder(const Str& folder, const Str& programName);
