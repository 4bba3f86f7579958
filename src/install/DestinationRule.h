#pragma once
#include <stdint.h>
#include "core/Array.h"
#include "core/Str.h"

// The one rule for the folder of an installation. The installer refuses a destination that breaks it
// before it writes anything, and the uninstaller removes nothing from a folder that breaks it: what
// one installs the other can remove, and neither touches what the system or the user depends on.

enum class FolderFault {
    None,
    NoFolder,   // no folder at all
    Form,       // not a plain full path: relative, a device or "\\?\" path, "." or ".." parts, a part
                // that ends in a dot or a blank or holds a character that names may not hold
    Root,       // the root of a drive or of a network share
    Protected,  // the Windows folder or below it, a Program Files root, a profile, a known folder of
                // the user's, or a folder holding one
    Link,       // a junction or symbolic link, or for all users a folder behind one
};

// Full paths without a final separator, compared ignoring case.
struct ProtectedFolderList {
    StrArray folders;  // may be neither the installation folder nor hold it
    StrArray trees;    // the same, and nothing below them may be one either
};

// The folders of this system that no installation may be, or hold: the Windows and system folders
// and everything below them, both Program Files roots, the profiles folder, the user's profile,
// data and desktop roots, the known folders of the user's own files (documents, downloads, pictures,
// music, videos, favourites, the temporary folder and the cloud-storage roots).
ProtectedFolderList ProtectedFolders();

// The rule on the text alone.
FolderFault CheckInstallFolder(const Str& path, const ProtectedFolderList& protectedFolders);
// The whole rule: the text as written and in its long form (a short "PROGRA~1" is the same folder),
// and the folder is no link. For an installation for all users, which runs with administrator
// rights, no folder on the way may be a link either: whoever can change one could move the
// installation to where the rule would refuse it.
FolderFault CheckInstallationFolder(const Str& path, bool allUsers,
                                    const ProtectedFolderList& protectedFolders);

// A name or relative path that the payload's entry-name rule accepts: plain parts only, nothing
// that leads out of its folder or that Windows reads otherwise.
bool IsSafeName(const wchar_t* name, int32_t length);

// The attributes of the item itself, never of what a link points to, or INVALID_FILE_ATTRIBUTES.
uint32_t ItemAttributes(const Str& path);
bool IsLink(uint32_t attributes);
// Where the attributes come from: GetFileAttributesW, or a test's own answers for links that the
// system under test cannot make.
using AttributesQuery = uint32_t (*)(const wchar_t* path);
extern AttributesQuery gQueryAttributes;

// Whether path lies below a Program Files root (the 32-bit one and the native one), whose access
// list lets only administrators change what is inside.
bool LiesInProgramFiles(const Str& path);

// The long form of an existing path, otherwise the path itself.
Str LongPathOf(const Str& path);
// The same path ignoring case, separators' style and short names.
bool SamePath(const Str& a, const Str& b);
// Whether path lies below folder (not the folder itself).
bool IsInsideFolder(const Str& path, const Str& folder);
