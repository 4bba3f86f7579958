#include "core/Win32.h"
#include "core/Handles.h"
#include "uninstall/Uninstaller.h"
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <algorithm>
#include "core/NameIndex.h"
#include "files/File.h"
#include "files/Path.h"
#include "install/EnvironmentPath.h"
#include "install/FileTypes.h"
#include "install/InstallJournal.h"
#include "uninstall/UninstallMain.h"
#include "install/Shortcuts.h"
#include "install/UninstallRegistration.h"
#include "settings/ExistingInstallation.h"
#include "uninstall/ParentFolders.h"

namespace {

bool IsMissing(DWORD code)
{
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

bool IsLocked(DWORD code)
{
    return code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION;
}

// The short form of an existing path, otherwise the path itself.
Str ShortPathOf(const Str& path)
{
    wchar_t buffer[MAX_PATH + 1];
    DWORD length = GetShortPathNameW(path.Text(), buffer, MAX_PATH + 1);
    if (length == 0 || length > MAX_PATH)
        return path;
    return Str::FromText(buffer, int32_t(length));
}

// The path that the system reaches when it opens path, links followed; empty when it cannot open it.
Str FinalPathOf(const Str& path)
{
    HandleOwner file(CreateFileW(path.Text(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (file.Get() == INVALID_HANDLE_VALUE)
        return Str();
    return FinalPathOfHandle(file.Get());
}

// Deletes the link itself: opened as a reparse point, the link is what is marked for deletion,
// whatever it points to.
bool DeleteLink(const Str& path)
{
    HandleOwner link(CreateFileW(path.Text(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING,
                                 FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (link.Get() == INVALID_HANDLE_VALUE)
        return false;
    FILE_DISPOSITION_INFO disposition = {TRUE};
    return SetFileInformationByHandle(link.Get(), FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

// Items nested deeper come first, so that a folder goes after the folders inside it.
int32_t Depth(const Str& item)
{
    int32_t depth = 0;
    int32_t length = item.Length();
    if (length > 0 && IsPathSeparator(item.Text()[length - 1]))
        length--;
    for (int32_t i = 0; i < length; i++)
        depth += IsPathSeparator(item.Text()[i]) ? 1 : 0;
    return depth;
}

// Items of equal depth keep their order.
StrArray DeepestFirst(const StrArray& items)
{
    InlineArray<int32_t> depths;
    InlineArray<int32_t> order;
    depths.Resize(items.Count());
    order.Resize(items.Count());
    for (int32_t i = 0; i < items.Count(); i++) {
        depths.Data()[i] = Depth(items.Data()[i]);
        order.Data()[i] = i;
    }
    const int32_t* depth = depths.Data();
    std::stable_sort(order.Data(), order.Data() + order.Count(),
                     [depth](int32_t a, int32_t b) { return depth[a] > depth[b]; });
    StrArray sorted;
    sorted.Create();
    for (int32_t i = 0; i < order.Count(); i++)
        sorted.Append(items.Data()[order.Data()[i]]);
    return sorted;
}

class Uninstaller {
public:
    Uninstaller(const UninstallData& data, const Str& dataFile, const Str& self,
                UninstallQuestions& questions)
        : data(data), dataFile(dataFile), self(self), questions(questions)
    {
        selfNames.Add(FileNameOf(self), 0);
        selfNames.Add(FileNameOf(LongPathOf(self)), 0);
        selfNames.Add(FileNameOf(ShortPathOf(self)), 0);
        folder = WithTrailingSeparator(NormalizePath(data.path.Text()));
        folderFinal = FinalPathOf(folder);
        remaining.Create();
    }

    // The user's files that the user chose to keep, after Run.
    const StrArray& Kept() const { return kept.Names(); }

    StrArray Run()
    {
        RemoveRegistration();
        RemoveAdditions();
        // Earlier versions put the Start Menu shortcut in the Start Menu folder itself.
        RemoveShortcut(StartMenuFolder(data.privateInstall));
        RemoveShortcut(EarlierStartMenuFolder(data.privateInstall));
        RemoveShortcut(DesktopFolder(data.privateInstall));
        RemoveFiles(data.autoDeleteFiles);
        RemoveMatches(data.deleteFiles);
        RemoveUserFiles();
        for (int32_t i = 0; i < data.deleteDirectories.Count(); i++)
            RemoveListedTree(data.deleteDirectories.At(i));
        StrArray folders = DeepestFirst(FoldersToRemoveWhenEmpty());
        for (int32_t i = 0; i < folders.Count(); i++)
            RemoveEmptyFolder(folders.At(i));
        RemoveInstalledFile(NormalizePath(dataFile.Text()));
        // Not empty while the uninstaller is in it: the self-removal takes it then, and the
        // parents with it.
        if (RemoveDirectoryW(folder.Text()))
            RemoveCreatedParentFolders(folder, data.createdParentFolders, ProtectedFolders());
        return remaining;
    }

private:
    Str FullPath(const Str& relative) const { return NormalizePath(Str::Concat(folder, relative).Text()); }

    // Only the key that this installation registered: a later installation of the same name
    // elsewhere owns the key now.
    void RemoveRegistration()
    {
        ProgramList list = data.EntryList();
        Str keyPath = UninstallKeyPath(data.name);
        if (!KeyExists(list, keyPath))
            return;
        Str registered = RegisteredDataFile(list, keyPath);
        if (registered.IsEmpty() || !SamePath(registered, dataFile))
            return;
        UnregisterUninstall(list, keyPath);
        if (KeyExists(list, keyPath)) {
            const wchar_t* hiveName = data.privateInstall ? L"HKEY_CURRENT_USER\\" : L"HKEY_LOCAL_MACHINE\\";
            remaining.Append(Str::Concat(Str::FromText(hiveName), keyPath));
        }
    }

    // The data file may have been written by anybody: only a folder of this installation is taken
    // out of PATH, and only the ProgID of the program's name whose command starts a program here.
    void RemoveAdditions()
    {
        HKEY hive = data.privateInstall ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
        const wchar_t* hiveName = data.privateInstall ? L"HKEY_CURRENT_USER\\" : L"HKEY_LOCAL_MACHINE\\";
        const SystemAdditions& added = data.additions;
        Str entry = added.pathEntry;
        if (!entry.IsEmpty() && (IsSameFolder(entry, folder) || LiesInFolder(entry, folder)) &&
            !RemoveFromPath(hive, entry, added.pathValueMade))
            remaining.Append(Str::Concat(Str::FromText(hiveName), Str::FromText(EnvironmentKeyPath(hive))));
        Str progId = FileTypeProgId(data.name);
        if (added.fileTypes.Count() > 0 &&
            !UnregisterFileTypes(hive, progId, folder, added.fileTypes, added.madeTypeKeys)) {
            const wchar_t* key[] = {hiveName, L"Software\\Classes\\", progId.Text(), nullptr};
            remaining.Append(Str::Join(key));
        }
    }

    // Only a shortcut to something in the installation folder: one of the same name that points
    // elsewhere belongs to another program.
    void RemoveShortcut(int folderId)
    {
        Str lnk;
        try {
            lnk = ShortcutPath(nullptr, folderId, data.name);
        } catch (const Error&) {
            return;
        }
        if (ItemAttributes(lnk) == INVALID_FILE_ATTRIBUTES)
            return;
        Str target = ShortcutTarget(lnk);
        if (!target.IsEmpty() && IsInsideFolder(target, folder))
            RemoveFile(lnk);
    }

    // Whether a folder on the way from the installation folder to the item is a link: what lies
    // behind it is not the installation's and is never entered. The item itself may be a link; it
    // is then removed as one.
    bool LeadsThroughLink(const Str& relative) const
    {
        const wchar_t* text = relative.Text();
        int32_t length = relative.Length();
        if (length > 0 && IsPathSeparator(text[length - 1]))
            length--;
        for (int32_t i = 0; i < length; i++)
            if (IsPathSeparator(text[i]) && IsLink(ItemAttributes(FullPath(Str::FromText(text, i)))))
                return true;
        return false;
    }

    // A file is met in its folder under its long or its short name only: a path that ends in neither
    // of the uninstaller's is not the uninstaller, and is spared the comparison that asks the file
    // system for the long form of both paths, which for thousands of files took most of the time.
    bool IsSelf(const Str& path) const
    {
        return selfNames.Contains(FileNameOf(path)) && SamePath(path, self);
    }

    // Whether what the system reaches at path lies in the installation folder. A link that the
    // attributes do not show as one (wine shows none for links to files) still ends outside. What
    // cannot be opened at all (gone, or a link to nothing) has nothing behind it to lose.
    bool StaysInside(const Str& path) const
    {
        Str final = FinalPathOf(path);
        if (final.IsEmpty() || folderFinal.IsEmpty())
            return true;
        return IsInsideFolder(final, folderFinal);
    }

    bool IsSpared(const Str& path) const { return IsSelf(path) || kept.Contains(path); }

    // Deletes a file, an empty folder or a link (never what it points to), asking about one that
    // is in use. False when it is still there.
    bool Delete(const Str& path, bool isFolder, bool isLink)
    {
        for (;;) {
            bool deleted = isLink     ? DeleteLink(path)
                           : isFolder ? RemoveDirectoryW(path.Text()) != 0
                                      : DeleteFileW(path.Text()) != 0;
            if (deleted)
                return true;
            DWORD code = GetLastError();
            if (IsMissing(code))
                return true;
            if (isFolder && code == ERROR_DIR_NOT_EMPTY)
                return false;
            if (IsLocked(code) && questions.RetryLocked(path))
                continue;
            remaining.Append(path);
            return false;
        }
    }

    void RemoveFile(const Str& path)
    {
        DWORD attributes = ItemAttributes(path);
        if (attributes == INVALID_FILE_ATTRIBUTES || IsSpared(path))
            return;
        bool isLink = IsLink(attributes);
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !isLink)
            return;
        if ((attributes & FILE_ATTRIBUTE_READONLY) && !isLink)
            SetFileAttributesW(path.Text(), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
        Delete(path, (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0, isLink);
    }

    // A file of the installation: one that turns out to lie elsewhere is left and reported.
    void RemoveInstalledFile(const Str& path)
    {
        DWORD attributes = ItemAttributes(path);
        if (attributes == INVALID_FILE_ATTRIBUTES || IsSpared(path))
            return;
        if (!IsLink(attributes) && !StaysInside(path)) {
            remaining.Append(path);
            return;
        }
        RemoveFile(path);
    }

    void RemoveFiles(const StrArray& items)
    {
        for (int32_t i = 0; i < items.Count(); i++) {
            Str item = items.At(i);
            if (!LeadsThroughLink(item))
                RemoveInstalledFile(FullPath(item));
        }
    }

    // The existing files that the items name, as relative names: a pattern in the last part of
    // an item matches the files (not folders) of its folder.
    StrArray Expand(const StrArray& items) const
    {
        StrArray found;
        found.Create();
        NameIndex listed;
        for (int32_t i = 0; i < items.Count(); i++) {
            Str item = items.At(i);
            if (LeadsThroughLink(item))
                continue;
            if (!HasPattern(item)) {
                DWORD attributes = ItemAttributes(FullPath(item));
                if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
                    listed.Add(item, found.Count()))
                    found.Append(item);
                continue;
            }
            AppendMatches(item, found, listed);
        }
        return found;
    }

    void AppendMatches(const Str& item, StrArray& found, NameIndex& listed) const
    {
        Str prefix = FolderOf(item);
        const wchar_t* pattern = item.Text() + prefix.Length();
        int32_t patternLength = item.Length() - prefix.Length();
        Str search = Str::Concat(FullPath(prefix), Str::FromText(L"\\*"));
        WIN32_FIND_DATAW entry;
        FindOwner find(FindFirstFileW(search.Text(), &entry));
        if (find.Get() == INVALID_HANDLE_VALUE)
            return;
        do {
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                continue;
            int32_t length = int32_t(wcslen(entry.cFileName));
            if (!MatchesFilePattern(entry.cFileName, length, pattern, patternLength))
                continue;
            Str name = Str::Concat(prefix, Str::FromText(entry.cFileName, length));
            if (listed.Add(name, found.Count()))
                found.Append(name);
        } while (FindNextFileW(find.Get(), &entry));
    }

    void RemoveMatches(const StrArray& items)
    {
        StrArray files = Expand(items);
        for (int32_t i = 0; i < files.Count(); i++)
            RemoveInstalledFile(FullPath(files.At(i)));
    }

    // The user's own data goes only when the user says so; what is kept also stays inside the
    // folders that are deleted with their contents.
    void RemoveUserFiles()
    {
        StrArray files = Expand(data.askDeleteFiles);
        if (files.Count() == 0)
            return;
        bool remove = questions.ConfirmUserFiles(files);
        for (int32_t i = 0; i < files.Count(); i++) {
            Str path = FullPath(files.At(i));
            if (remove)
                RemoveInstalledFile(path);
            else
                kept.Add(path, i);
        }
    }

    void RemoveListedTree(const Str& item)
    {
        if (!LeadsThroughLink(item))
            RemoveTree(FullPath(item));
    }

    // A folder with everything in it. A link inside is removed as a link; what it points to is
    // never entered.
    void RemoveTree(const Str& path)
    {
        DWORD attributes = ItemAttributes(path);
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return;
        if (IsLink(attributes)) {
            Delete(path, true, true);
            return;
        }
        if (!StaysInside(path)) {
            remaining.Append(path);
            return;
        }
        StrArray children = ListFolder(path);
        for (int32_t i = 0; i < children.Count(); i++) {
            Str child = children.At(i);
            DWORD childAttributes = ItemAttributes(child);
            if (childAttributes != INVALID_FILE_ATTRIBUTES && (childAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                !IsLink(childAttributes))
                RemoveTree(child);
            else
                RemoveInstalledFile(child);
        }
        Delete(path, true, false);
    }

    // Read in full before anything is deleted, so that no search handle holds the folder.
    StrArray ListFolder(const Str& path) const
    {
        StrArray children;
        children.Create();
        Str prefix = WithTrailingSeparator(path);
        WIN32_FIND_DATAW entry;
        FindOwner find(FindFirstFileW(Str::Concat(prefix, Str::FromText(L"*")).Text(), &entry));
        if (find.Get() == INVALID_HANDLE_VALUE)
            return children;
        do {
            const wchar_t* name = entry.cFileName;
            if (name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0)))
                continue;
            children.Append(Str::Concat(prefix, Str::FromText(name)));
        } while (FindNextFileW(find.Get(), &entry));
        return children;
    }

    // The installed folders, and the folders of the files deleted by name or pattern, which the
    // program made for them and which would otherwise stay behind empty.
    StrArray FoldersToRemoveWhenEmpty() const
    {
        StrArray folders;
        folders.Create();
        NameIndex listed;
        for (int32_t i = 0; i < data.autoDeleteDirectories.Count(); i++) {
            folders.Append(data.autoDeleteDirectories.At(i));
            listed.Add(data.autoDeleteDirectories.At(i), i);
        }
        const StrArray* lists[] = {&data.deleteFiles, &data.askDeleteFiles};
        for (const StrArray* items : lists) {
            for (int32_t i = 0; i < items->Count(); i++) {
                for (Str parent = FolderOf(items->At(i)); !parent.IsEmpty();
                     parent = FolderOf(Str::FromText(parent.Text(), parent.Length() - 1)))
                    if (listed.Add(parent, folders.Count()))
                        folders.Append(parent);
            }
        }
        return folders;
    }

    // A folder that still holds something not installed stays as it is.
    void RemoveEmptyFolder(const Str& item)
    {
        if (LeadsThroughLink(item))
            return;
        Str path = FullPath(item);
        DWORD attributes = ItemAttributes(path);
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return;
        if (IsLink(attributes) || StaysInside(path))
            Delete(path, true, IsLink(attributes));
    }

    const UninstallData& data;
    Str dataFile;
    Str self;
    UninstallQuestions& questions;
    Str folder;
    Str folderFinal;
    StrArray remaining;
    NameIndex kept;
    NameIndex selfNames;
};

}  // namespace

int32_t UninstallResult::ExitCode() const
{
    return outcome == UninstallOutcome::Removed && remaining.Count() == 0 ? 0 : 1;
}

// The data file is named after the program, and this program's name tells the kind of installation
// it undoes: neither comes from the folder.
bool FinishJournal(const Str& dataFile, const Str& self)
{
    Str fileName = FileNameOf(dataFile);
    Str programName =
        Str::FromText(fileName.Text(), EndsWithIgnoreCase(fileName.Text(), L".uns") ? fileName.Length() - 4
                                                                                    : fileName.Length());
    return InstallJournal::Recover(FolderOf(dataFile), programName, !ElevatesAsNamed(self), self);
}

UninstallResult RunUninstall(const Str& dataFile, const Str& self, UninstallQuestions& questions)
{
    UninstallResult result;
    // An installation or update that was killed in this folder is rolled back first: what is removed
    // is then the installation as it stood before it.
    if (!FinishJournal(dataFile, self)) {
        result.outcome = UninstallOutcome::OwnFileHeld;
        return result;
    }
    try {
        result.data = UninstallData::Read(dataFile);
    } catch (const MemoryError&) {
        throw;
    } catch (const Error& error) {
        questions.ReportUnreadable(error);
        return result;
    }
    DataCheck check = CheckInstallation(result.data, dataFile);
    if (!check.Passed()) {
        result.outcome = UninstallOutcome::Refused;
        questions.ReportRefused(check);
        return result;
    }
    if (!questions.ConfirmUninstall(result.data.name)) {
        result.outcome = UninstallOutcome::Cancelled;
        return result;
    }
    Uninstaller uninstaller(result.data, dataFile, self, questions);
    result.remaining = uninstaller.Run();
    result.kept = uninstaller.Kept();
    result.outcome = UninstallOutcome::Removed;
    return result;
}
