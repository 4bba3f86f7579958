/*
 * Splits the bytes of a journal into records and the records into fields, and decides whether each
 * record fits a given set of rules. Control runs from JournalRecords to FirstRefusedRecord, which
 * passes each record through RecordFields to IsAllowed; that picks the checks by the first field
 * and hands paths, registry keys and hexadecimal contents to the small predicates above it. The
 * functions share no state: what is acceptable comes in through JournalRules, and a kind that is
 * not listed is refused.
 */
#include "install/InstallJournalRules.h"
#include <wchar.h>
#include "files/Path.h"
#include "payload/format/FileTypeRules.h"

namespace {

bool IsHexDigit(wchar_t c)
{
    return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f');
}

// Lowercase hexadecimal digits only, and a multiple of unit of them.
bool IsHexRun(const wchar_t* text, int32_t length, int32_t unit)
{
    // Zero divides by every unit, so an empty run passes: a value may have an empty name or no
    // data. Callers that need a fixed length must test it themselves.
    if (length % unit != 0)
        return false;
    for (int32_t i = 0; i < length; i++)
        if (!IsHexDigit(text[i]))
            return false;
    return true;
}

// "-", or "+" and the saved values, each type,name,data in hexadecimal and parted by semicolons:
// the type four bytes, the name whole UTF-16 units.
bool IsKeyContent(const Str& content)
{
    const wchar_t* text = content.Text();
    if (content.Equals(L"-"))
        return true;
    if (text[0] != L'+')
        return false;
    const wchar_t* end = text + content.Length();
    // Each turn reads one value up to its semicolon or the end. In "+00000001,61006200,ff" the
    // type has 8 digits, the name 8 (two units of 4) and the data 2 (one byte).
    for (const wchar_t* value = text + 1; value < end;) {
        const wchar_t* stop = wmemchr(value, L';', size_t(end - value));
        if (!stop)
            stop = end;
        const wchar_t* firstComma = wmemchr(value, L',', size_t(stop - value));
        const wchar_t* secondComma =
            firstComma ? wmemchr(firstComma + 1, L',', size_t(stop - firstComma - 1)) : nullptr;
        // The missing comma is tested first because the lengths below are computed from both
        // pointers. A third comma falls into the data and fails there as a non-digit.
        if (!secondComma || firstComma - value != 8 || !IsHexRun(value, 8, 8) ||
            !IsHexRun(firstComma + 1, int32_t(secondComma - firstComma - 1), 4) ||
            !IsHexRun(secondComma + 1, int32_t(stop - secondComma - 1), 2))
            return false;
        // A last value ends the text; a semicolon always leads to one more.
        if (stop == end)
            return true;
        value = stop + 1;
        if (value == end)
            return false;
    }
    // Reached only by "+" alone, a key saved without values.
    return true;
}

// A file or folder strictly inside the folder, named plainly below it: no stream, no device form.
bool LiesInside(const Str& path, const Str& folder)
{
    if (!LiesInFolder(path, folder) || IsSameFolder(path, folder))
        return false;
    Str normal = NormalizePath(path.Text());
    // The separator belongs to the base, so the scan starts at the first character below the
    // folder and the drive's own colon is not met. For C:\App it starts at index 7.
    Str base = WithTrailingSeparator(NormalizePath(folder.Text()));
    for (int32_t i = base.Length(); i < normal.Length(); i++)
        if (normal.Text()[i] == L':')
            return false;
    return true;
}

bool IsOwnShortcut(const Str& path, const JournalRules& rules)
{
    for (int32_t i = 0; i < rules.shortcuts.Count(); i++)
        if (IsSameFolder(path, rules.shortcuts.At(i)))
            return true;
    return false;
}

bool NamesList(const Str& name, const JournalRules& rules)
{
    for (int32_t i = 0; i < rules.lists.Count(); i++)
        if (name.Equals(rules.lists.At(i).Text()))
            return true;
    return false;
}

// "-" and a name, or "+" and one value as IsKeyContent reads them.
bool IsValueContent(const Str& content)
{
    // "-" alone passes too, as an empty name.
    if (content.Length() > 0 && content.Text()[0] == L'-')
        return IsHexRun(content.Text() + 1, content.Length() - 1, 4);
    // IsKeyContent also takes a list of values and a bare "+"; the semicolon and length tests
    // narrow that to exactly one value.
    return IsKeyContent(content) && !wcschr(content.Text(), L';') && content.Length() > 1;
}

bool IsUnder(const Str& keyPath, const Str& base, const wchar_t* below)
{
    // The whole key must match, not just its beginning, so a subkey passes only if below spells it
    // out.
    Str wanted = Str::Concat(base, Str::FromText(below));
    return keyPath.EqualsIgnoreCase(wanted.Text(), wanted.Length());
}

// A key of the program's ProgID, or of an extension that it may be registered for.
bool IsFileTypeKey(const Str& keyPath, const JournalRules& rules)
{
    int32_t classes = int32_t(wcslen(kClassesKey));
    // The prefix ends in a backslash; a key no longer than it names no class and is refused.
    if (keyPath.Length() <= classes || _wcsnicmp(keyPath.Text(), kClassesKey, size_t(classes)) != 0)
        return false;
    Str progId = Str::Concat(Str::FromText(kClassesKey), rules.progId);
    for (const wchar_t* below : kProgIdKeys)
        if (IsUnder(keyPath, progId, below))
            return true;
    const wchar_t* name = keyPath.Text() + classes;
    // Null when the key is the extension's own. Otherwise end keeps its backslash, as kOpenWithKey
    // does, and must equal it to the last character, so deeper keys are refused.
    const wchar_t* end = wcschr(name, L'\\');
    size_t length = end ? size_t(end - name) : wcslen(name);
    if (!ArchiveFormat::IsWellFormedExtension(name, length) ||
        ArchiveFormat::IsProtectedExtension(name, length))
        return false;
    return !end || _wcsicmp(end, kOpenWithKey) == 0;
}

// Each branch tests the field count before it reads any field past the first; keep that order when
// adding a kind. Field 0 is there even for an empty record, because RecordFields returns at least
// one field.
bool IsAllowed(const StrArray& fields, const JournalRules& rules)
{
    Str kind = fields.At(0);
    if (kind.Equals(L"done"))
        return fields.Count() == 1;
    if (kind.Equals(L"folder")) {
        // The folders on the way to the installation folder that the run made are its own too.
        return fields.Count() == 2 &&
               (LiesInside(fields.At(1), rules.folder) || IsSameFolder(fields.At(1), rules.folder) ||
                LiesInFolder(rules.folder, fields.At(1)));
    }
    if (kind.Equals(L"new") || kind.Equals(L"kept")) {
        bool kept = kind.Equals(L"kept");
        if (fields.Count() != (kept ? 3 : 2))
            return false;
        Str path = fields.At(1);
        if (!LiesInside(path, rules.folder) && !IsOwnShortcut(path, rules))
            return false;
        // The aside name repeats path and adds a suffix that can hold no separator, so the check
        // of path above also keeps the aside file in the same folder.
        return !kept || IsAsideName(fields.At(2), path);
    }
    if (kind.Equals(L"regkey"))
        return fields.Count() == 3 && fields.At(1).Equals(rules.hive.Text()) &&
               IsFileTypeKey(fields.At(2), rules);
    if (kind.Equals(L"value")) {
        return fields.Count() == 4 && fields.At(1).Equals(rules.hive.Text()) &&
               IsFileTypeKey(fields.At(2), rules) && IsValueContent(fields.At(3));
    }
    // Only a folder of the installation: taking it out of PATH again harms nobody.
    if (kind.Equals(L"path")) {
        return fields.Count() == 4 && fields.At(1).Equals(rules.hive.Text()) &&
               (LiesInside(fields.At(2), rules.folder) || IsSameFolder(fields.At(2), rules.folder)) &&
               (fields.At(3).Equals(L"new") || fields.At(3).Equals(L"old"));
    }
    if (kind.Equals(L"key")) {
        return fields.Count() == 4 && NamesList(fields.At(1), rules) &&
               fields.At(2).EqualsIgnoreCase(rules.keyPath.Text(), rules.keyPath.Length()) &&
               IsKeyContent(fields.At(3));
    }
    // An empty line ends here too, as a record whose kind is empty.
    return false;
}

}  // namespace

StrArray JournalRecords(const uint8_t* bytes, int32_t count)
{
    StrArray records;
    records.Create();
    int32_t start = 0;
    for (int32_t i = 0; i < count; i++) {
        if (bytes[i] != '\n')
            continue;
        // The test of i against start keeps the look back inside the line, and at i = 0 inside the
        // buffer. For "done\r\nx", i is 5 and end is 4: the record is "done", and "x" is never
        // appended.
        int32_t end = i > start && bytes[i - 1] == '\r' ? i - 1 : i;
        records.Append(Str::FromUtf8(bytes + start, end - start));
        start = i + 1;
    }
    return records;
}

StrArray RecordFields(const Str& record)
{
    StrArray fields;
    fields.Create();
    const wchar_t* text = record.Text();
    int32_t start = 0;
    // Runs one step past the last character so that the end closes the last field; a trailing tab
    // thus gives an empty field, which counts in IsAllowed.
    for (int32_t i = 0; i <= record.Length(); i++) {
        if (i == record.Length() || text[i] == L'\t') {
            fields.Append(Str::FromText(text + start, i - start));
            start = i + 1;
        }
    }
    return fields;
}

int32_t FirstRefusedRecord(const StrArray& records, const JournalRules& rules)
{
    // With no records at all the result is -1 as well.
    for (int32_t i = 0; i < records.Count(); i++)
        if (!IsAllowed(RecordFields(records.At(i)), rules))
            return i;
    return -1;
}

bool IsAsideName(const Str& aside, const Str& path)
{
    const int32_t kSuffix = 1 + 16 + 4;
    // The exact length comes first: it guarantees the 21 characters read below, the dot at 0, the
    // digits at 1 to 16 and the ending at 17 to 20, with nothing after them.
    if (aside.Length() != path.Length() + kSuffix ||
        wcsncmp(aside.Text(), path.Text(), size_t(path.Length())))
        return false;
    const wchar_t* suffix = aside.Text() + path.Length();
    return suffix[0] == L'.' && IsHexRun(suffix + 1, 16, 16) && wcsncmp(suffix + 17, kAsideEnding, 4) == 0;
}
