// Feeds arbitrary bytes to the uninstaller's reading of its data file and to the rules that it
// must pass before anything is removed. The count of parent folders made stays within its bound
// whatever the line holds. Whatever passes stays inside the installation folder:
// the folder is a plain path below a root that no protected folder lies in or below, the name is
// one plain component, and every item, joined to the folder and folded as the system folds paths,
// lies strictly inside it, patterns and final separators included.
#include <stdint.h>
#include <stdlib.h>
#include <vector>
#include "core/Format.h"
#include "files/Path.h"
#include "uninstall/RemovalRules.h"
#include "install/UninstallData.h"

static void Require(bool condition)
{
    if (!condition)
        abort();
}

static bool IsSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

// Backslashes, no final separator, "." and ".." folded.
static Str Folded(const Str& path)
{
    Str normal = NormalizePath(path.Text());
    int32_t length = normal.Length();
    while (length > 0 && normal.Text()[length - 1] == L'\\')
        length--;
    return Str::FromText(normal.Text(), length);
}

static bool StrictlyInside(const Str& path, const Str& folder)
{
    return path.Length() > folder.Length() + 1 && path.Text()[folder.Length()] == L'\\' &&
           TextEqualsIgnoreCase(path.Text(), folder.Length(), folder.Text(), folder.Length());
}

static void RequireInside(const StrArray& items, const Str& folder)
{
    for (int32_t i = 0; i < items.Count(); i++) {
        Str item = items.At(i);
        Str probe = Str::FromText(item.Text(), item.Length());
        wchar_t* units = probe.Buffer();
        for (int32_t k = 0; k < probe.Length(); k++) {
            Require(units[k] != 0 && units[k] != L':');
            if (units[k] == L'*')
                units[k] = L'x';
        }
        Require(probe.Length() > 0 && !IsSeparator(probe.Text()[0]));
        Str joined = Folded(Str::Concat(Str::Concat(folder, Str::FromText(L"\\")), probe));
        Require(StrictlyInside(joined, folder));
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    UninstallData parsed = UninstallData::Parse(Str::FromUtf8(bytes.data(), int32_t(bytes.size())));
    Require(parsed.createdParentFolders >= 0 && parsed.createdParentFolders <= kMostCreatedParentFolders);
    static const ProtectedFolderList protectedFolders = ProtectedFolders();
    Str dataFile = Str::Concat(WithTrailingSeparator(parsed.path), Str::FromText(L"x.uns"));
    DataCheck check = CheckUninstallData(parsed, dataFile, protectedFolders);
    if (!check.Passed())
        return 0;

    Str folder = Folded(parsed.path);
    Require(folder.Length() > 3);
    for (int32_t i = 0; i < parsed.name.Length(); i++)
        Require(!IsSeparator(parsed.name.Text()[i]) && parsed.name.Text()[i] != L':');
    Require(!parsed.name.Equals(L".") && !parsed.name.Equals(L".."));
    // Neither a protected folder nor one that holds one; nothing below a protected tree either.
    for (const StrArray* guardedList : {&protectedFolders.folders, &protectedFolders.trees}) {
        for (int32_t i = 0; i < guardedList->Count(); i++) {
            Str guarded = Folded(guardedList->At(i));
            bool same =
                TextEqualsIgnoreCase(folder.Text(), folder.Length(), guarded.Text(), guarded.Length());
            Require(!same && !StrictlyInside(guarded, folder));
            if (guardedList == &protectedFolders.trees)
                Require(!StrictlyInside(folder, guarded));
        }
    }
    const StrArray* lists[] = {&parsed.autoDeleteFiles, &parsed.autoDeleteDirectories, &parsed.deleteFiles,
                               &parsed.askDeleteFiles, &parsed.deleteDirectories};
    for (const StrArray* items : lists)
        RequireInside(*items, folder);
    return 0;
}
