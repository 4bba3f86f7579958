#pragma once
#include <stdint.h>
#include "core/Array.h"
#include "core/Str.h"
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
    FolderIsLink,       // a junction or symbolic link to somewhere else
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
// protectedFolders: full paths without a final separator, compared ignoring case.
DataFault CheckInstallFolder(const Str& path, const StrArray& protectedFolders);
// The rules on the text alone; dataFile is the data file's full path.
DataCheck CheckUninstallData(const UninstallData& data, const Str& dataFile,
                             const StrArray& protectedFolders);
// The rules on the paths as written and in their long forms (a short "PROGRA~1" is the same
// folder), and the folder itself must not be a link.
DataCheck CheckInstallation(const UninstallData& data, const Str& dataFile);

// The folders of this system that no installation may be, or hold: the Windows and system
// folders, both Program Files roots, the profiles folder, the user's profile, data and desktop
// roots, the known folders of the user's own files (documents, downloads, pictures, music, videos,
// favourites, the temporary folder and the cloud-storage roots).
StrArray ProtectedFolders();

// The attributes of the item itself, never of what a link points to, or INVALID_FILE_ATTRIBUTES.
uint32_t ItemAttributes(const Str& path);
bool IsLink(uint32_t attributes);
// Where the attributes come from: GetFileAttributesW, or a test's own answers for links that the
// system under test cannot make.
using AttributesQuery = uint32_t (*)(const wchar_t* path);
extern AttributesQuery gQueryAttributes;

// A whole-name match; "*" stands for any run of characters, others compare ignoring case.
bool MatchesFilePattern(const wchar_t* name, int32_t nameLength, const wchar_t* pattern,
                        int32_t patternLength);
bool HasPattern(const Str& item);

// The long form of an existing path, otherwise the path itself.
Str LongPathOf(const Str& path);
// The same path ignoring case, separators' style and short names.
bool SamePath(const Str& a, const Str& b);
// Whether path lies below folder (not the folder itself).
bool IsInsideFolder(const Str& path, const Str& folder);
