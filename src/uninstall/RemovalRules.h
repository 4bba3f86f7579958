#pragma once
#include <stdint.h>
#include "core/Array.h"
#include "core/Str.h"
#include "install/DestinationRule.h"
#include "install/UninstallData.h"

// The data file is input that anybody with write access to the installation folder can change, so
// nothing it names is removed before all of it has passed these rules: everything lies inside one
// plain absolute folder that is not a root the system or the user depends on, and every item is a
// name that the installer itself could have written below it.

enum class DataFault {
    None,
    NoName,             // no program name
    BadName,            // a program name that is not a plain file name
    NoFolder,           // no installation folder
    FolderForm,         // not a plain full path: relative, a device path, "." or ".." parts
    FolderIsRoot,       // the root of a drive or of a network share
    ProtectedFolder,    // the Windows folder, a Program Files root, a profile root, or a folder holding one
    FolderIsLink,       // a junction or symbolic link, or for all users a folder behind one
    DataFileElsewhere,  // the data file does not lie in the installation folder itself
    BadItem,            // an item that could name something outside the folder
};

struct DataCheck {
    DataFault fault = DataFault::None;
    Str subject;  // the offending folder, item or name
    bool Passed() const { return fault == DataFault::None; }
};

enum class ItemKind {
    File,     // a relative file name
    Pattern,  // a relative file name whose last part may hold "*"
    Folder,   // a relative folder name, with or without a final separator
};

bool IsSafeItem(const Str& item, ItemKind kind);
// The fault of a data file whose folder breaks the rule of installation folders.
DataFault DataFaultOf(FolderFault fault);
// The rules on the text alone; dataFile is the data file's full path.
DataCheck CheckUninstallData(const UninstallData& data, const Str& dataFile,
                             const ProtectedFolderList& protectedFolders);
// The rules on the paths as written and in their long forms (a short "PROGRA~1" is the same
// folder), and the installer's whole rule for the folder (CheckInstallationFolder).
DataCheck CheckInstallation(const UninstallData& data, const Str& dataFile);

// A whole-name match; "*" stands for any run of characters, others compare ignoring case.
bool MatchesFilePattern(const wchar_t* name, int32_t nameLength, const wchar_t* pattern,
                        int32_t patternLength);
bool HasPattern(const Str& item);
