// Feeds arbitrary bytes to the reading of an installation journal and to the rules that it must pass
// before any step is taken. Whatever passes asks only what a run of the program in its folder could
// have done: every file, and every aside name, lies strictly inside the installation folder once
// folded as the system folds paths, unless it is one of the program's own shortcuts; a folder is
// inside it, the folder itself or one above it; a key is the program's own in its hive.
#include <stdint.h>
#include <stdlib.h>
#include <vector>
#include "files/Path.h"
#include "install/InstallJournalRules.h"

static void Require(bool condition)
{
    if (!condition)
        abort();
}

static JournalRules Rules()
{
    JournalRules rules;
    rules.folder = Str::FromText(L"C:\\Program Files\\Prog");
    rules.shortcuts.Create();
    rules.shortcuts.Append(
        Str::FromText(L"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Prog.lnk"));
    rules.shortcuts.Append(Str::FromText(L"C:\\Users\\Public\\Desktop\\Prog.lnk"));
    rules.lists.Create();
    rules.lists.Append(Str::FromText(L"HKLM"));
    rules.lists.Append(Str::FromText(L"HKLM64"));
    rules.keyPath = Str::FromText(L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Prog");
    return rules;
}

static bool IsShortcut(const Str& path, const JournalRules& rules)
{
    for (int32_t i = 0; i < rules.shortcuts.Count(); i++)
        if (IsSameFolder(path, rules.shortcuts.At(i)))
            return true;
    return false;
}

static void RequireInside(const Str& path, const JournalRules& rules)
{
    Require(IsShortcut(path, rules) ||
            (LiesInFolder(path, rules.folder) && !IsSameFolder(path, rules.folder)));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    static const JournalRules rules = Rules();
    std::vector<uint8_t> bytes(data, data + size);
    StrArray records = JournalRecords(bytes.data(), int32_t(bytes.size()));
    if (FirstRefusedRecord(records, rules) >= 0)
        return 0;
    for (int32_t i = 0; i < records.Count(); i++) {
        StrArray fields = RecordFields(records.At(i));
        Str kind = fields.At(0);
        if (kind.Equals(L"new")) {
            Require(fields.Count() == 2);
            RequireInside(fields.At(1), rules);
        } else if (kind.Equals(L"kept")) {
            Require(fields.Count() == 3);
            RequireInside(fields.At(1), rules);
            RequireInside(fields.At(2), rules);
            Require(IsAsideName(fields.At(2), fields.At(1)));
        } else if (kind.Equals(L"folder")) {
            Require(fields.Count() == 2);
            Require(LiesInFolder(fields.At(1), rules.folder) || IsSameFolder(fields.At(1), rules.folder) ||
                    LiesInFolder(rules.folder, fields.At(1)));
        } else if (kind.Equals(L"key")) {
            Require(fields.Count() == 4 && (fields.At(1).Equals(L"HKLM") || fields.At(1).Equals(L"HKLM64")));
            Require(fields.At(2).EqualsIgnoreCase(rules.keyPath.Text(), rules.keyPath.Length()));
            Require(fields.At(3).Equals(L"-") || fields.At(3).Text()[0] == L'+');
        } else {
            Require(kind.Equals(L"done") && fields.Count() == 1);
        }
    }
    return 0;
}
