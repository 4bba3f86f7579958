#pragma once
#include <stdint.h>
#include "core/Array.h"
#include "core/Str.h"
#include "settings/ExistingInstallation.h"

// No folder of an installation lies deeper than this below its drive.
constexpr int32_t kMostCreatedParentFolders = 255;

// What an installation added to the system besides its files, shortcuts and entry, for the
// uninstaller to take back and nothing more.
struct SystemAdditions {
    Str pathEntry;               // the folder that it appended to PATH; empty when it appended none
    bool pathValueMade = false;  // the PATH value did not exist before
    StrArray fileTypes;          // the extensions registered for the program
    StrArray madeTypeKeys;  // the keys of them that the installation made: ".abc", ".abd\OpenWithProgids"
};

// What the installer leaves for the uninstaller in the installation folder: key=value lines in
// UTF-8. The lists are the items of their lines split at "|"; every item is relative to path.
struct UninstallData {
    Str path;                        // the installation folder
    StrArray autoDeleteFiles;        // the installed files, last installed first
    StrArray autoDeleteDirectories;  // the installed folders, each ending with a separator
    StrArray deleteFiles;            // the script's files to delete; the last part may hold "*"
    StrArray askDeleteFiles;         // the same, but the user's own data: deleted only when asked
    StrArray deleteDirectories;      // the script's folders to delete with everything in them
    Str exeFile;
    Str name;                     // the program's name: its uninstall key and its shortcuts
    bool privateInstall = false;  // installed for the current user only
    // Registered in the machine's 64-bit registry view: the line "registry-view=64", which the
    // installer writes for a 64-bit program's installation for all users.
    bool registryView64 = false;
    // How many of the folders directly above path the installation made (2 when the installation
    // into "C:\deep\a\App" made "C:\deep\a" and "C:\deep"): the uninstaller removes them again when
    // they are empty. Its line "created-parent-folders=N" holds decimal digits only; any other value,
    // or one above kMostCreatedParentFolders, counts as none.
    int32_t createdParentFolders = 0;
    // The language the installer spoke, kPolish or kEnglish, so that its uninstaller speaks it too;
    // 0 for a data file of an earlier version, which does not say.
    int32_t language = 0;
    // Its lines "path-entry=", "path-value-made=1", "file-types=" and "file-type-keys=".
    SystemAdditions additions;

    // Lines end with LF or CR LF; a line is split at its first "=", so a value may hold more; a
    // missing key leaves its field empty; unknown keys and lines without "=" are ignored.
    static UninstallData Parse(const Str& text);
    // Reads and parses a data file (a byte-order mark is skipped). The file's errors, or WinError
    // ERROR_FILE_TOO_LARGE for a file far larger than any installer writes.
    static UninstallData Read(const Str& file);

    // The list of installed programs that holds the installation's uninstall entry.
    ProgramList EntryList() const;
};

// The items of a "|"-separated list, in order; empty items are dropped, nothing is trimmed.
StrArray SplitList(const wchar_t* text, int32_t length);
