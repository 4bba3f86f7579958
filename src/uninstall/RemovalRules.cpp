/*
 * Decides whether an uninstaller's data may be acted on, and supplies the path and pattern tests
 * for that. CheckInstallation gathers the protected folders, then runs CheckUninstallData on the
 * paths as written and again on their long forms, and last looks for links. The first fault found
 * ends the check and is returned with the text that caused it. Folder comparisons work on text
 * brought to one form by ComparableFolder and ignore case.
 */
#include "core/Win32.h"
#include "uninstall/RemovalRules.h"
#include <knownfolders.h>
#include <shlobj.h>
#include <wchar.h>
#include "core/Format.h"
#include "files/Path.h"
#include "payload/format/EntryName.h"

namespace {

bool IsSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

bool IsSafeName(const wchar_t* name, int32_t length)
{
    return length > 0 &&
           ArchiveFormat::IsSafeEntryName(reinterpret_cast<const char16_t*>(name), uint32_t(length));
}

int32_t LastSeparator(const wchar_t* text, int32_t length)
{
    // The result -1 for no separator lets callers take the last part from index + 1 in either
    // case.
    for (int32_t i = length - 1; i >= 0; i--) {
        if (IsSeparator(text[i]))
            return i;
    }
    return -1;
}

// The last part of a pattern is checked as the name it would match with every "*" standing for
// one ordinary character.
bool IsSafePatternPart(const wchar_t* part, int32_t length)
{
    if (length <= 0)
        return false;
    Str probe = Str::FromText(part, length);
    wchar_t* p = probe.Buffer();
    // So "*.log" is tested as "x.log", and "*" alone as "x".
    for (int32_t i = 0; i < length; i++) {
        if (p[i] == L'*')
            p[i] = L'x';
    }
    return IsSafeName(probe.Text(), length);
}

// Where the relative part of a full path starts: after "X:\" or after "\\server\share\"; -1 for
// any other form. A bare share ("\\server\share") gives its length.
int32_t RootLength(const wchar_t* path, int32_t length)
{
    bool driveLetter =
        length >= 3 && ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z'));
    if (driveLetter && path[1] == L':' && IsSeparator(path[2]))
        return 3;
    if (length < 2 || !IsSeparator(path[0]) || !IsSeparator(path[1]))
        return -1;
    // For "\\srv\data\App" the server ends at 5, the share runs from 6 to 10, and the result is
    // 11, where "App" starts.
    int32_t server = 2;
    int32_t serverEnd = server;
    while (serverEnd < length && !IsSeparator(path[serverEnd]))
        serverEnd++;
    // A server name with nothing after it has no share and is refused.
    if (serverEnd == length || !IsSafeName(path + server, serverEnd - server))
        return -1;
    int32_t share = serverEnd + 1;
    int32_t shareEnd = share;
    while (shareEnd < length && !IsSeparator(path[shareEnd]))
        shareEnd++;
    if (!IsSafeName(path + share, shareEnd - share))
        return -1;
    return shareEnd < length ? shareEnd + 1 : shareEnd;
}

// Backslashes only and no final separator, for comparisons.
Str ComparableFolder(const Str& path)
{
    // A drive root "C:\" becomes "C:", so the next character of any path below it is the backslash
    // that Covers looks for.
    Str normal = NormalizePath(path.Text());
    int32_t length = normal.Length();
    if (length > 0 && normal.Text()[length - 1] == L'\\')
        return Str::FromText(normal.Text(), length - 1);
    return normal;
}

bool StartsWithIgnoreCase(const Str& text, const Str& prefix)
{
    // The length test comes first because the comparison reads prefix.Length() characters of text.
    return text.Length() >= prefix.Length() &&
           TextEqualsIgnoreCase(text.Text(), prefix.Length(), prefix.Text(), prefix.Length());
}

// path equals folder, or holds it.
bool Covers(const Str& path, const Str& folder)
{
    // The direction matters: a folder inside a protected one passes, while the protected folder
    // itself or any parent of it does not.
    if (TextEqualsIgnoreCase(path.Text(), path.Length(), folder.Text(), folder.Length()))
        return true;
    // The backslash test keeps to whole components: "C:\Win" does not cover "C:\Windows", whose
    // character 6 is "d".
    return folder.Length() > path.Length() && folder.Text()[path.Length()] == L'\\' &&
           StartsWithIgnoreCase(folder, path);
}

DataCheck Fault(DataFault fault, const Str& subject)
{
    DataCheck check;
    check.fault = fault;
    check.subject = subject;
    return check;
}

DataCheck CheckItems(const StrArray& items, ItemKind kind)
{
    for (int32_t i = 0; i < items.Count(); i++) {
        Str item = items.At(i);
        if (!IsSafeItem(item, kind))
            return Fault(DataFault::BadItem, item);
    }
    return {};
}

void AddFolder(StrArray& folders, const wchar_t* path)
{
    if (!path || !*path)
        return;
    Str folder = ComparableFolder(Str::FromText(path));
    // A drive root is down to two characters by now and is left out; CheckInstallFolder refuses
    // roots by itself.
    if (folder.Length() < 3)
        return;
    folders.Append(folder);
    // Both spellings are kept when they differ, because CheckInstallFolder compares text and does
    // not expand short names.
    Str longForm = ComparableFolder(LongPathOf(folder));
    if (!TextEqualsIgnoreCase(longForm.Text(), longForm.Length(), folder.Text(), folder.Length()))
        folders.Append(longForm);
}

void AddShellFolder(StrArray& folders, int csidl)
{
    wchar_t path[MAX_PATH] = {};
    if (SUCCEEDED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path)))
        AddFolder(folders, path);
}

// Folders that have no CSIDL, such as Downloads and the cloud-storage root.
void AddKnownFolder(StrArray& folders, REFKNOWNFOLDERID id)
{
    wchar_t* path = nullptr;
    // The flag yields the path without checking that the folder exists.
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path)))
        AddFolder(folders, path);
    // Needed after a failure too; freeing null does nothing.
    CoTaskMemFree(path);
}

void AddEnvironmentFolder(StrArray& folders, const wchar_t* variable)
{
    wchar_t path[MAX_PATH] = {};
    DWORD length = GetEnvironmentVariableW(variable, path, MAX_PATH);
    // Zero means that the variable is missing or empty. A value too long for the buffer returns
    // the size it needs, and path then holds nothing usable.
    if (length > 0 && length < MAX_PATH)
        AddFolder(folders, path);
}

uint32_t SystemAttributes(const wchar_t* path)
{
    return GetFileAttributesW(path);
}

}  // namespace

// ItemAttributes asks through this pointer, so another function can take the place of the system
// call.
AttributesQuery gQueryAttributes = SystemAttributes;

uint32_t ItemAttributes(const Str& path)
{
    // With a final separator the system describes the target of a link, not the link.
    int32_t length = path.Length();
    // Stopping at three characters keeps "C:\" whole, since "C:" alone means the current folder of
    // that drive.
    while (length > 3 && IsSeparator(path.Text()[length - 1]))
        length--;
    return gQueryAttributes(Str::FromText(path.Text(), length).Text());
}

bool IsLink(uint32_t attributes)
{
    // INVALID_FILE_ATTRIBUTES has every bit set, so without the first test a path that cannot be
    // queried would look like a link.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool IsSafeItem(const Str& item, ItemKind kind)
{
    const wchar_t* text = item.Text();
    int32_t length = item.Length();
    switch (kind) {
        case ItemKind::File:
            return IsSafeName(text, length);
        case ItemKind::Folder:
            // One final separator is allowed, so "logs\" is checked as "logs". A lone separator
            // leaves length 0, which IsSafeName refuses.
            if (length > 0 && IsSeparator(text[length - 1]))
                length--;
            return IsSafeName(text, length);
        case ItemKind::Pattern: {
            // Wildcards are meant for the last part alone: "logs\*.txt" is checked as the plain
            // name "logs" and the pattern "*.txt". A leading separator leaves an empty folder
            // name, and a final one an empty pattern; both are refused.
            int32_t separator = LastSeparator(text, length);
            if (separator >= 0 && !IsSafeName(text, separator))
                return false;
            return IsSafePatternPart(text + separator + 1, length - separator - 1);
        }
    }
    return false;
}

DataFault CheckInstallFolder(const Str& path, const StrArray& protectedFolders)
{
    const wchar_t* text = path.Text();
    int32_t length = path.Length();
    if (length == 0)
        return DataFault::NoFolder;
    int32_t root = RootLength(text, length);
    if (root < 0)
        return DataFault::FolderForm;
    // For "C:\App\" the length is 7 and the root 3, which leaves 4, or 3 without the final
    // separator. For "C:\" or a bare share nothing is left, and that is a root.
    int32_t relative = length - root;
    if (relative > 0 && IsSeparator(text[length - 1]))
        relative--;
    if (relative == 0)
        return DataFault::FolderIsRoot;
    if (!IsSafeName(text + root, relative))
        return DataFault::FolderForm;
    Str folder = ComparableFolder(path);
    for (int32_t i = 0; i < protectedFolders.Count(); i++) {
        if (Covers(folder, ComparableFolder(protectedFolders.At(i))))
            return DataFault::ProtectedFolder;
    }
    return DataFault::None;
}

DataCheck CheckUninstallData(const UninstallData& data, const Str& dataFile, const StrArray& protectedFolders)
{
    if (data.name.IsEmpty())
        return Fault(DataFault::NoName, data.name);
    // Entry names may span several folders, but the program's name has to be a single component,
    // hence the extra search for a separator.
    if (!IsSafeName(data.name.Text(), data.name.Length()) ||
        LastSeparator(data.name.Text(), data.name.Length()) >= 0)
        return Fault(DataFault::BadName, data.name);
    DataFault folderFault = CheckInstallFolder(data.path, protectedFolders);
    if (folderFault != DataFault::None)
        return Fault(folderFault, data.path);
    struct Items {
        const StrArray& items;
        ItemKind kind;
    };
    // Only the deleteFiles and askDeleteFiles lists may hold "*"; entries of the other three must
    // be plain names. The struct holds references, so no list is copied.
    const Items lists[] = {
        {data.autoDeleteFiles, ItemKind::File},     {data.autoDeleteDirectories, ItemKind::Folder},
        {data.deleteFiles, ItemKind::Pattern},      {data.askDeleteFiles, ItemKind::Pattern},
        {data.deleteDirectories, ItemKind::Folder},
    };
    for (const Items& list : lists) {
        DataCheck check = CheckItems(list.items, list.kind);
        if (!check.Passed())
            return check;
    }
    // The data file must lie directly in the folder that it describes, not in a subfolder or
    // elsewhere.
    Str folder = ComparableFolder(data.path);
    Str dataFolder = ComparableFolder(FolderOf(dataFile));
    if (!TextEqualsIgnoreCase(folder.Text(), folder.Length(), dataFolder.Text(), dataFolder.Length()))
        return Fault(DataFault::DataFileElsewhere, dataFile);
    return {};
}

DataCheck CheckInstallation(const UninstallData& data, const Str& dataFile)
{
    StrArray protectedFolders = ProtectedFolders();
    DataCheck check = CheckUninstallData(data, dataFile, protectedFolders);
    if (!check.Passed())
        return check;
    // The second pass catches a folder written with short names, such as "C:\PROGRA~1", which need
    // not match a protected folder until it is expanded.
    UninstallData longForm = data;
    longForm.path = LongPathOf(data.path);
    check = CheckUninstallData(longForm, LongPathOf(dataFile), protectedFolders);
    if (!check.Passed())
        return check;
    // Both spellings are queried. A folder whose attributes cannot be read does not count as a
    // link.
    if (IsLink(ItemAttributes(data.path)) || IsLink(ItemAttributes(longForm.path)))
        return Fault(DataFault::FolderIsLink, data.path);
    return {};
}

StrArray ProtectedFolders()
{
    // Folders that the system cannot name are skipped, and the same folder may be added more than
    // once, which does no harm to a list that is only scanned.
    StrArray folders;
    folders.Create();
    wchar_t path[MAX_PATH] = {};
    if (GetWindowsDirectoryW(path, MAX_PATH))
        AddFolder(folders, path);
    if (GetSystemDirectoryW(path, MAX_PATH))
        AddFolder(folders, path);
    if (GetSystemWow64DirectoryW(path, MAX_PATH))
        AddFolder(folders, path);
    // A 32-bit program sees "Program Files (x86)" as its Program Files; the native one comes from
    // the environment. The cloud-storage clients name their roots there too.
    static const wchar_t* const kVariables[] = {
        L"ProgramW6432", L"CommonProgramW6432", L"OneDrive", L"OneDriveConsumer", L"OneDriveCommercial",
    };
    for (const wchar_t* variable : kVariables)
        AddEnvironmentFolder(folders, variable);
    // As with environment variables, a result of MAX_PATH or more is the size needed, not the
    // length of a stored path.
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
    return folders;
}

// The whole name must match, ignoring case, and "*" stands for any run of characters, even none. A
// dot is an ordinary character, so "*.*" does not match "readme".
bool MatchesFilePattern(const wchar_t* name, int32_t nameLength, const wchar_t* pattern,
                        int32_t patternLength)
{
    int32_t n = 0;
    int32_t p = 0;
    // star is the index of the latest "*" in the pattern, and resume is the place in the name
    // where the text after it was last tried.
    int32_t star = -1;
    int32_t resume = 0;
    while (n < nameLength) {
        if (p < patternLength && pattern[p] == L'*') {
            star = p++;
            resume = n;
        } else if (p < patternLength && ToUpperChar(pattern[p]) == ToUpperChar(name[n])) {
            p++;
            n++;
        } else if (star >= 0) {
            // On a mismatch the latest "*" takes one more character and the rest is tried again.
            // With "a*c" and "abcc", "c" fails at 1, fits at 2 with a character left over, then
            // fits at 3 and ends the name.
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    // The name is used up, so only further "*" may remain in the pattern: "log*" matches "log".
    while (p < patternLength && pattern[p] == L'*')
        p++;
    return p == patternLength;
}

bool HasPattern(const Str& item)
{
    return wmemchr(item.Text(), L'*', size_t(item.Length())) != nullptr;
}

Str LongPathOf(const Str& path)
{
    // This call returns the size with the terminating null, hence needed - 1 below. It fails for a
    // path that does not exist, which is then returned as given.
    DWORD needed = GetLongPathNameW(path.Text(), nullptr, 0);
    if (needed == 0)
        return path;
    Str longPath = Str::Allocate(int32_t(needed - 1));
    DWORD written = GetLongPathNameW(path.Text(), longPath.Buffer(), needed);
    // On success the length comes without the null, so a result of needed or more means that the
    // path grew between the two calls.
    if (written == 0 || written >= needed)
        return path;
    return Str::FromText(longPath.Text(), int32_t(written));
}

bool SamePath(const Str& a, const Str& b)
{
    Str first = ComparableFolder(LongPathOf(a));
    Str second = ComparableFolder(LongPathOf(b));
    return TextEqualsIgnoreCase(first.Text(), first.Length(), second.Text(), second.Length());
}

bool IsInsideFolder(const Str& path, const Str& folder)
{
    Str inner = ComparableFolder(LongPathOf(path));
    Str outer = ComparableFolder(LongPathOf(folder));
    // At least one character must follow the separator, so the folder itself is not inside. For
    // "C:\App", "C:\App\a.txt" passes (12 > 7), while "C:\Apple" has "l" where the backslash must
    // be.
    return inner.Length() > outer.Length() + 1 && inner.Text()[outer.Length()] == L'\\' &&
           StartsWithIgnoreCase(inner, outer);
}
