#include "core/Win32.h"
#include "uninstall/RemovalRules.h"
#include <wchar.h>
#include "core/Format.h"
#include "files/Path.h"
#include "payload/format/EntryName.h"

namespace {

int32_t LastSeparator(const wchar_t* text, int32_t length)
{
    for (int32_t i = length - 1; i >= 0; i--)
        if (IsPathSeparator(text[i]))
            return i;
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
    for (int32_t i = 0; i < length; i++)
        if (p[i] == L'*')
            p[i] = L'x';
    return IsSafeName(probe.Text(), length);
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

}  // namespace

DataFault DataFaultOf(FolderFault fault)
{
    switch (fault) {
        case FolderFault::None:
            return DataFault::None;
        case FolderFault::NoFolder:
            return DataFault::NoFolder;
        case FolderFault::Form:
            return DataFault::FolderForm;
        case FolderFault::Root:
            return DataFault::FolderIsRoot;
        case FolderFault::Protected:
            return DataFault::ProtectedFolder;
        case FolderFault::Link:
            return DataFault::FolderIsLink;
    }
    return DataFault::FolderForm;
}

bool IsSafeItem(const Str& item, ItemKind kind)
{
    const wchar_t* text = item.Text();
    int32_t length = item.Length();
    switch (kind) {
        case ItemKind::File:
            return IsSafeName(text, length);
        case ItemKind::Folder:
            if (length > 0 && IsPathSeparator(text[length - 1]))
                length--;
            return IsSafeName(text, length);
        case ItemKind::Pattern: {
            int32_t separator = LastSeparator(text, length);
            if (separator >= 0 && !IsSafeName(text, separator))
                return false;
            return IsSafePatternPart(text + separator + 1, length - separator - 1);
        }
    }
    return false;
}

DataCheck CheckUninstallData(const UninstallData& data, const Str& dataFile,
                             const ProtectedFolderList& protectedFolders)
{
    if (data.name.IsEmpty())
        return Fault(DataFault::NoName, data.name);
    if (!IsSafeName(data.name.Text(), data.name.Length()) ||
        LastSeparator(data.name.Text(), data.name.Length()) >= 0)
        return Fault(DataFault::BadName, data.name);
    FolderFault folderFault = CheckInstallFolder(data.path, protectedFolders);
    if (folderFault != FolderFault::None)
        return Fault(DataFaultOf(folderFault), data.path);
    struct Items {
        const StrArray& items;
        ItemKind kind;
    };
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
    if (!IsSameFolder(data.path, FolderOf(dataFile)))
        return Fault(DataFault::DataFileElsewhere, dataFile);
    return {};
}

DataCheck CheckInstallation(const UninstallData& data, const Str& dataFile)
{
    ProtectedFolderList protectedFolders = ProtectedFolders();
    DataCheck check = CheckUninstallData(data, dataFile, protectedFolders);
    if (!check.Passed())
        return check;
    UninstallData longForm = data;
    longForm.path = LongPathOf(data.path);
    check = CheckUninstallData(longForm, LongPathOf(dataFile), protectedFolders);
    if (!check.Passed())
        return check;
    // The installer made the installation by the same rule; one for all users runs elevated here.
    FolderFault folderFault = CheckInstallationFolder(data.path, !data.privateInstall, protectedFolders);
    if (folderFault != FolderFault::None)
        return Fault(DataFaultOf(folderFault), data.path);
    return {};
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
