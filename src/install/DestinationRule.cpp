/*
 * Decides whether a folder may be an installation folder, first on the text of its path and then
 * on what the disk holds. CheckInstallFolder splits the root off with RootLength, judges the rest
 * with IsSafeName and compares the folder with the protected lists. CheckInstallationFolder runs
 * that check on the path as written and again on its long form, then looks for links.
 * ProtectedFolders gathers the lists from the system, and AddFolder stores each folder in the form
 * that the comparisons need. Attribute reads go through the shared pointer gQueryAttributes.
 */
#include "core/Win32.h"
#include "install/DestinationRule.h"
#include <knownfolders.h>
#include <shlobj.h>
#include "core/Format.h"
#include "core/Handles.h"
#include "files/Path.h"
#include "payload/format/EntryName.h"

// An empty name is refused before the length becomes unsigned. The cast to char16_t holds because
// wchar_t has 16 bits on Windows.
bool IsSafeName(const wchar_t* name, int32_t length)
{
    return length > 0 &&
           ArchiveFormat::IsSafeEntryName(reinterpret_cast<const char16_t*>(name), uint32_t(length));
}

namespace {

// Where the relative part of a full path starts: after "X:\" or after "\\server\share\"; -1 for
// any other form. A bare share ("\\server\share") gives its length.
int32_t RootLength(const wchar_t* path, int32_t length)
{
    bool driveLetter =
        length >= 3 && ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z'));
    if (driveLetter && path[1] == L':' && IsPathSeparator(path[2]))
        return 3;
    // A share, traced: in "\\srv\data\App" the server ends at 5, the share runs from 6 to 10, and
    // the result is 11, where "App" starts. "\\srv\data" gives 10, its own length, so nothing
    // relative remains.
    if (length < 2 || !IsPathSeparator(path[0]) || !IsPathSeparator(path[1]))
        return -1;
    int32_t server = 2;
    int32_t serverEnd = server;
    while (serverEnd < length && !IsPathSeparator(path[serverEnd]))
        serverEnd++;
    // A server with no separator after it names no share. With "\\srv\" the share is empty, and
    // IsSafeName refuses it for its length.
    if (serverEnd == length || !IsSafeName(path + server, serverEnd - server))
        return -1;
    int32_t share = serverEnd + 1;
    int32_t shareEnd = share;
    while (shareEnd < length && !IsPathSeparator(path[shareEnd]))
        shareEnd++;
    if (!IsSafeName(path + share, shareEnd - share))
        return -1;
    return shareEnd < length ? shareEnd + 1 : shareEnd;
}

// Backslashes only and no final separator, for comparisons.
Str ComparableFolder(const Str& path)
{
    // Below expects the separator right after the folder's last character, so the final one has to
    // go: "C:\" becomes "C:", and "C:\Games" then lies below it.
    Str normal = NormalizePath(path.Text());
    int32_t length = normal.Length();
    if (length > 0 && normal.Text()[length - 1] == L'\\')
        return Str::FromText(normal.Text(), length - 1);
    return normal;
}

bool StartsWithIgnoreCase(const Str& text, const Str& prefix)
{
    // The length test comes first, so that the comparison stays within text.
    return text.Length() >= prefix.Length() &&
           TextEqualsIgnoreCase(text.Text(), prefix.Length(), prefix.Text(), prefix.Length());
}

bool SameText(const Str& a, const Str& b)
{
    return TextEqualsIgnoreCase(a.Text(), a.Length(), b.Text(), b.Length());
}

// Whether path lies below folder, both comparable.
bool Below(const Str& path, const Str& folder)
{
    // The separator test keeps siblings apart: for "C:\Windows" (10 characters), "C:\Windows\Temp"
    // has its backslash at index 10, while "C:\WindowsOld" has an "O" there. The length test wants
    // at least one character after the separator.
    return path.Length() > folder.Length() + 1 && path.Text()[folder.Length()] == L'\\' &&
           StartsWithIgnoreCase(path, folder);
}

// path equals folder, or holds it.
bool Covers(const Str& path, const Str& folder)
{
    return SameText(path, folder) || Below(folder, path);
}

// The candidate is the outer folder here: it fails when it is a listed folder or holds one.
bool CoversAny(const Str& folder, const StrArray& list)
{
    for (int32_t i = 0; i < list.Count(); i++)
        if (Covers(folder, ComparableFolder(list.At(i))))
            return true;
    return false;
}

// The opposite direction, with the candidate as the inner folder. Equality does not count;
// CoversAny handles that.
bool LiesBelowAny(const Str& folder, const StrArray& list)
{
    for (int32_t i = 0; i < list.Count(); i++)
        if (Below(folder, ComparableFolder(list.At(i))))
            return true;
    return false;
}

// The long form of an existing path; false when the system has none for it.
bool ReadLongForm(const Str& path, Str& longPath)
{
    // The first call gives the size with the terminating NUL, or 0 for a path that does not exist.
    // The second gives the length without the NUL, so a result of needed or more means that the
    // name grew in between and the buffer does not hold it.
    DWORD needed = GetLongPathNameW(path.Text(), nullptr, 0);
    if (needed == 0)
        return false;
    Str buffer = Str::Allocate(int32_t(needed - 1));
    DWORD written = GetLongPathNameW(path.Text(), buffer.Buffer(), needed);
    if (written == 0 || written >= needed)
        return false;
    longPath = Str::FromText(buffer.Text(), int32_t(written));
    return true;
}

// The long form of the part of path that exists, followed by the rest as written: a folder still to
// be made below "C:\PROGRA~1" lies below "C:\Program Files".
Str LongFormOnTheWay(const Str& path)
{
    Str folder = ComparableFolder(path);
    const wchar_t* text = folder.Text();
    int32_t root = RootLength(text, folder.Length());
    // Tries the whole path, then cuts one part after another from its end. "C:\PROGRA~1\New\App"
    // is tried with end at 19, 15 and 11; the last exists, and "\New\App" is appended to its long
    // form. Each head excludes its final separator, so the rest brings it along. A path without a
    // valid root skips the loop.
    for (int32_t end = folder.Length(); end > root && root >= 0;) {
        Str longHead;
        if (ReadLongForm(Str::FromText(text, end), longHead)) {
            longHead.Append(text + end, folder.Length() - end);
            return longHead;
        }
        while (end > root && text[end - 1] != L'\\')
            end--;
        end--;
    }
    return path;
}

// Whether the folder, or with onTheWay any folder above it below the root, is a link.
bool HasLink(const Str& path, bool onTheWay)
{
    Str folder = ComparableFolder(path);
    const wchar_t* text = folder.Text();
    int32_t length = folder.Length();
    // A folder that does not exist yet has invalid attributes, which IsLink takes as no link.
    if (IsLink(ItemAttributes(folder)))
        return true;
    if (!onTheWay)
        return false;
    int32_t root = RootLength(text, length);
    // Each separator past the root ends one folder above: in "C:\Apps\Tool" the scan starts at 3
    // and tests "C:\Apps" at 7. The test i > 0 ends the loop at once when RootLength gave -1.
    for (int32_t i = root; i > 0 && i < length; i++)
        if (text[i] == L'\\' && IsLink(ItemAttributes(Str::FromText(text, i))))
            return true;
    return false;
}

void AddFolder(StrArray& folders, const wchar_t* path)
{
    if (!path || !*path)
        return;
    Str folder = ComparableFolder(Str::FromText(path));
    // A bare drive such as "C:" is dropped: in the list of trees it would protect everything on
    // that drive.
    if (folder.Length() < 3)
        return;
    folders.Append(folder);
    // Both spellings are kept when they differ, so a candidate matches whether it is written with
    // short or long names.
    Str longForm = ComparableFolder(LongPathOf(folder));
    if (!SameText(longForm, folder))
        folders.Append(longForm);
}

void AddShellFolder(StrArray& folders, int csidl)
{
    wchar_t path[MAX_PATH] = {};
    // A folder that the system does not give adds nothing; AddFolder also drops an empty path.
    if (SUCCEEDED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path)))
        AddFolder(folders, path);
}

// Folders that have no CSIDL, such as Downloads and the cloud-storage root.
void AddKnownFolder(StrArray& folders, REFKNOWNFOLDERID id)
{
    ShellText path;
    // KF_FLAG_DONT_VERIFY gives the path without checking that the folder exists, so one that is
    // missing at the moment is protected too.
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path.text)))
        AddFolder(folders, path.text);
}

void AddEnvironmentFolder(StrArray& folders, const wchar_t* variable)
{
    wchar_t path[MAX_PATH] = {};
    DWORD length = GetEnvironmentVariableW(variable, path, MAX_PATH);
    // The length is 0 for a variable that is not set, and the size needed when the buffer is too
    // small; in neither case does path hold a usable value.
    if (length > 0 && length < MAX_PATH)
        AddFolder(folders, path);
}

// GetFileAttributesW has another calling convention and return type than AttributesQuery, so the
// pointer needs this function between.
uint32_t SystemAttributes(const wchar_t* path)
{
    return GetFileAttributesW(path);
}

}  // namespace

// Shared by the whole process and called without a null test, so it must point to a function
// whenever attributes are read.
AttributesQuery gQueryAttributes = SystemAttributes;

uint32_t ItemAttributes(const Str& path)
{
    // With a final separator the system describes the target of a link, not the link.
    return gQueryAttributes(WithoutTrailingSeparator(path).Text());
}

bool IsLink(uint32_t attributes)
{
    // INVALID_FILE_ATTRIBUTES has all bits set, the reparse bit too, so without the first test a
    // missing item would count as a link.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

FolderFault CheckInstallFolder(const Str& path, const ProtectedFolderList& protectedFolders)
{
    const wchar_t* text = path.Text();
    int32_t length = path.Length();
    if (length == 0)
        return FolderFault::NoFolder;
    int32_t root = RootLength(text, length);
    if (root < 0)
        return FolderFault::Form;
    // One final separator does not count: "C:\Games\" has 9 characters, 6 after the root, and 5
    // are judged. "C:\" and a bare share leave 0, which makes them roots.
    int32_t relative = length - root;
    if (relative > 0 && IsPathSeparator(text[length - 1]))
        relative--;
    if (relative == 0)
        return FolderFault::Root;
    if (!IsSafeName(text + root, relative))
        return FolderFault::Form;
    Str folder = ComparableFolder(path);
    // Being or holding a listed folder is refused for both lists, lying below one only for trees:
    // "C:\Program Files\Tool" passes, "C:\Windows\Tool" does not.
    if (CoversAny(folder, protectedFolders.folders) || CoversAny(folder, protectedFolders.trees) ||
        LiesBelowAny(folder, protectedFolders.trees))
        return FolderFault::Protected;
    return FolderFault::None;
}

FolderFault CheckInstallationFolder(const Str& path, bool allUsers,
                                    const ProtectedFolderList& protectedFolders)
{
    // The first fault found is the result. The text comes first, so a malformed path is refused
    // before the disk is asked about it.
    FolderFault fault = CheckInstallFolder(path, protectedFolders);
    if (fault == FolderFault::None)
        fault = CheckInstallFolder(LongFormOnTheWay(path), protectedFolders);
    if (fault == FolderFault::None && HasLink(path, allUsers))
        fault = FolderFault::Link;
    return fault;
}

ProtectedFolderList ProtectedFolders()
{
    ProtectedFolderList list;
    list.folders.Create();
    list.trees.Create();
    StrArray& folders = list.folders;
    wchar_t path[MAX_PATH] = {};
    if (GetWindowsDirectoryW(path, MAX_PATH))
        AddFolder(list.trees, path);
    if (GetSystemDirectoryW(path, MAX_PATH))
        AddFolder(list.trees, path);
    // This call fails on a 32-bit Windows, which has no such folder, and then adds nothing.
    if (GetSystemWow64DirectoryW(path, MAX_PATH))
        AddFolder(list.trees, path);
    // A 32-bit program sees "Program Files (x86)" as its Program Files; the native one comes from
    // the environment. The cloud-storage clients name their roots there too.
    static const wchar_t* const kVariables[] = {
        L"ProgramW6432", L"CommonProgramW6432", L"OneDrive", L"OneDriveConsumer", L"OneDriveCommercial",
    };
    for (const wchar_t* variable : kVariables)
        AddEnvironmentFolder(folders, variable);
    // The temporary path comes with a final separator, which AddFolder removes.
    DWORD tempLength = GetTempPathW(MAX_PATH, path);
    if (tempLength > 0 && tempLength < MAX_PATH)
        AddFolder(folders, path);
    static const int kShellFolders[] = {
        CSIDL_PROGRAM_FILES,
        CSIDL_PROGRAM_FILESX86,
        CSIDL_PROGRAM_FILES_COMMON,
        CSIDL_PROGRAM_FILES_COMMONX86,
        CSIDL_PROFILE,
        CSIDL_APPDATA,
        CSIDL_LOCAL_APPDATA,
        CSIDL_COMMON_APPDATA,
        CSIDL_DESKTOPDIRECTORY,
        CSIDL_COMMON_DESKTOPDIRECTORY,
        CSIDL_PERSONAL,
        CSIDL_COMMON_DOCUMENTS,
        CSIDL_STARTMENU,
        CSIDL_COMMON_STARTMENU,
        CSIDL_PROGRAMS,
        CSIDL_COMMON_PROGRAMS,
        CSIDL_MYPICTURES,
        CSIDL_COMMON_PICTURES,
        CSIDL_MYMUSIC,
        CSIDL_COMMON_MUSIC,
        CSIDL_MYVIDEO,
        CSIDL_COMMON_VIDEO,
        CSIDL_FAVORITES,
        CSIDL_TEMPLATES,
        CSIDL_SENDTO,
    };
    // These go into folders, not trees, so an installation below one of them stays possible.
    for (int csidl : kShellFolders)
        AddShellFolder(folders, csidl);
    AddKnownFolder(folders, FOLDERID_Downloads);
    AddKnownFolder(folders, FOLDERID_PublicDownloads);
    AddKnownFolder(folders, FOLDERID_SkyDrive);
    // The folder that holds every user's profile.
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_PROFILE, nullptr, SHGFP_TYPE_CURRENT, path)) && path[0]) {
        Str parent = ParentFolder(Str::FromText(path));
        AddFolder(folders, parent.Text());
    }
    return list;
}

bool LiesInProgramFiles(const Str& path)
{
    // Only roots that the system gives are tried, and each test is strict: a root itself does not
    // lie inside.
    StrArray roots;
    roots.Create();
    AddShellFolder(roots, CSIDL_PROGRAM_FILES);
    AddShellFolder(roots, CSIDL_PROGRAM_FILESX86);
    AddEnvironmentFolder(roots, L"ProgramW6432");
    for (int32_t i = 0; i < roots.Count(); i++)
        if (IsInsideFolder(path, roots.At(i)))
            return true;
    return false;
}

Str LongPathOf(const Str& path)
{
    // Only a path that exists as a whole is converted; LongFormOnTheWay also handles one whose
    // last parts are still to be made.
    Str longPath;
    return ReadLongForm(path, longPath) ? longPath : path;
}

bool SamePath(const Str& a, const Str& b)
{
    // Paths that do not exist keep their spelling, so for them a short and a long name count as
    // different.
    return SameText(ComparableFolder(LongPathOf(a)), ComparableFolder(LongPathOf(b)));
}

bool IsInsideFolder(const Str& path, const Str& folder)
{
    return Below(ComparableFolder(LongPathOf(path)), ComparableFolder(LongPathOf(folder)));
}
