#pragma once
#include <stdint.h>
#include "core/Array.h"
#include "core/Str.h"
#include "install/UninstallRegistration.h"
#include "settings/ExistingInstallation.h"
#include "install/UninstallData.h"

class InstallProgress;

// The working values of one installation attempt: computed before anything is written, used by the
// copying phase and by the rollback.
struct InstallPlan {
    Str keyPath;
    // The list that holds the installation's uninstall entry.
    ProgramList entryList = ProgramList::Machine32;
    // The entry of the program's build of the other kind, which this installation replaces.
    OtherBuildEntry otherBuild;
    Str dataFile;
    Str uninstallerName;
    // The payload entry installed as uninstallerName: that name's own, or the other uninstaller's
    // when the payload carries only that one.
    Str uninstallerEntry;
    Str uninstallerPath;
    Str uninstallCommand;
    Str exePath;
    Str uninstallText;
    // Null when the script has no value.
    Str publisher;
    Str version;
    Str deleteFiles;
    Str askDeleteFiles;
    Str deleteDirectories;
    StrArray sources;
    StrArray targets;
    StrArray directories;
    StrArray directoryTargets;
    // The files and folders that the data file lists: the copy list, and also what an earlier
    // installation in the folder had installed.
    StrArray listedFiles;
    StrArray listedDirectories;
    Str aboutUrl;
    Str helpUrl;
    // The folders on the way to the installation folder that this run made, outermost first.
    StrArray createdFolders;
    // How many folders directly above the installation folder an earlier installation there made.
    int32_t earlierParentFolders = 0;
    // The folder holds a data file of this program: the installation that an update brings up to date.
    bool holdsInstallation = false;
    // The folder that the script puts on PATH; null when it puts none.
    Str pathFolder;
    // The extensions that the script registers for the program, its ProgID and the types' name.
    StrArray fileTypes;
    Str progId;
    Str typeDescription;
    // What the run adds to the system, as the data file records it, and what the earlier
    // installation in the folder had added.
    SystemAdditions additions;
    SystemAdditions earlierAdditions;
};

// One installation into gInstall.installDir, telling and asking the user through progress. Returns when the
// installation (or, in update mode, the copy) completed; raises Abort after its own message, a Cancel answer
// or a rollback; any other Error comes only from the preparation, before anything was written. The exit code
// is kExitInstalled after a completed run, kExitOther after a Cancel answer, kExitFailed otherwise.
// Everything told and asked also goes to the log, when one is open.
void RunInstall(InstallProgress& progress);

// The bytes that an installation writes: the entries of the copy list and the uninstaller.
uint64_t BytesToInstall();

// The payload entry names that the script's copy list ("copy-files") selects, in order of first
// appearance.
StrArray BuildCopyList(const Str& copyList);
// The same against a given list of entry names.
StrArray BuildCopyList(const StrArray& names, const Str& copyList);
// The names, in their order, that MatchPattern accepts.
StrArray FilterNames(const StrArray& names, const Str& pattern);
bool MatchPattern(const Str& name, const Str& pattern);
// WithTrailingSeparator(base) followed by each name.
StrArray PrefixAll(const Str& base, const StrArray& names);
// The relative folders that the names need, each with its separator, parents first.
StrArray BuildDirectoryList(const StrArray& names);
// Sorts folders by length, shortest first, keeping the order of folders of one length: parents
// come before their children.
void SortShortestFirst(StrArray& folders);
// The names of first, then those of second that first lacks, ignoring case.
StrArray UniteLists(const StrArray& first, const StrArray& second);
