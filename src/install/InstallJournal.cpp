#include "install/InstallJournal.h"
#include <wchar.h>
#include <initializer_list>
#include <shlobj.h>
#include "core/Error.h"
#include "core/ErrorMessage.h"
#include "core/Format.h"
#include "files/File.h"
#include "files/Path.h"
#include "install/DestinationRule.h"
#include "install/EnvironmentPath.h"
#include "install/FileTypes.h"
#include "install/InstallJournalRules.h"
#include "install/JournalPlace.h"
#include "install/InstallTexts.h"
#include "install/Shortcuts.h"
#include "settings/ExistingInstallation.h"
#include "writing/FilePlacement.h"
#include "writing/FileReplacement.h"

// The journal is UTF-8 text, one record a line, its fields parted by tabs (no path or key name
// holds one); a line without its line end was torn by a crash and its step never began:
//   folder <path>            the run makes this folder
//   new <path>               the run makes this file, where there was none
//   kept <path> <aside>      the run moves the file at path aside, to make room for a new one
//   key <list> <path> -      the run writes this key, which did not exist; the list is HKCU, HKLM
//                            (the machine's keys as this 32-bit program sees them) or HKLM64 (the
//                            machine's 64-bit registry view)
//   key <list> <path> +<v>   ... which existed with the values v: type,name,data in hexadecimal,
//                            parted by semicolons
//   regkey <hive> <path>     the run makes this key, which did not exist
//   value <hive> <path> -<n> the run writes the value named n (UTF-16 in hexadecimal, empty for the
//                            default value) of this key, which did not exist
//   value <hive> <path> +<v> ... which held v: type,name,data in hexadecimal
//   path <hive> <entry> new  the run appends entry, a folder of the installation, to the PATH of
//                            the hive, making the value; "old" where the value existed
//   done                     the run completed; only what was moved aside is left to delete
namespace {

// The ending of a file that the journal writes beside the one it keeps in place.
const wchar_t kCopyEnding[] = L"$new";
constexpr int kAsideNameTries = 8;

const wchar_t kFolderKind[] = L"folder";
const wchar_t kNewKind[] = L"new";
const wchar_t kKeptKind[] = L"kept";
const wchar_t kKeyKind[] = L"key";
const wchar_t kDoneKind[] = L"done";
const wchar_t kNewKeyKind[] = L"regkey";
const wchar_t kValueKind[] = L"value";
const wchar_t kPathKind[] = L"path";

bool IsMissing(DWORD code)
{
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

// A name that the system refuses as a name holds no file, now or later: its deletion is done.
bool CannotExist(DWORD code)
{
    return IsMissing(code) || code == ERROR_INVALID_NAME || code == ERROR_BAD_PATHNAME ||
           code == ERROR_FILENAME_EXCED_RANGE;
}

// A running program or a loaded library may be renamed but not deleted: moved aside, it would stay
// until the system starts again, and for good where nobody with administrator rights comes by.
// Such a file cannot be opened for writing, nor can one that another program holds open without
// letting others write: either is in use, and the copy asks the user to close it. A read-only file
// cannot be opened for writing at all; the move alone decides about it.
void RefuseInUse(const Str& path, DWORD attributes)
{
    if (attributes & FILE_ATTRIBUTE_READONLY)
        return;
    HandleOwner file(CreateFileW(path.Text(), FILE_WRITE_DATA,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, 0, nullptr));
    if (!file.IsValid() && GetLastError() == ERROR_SHARING_VIOLATION)
        ThrowWinError(ERROR_SHARING_VIOLATION, path.Text());
}

// A copy's bytes reach the disk before anything trusts them. A read-only copy is written to only for
// that moment; the flush changes neither its bytes nor its times. The copy goes when that fails.
void FlushCopy(const Str& copy, DWORD attributes)
{
    SetFileAttributesW(copy.Text(), FILE_ATTRIBUTE_NORMAL);
    HandleOwner file(CreateFileW(copy.Text(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    bool flushed = file.IsValid() && FlushFileBuffers(file.Get());
    DWORD code = GetLastError();
    file.Close();
    if (flushed && SetFileAttributesW(copy.Text(), attributes))
        return;
    DeleteFileW(copy.Text());
    ThrowWinError(flushed ? GetLastError() : code, copy.Text());
}

bool Exists(const Str& path)
{
    return GetFileAttributesW(path.Text()) != INVALID_FILE_ATTRIBUTES;
}

// A field that would change the record's shape, or that UTF-8 cannot carry (half of a surrogate
// pair), is refused before its step: the journal would undo some other file than the run's.
void RefuseUnwritable(const Str& field)
{
    const wchar_t* text = field.Text();
    for (int32_t i = 0; i < field.Length(); i++) {
        wchar_t c = text[i];
        bool high = c >= 0xD800 && c <= 0xDBFF;
        bool low = c >= 0xDC00 && c <= 0xDFFF;
        if (high && i + 1 < field.Length() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            i++;
            continue;
        }
        if (c == L'\t' || c == L'\r' || c == L'\n' || c == 0 || high || low)
            ThrowWinError(ERROR_INVALID_NAME, text);
    }
}

// The kind and the fields of a record, parted by tabs.
Str Record(const wchar_t* kind, std::initializer_list<Str> fields)
{
    Str record = Str::FromText(kind);
    for (const Str& field : fields) {
        RefuseUnwritable(field);
        record.Append(L"\t", 1);
        record.Append(field);
    }
    return record;
}

// The first failure of an undo: its code, or that a link stood on its way, and the file or key it
// concerns.
struct Failure {
    DWORD code = 0;
    bool linked = false;
    Str subject;

    void Note(DWORD failed, const Str& name)
    {
        if (code == 0 && !linked) {
            code = failed;
            subject = name;
        }
    }

    void NoteLinked(const Str& name)
    {
        if (code == 0 && !linked) {
            linked = true;
            subject = name;
        }
    }

    bool Failed() const { return code != 0 || linked; }
};

// Deletes a file of this run's, read-only or not.
bool DeleteOwnFile(const Str& path)
{
    SetFileAttributesW(path.Text(), FILE_ATTRIBUTE_NORMAL);
    return DeleteFileW(path.Text()) || CannotExist(GetLastError());
}

// What stops a journal from being finished, in a sentence that names the journal and the file or
// key, for whoever finds the journal: the installer, or an uninstaller that has no log.
[[noreturn]] void ThrowUnfinished(const Str& journal, const Str& subject, const Str& reason)
{
    Str message = StrFormat(kJournalUnfinished.Text(), FormatArg::Text(journal), FormatArg::Text(subject),
                            FormatArg::Text(reason));
    throw ComposedError(message.Text());
}

[[noreturn]] void ThrowUnfinished(const Str& journal, DWORD code, const Str& subject)
{
    ThrowUnfinished(journal, subject, ErrorMessage(WinError(int32_t(code), subject.Text())));
}

[[noreturn]] void ThrowUnfinished(const Str& journal, const Failure& failure)
{
    if (failure.linked)
        ThrowUnfinished(journal, failure.subject, Str::FromText(kJournalThroughLink.Text()));
    ThrowUnfinished(journal, failure.code, failure.subject);
}

enum class Way {
    Clear,    // plain folders lead from the installation folder to the path
    Missing,  // a folder on the way is not there: the step has nothing to undo
    Linked,   // a link, a junction or another reparse point stands on the way
};

// The folders from the installation folder down to a step's path, held open without letting anyone
// rename or delete them, so that none can be swapped for a link while the step is taken.
class PinnedWay {
public:
    PinnedWay() { held.Create(); }
    ~PinnedWay()
    {
        for (int32_t i = 0; i < held.Count(); i++)
            CloseHandle(held.At(i));
    }
    PinnedWay(const PinnedWay&) = delete;
    PinnedWay& operator=(const PinnedWay&) = delete;

    Way Pin(const Str& folder, const Str& path)
    {
        Str base = WithoutTrailingSeparator(NormalizePath(folder.Text()));
        // A folder's record ends with its separator; the folder itself is not held, or it could not go.
        Str target = WithoutTrailingSeparator(NormalizePath(path.Text()));
        // The installation folder as the system resolves it: the run that chose it wrote through it.
        HANDLE top = Open(base, 0);
        if (top == INVALID_HANDLE_VALUE)
            return Way::Missing;
        Str expected = FinalPathOfHandle(top);
        HANDLE parent = top;
        for (int32_t i = base.Length() + 1; i < target.Length(); i++) {
            if (target.Text()[i] != L'\\')
                continue;
            Str step = Str::FromText(target.Text(), i);
            parent = Open(step, FILE_FLAG_OPEN_REPARSE_POINT);
            if (parent == INVALID_HANDLE_VALUE)
                return Way::Missing;
            BY_HANDLE_FILE_INFORMATION information = {};
            if (!GetFileInformationByHandle(parent, &information))
                return Way::Linked;
            DWORD attributes =
                information.dwFileAttributes | (gWayAttributes ? gWayAttributes(step.Text()) : 0);
            if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
                return Way::Linked;
        }
        // The parent's final path is the installation folder's with the plain names below it.
        Str reached = FinalPathOfHandle(parent);
        Str relative = Str::FromText(target.Text() + base.Length(),
                                     int32_t(FolderOf(target).Length()) - base.Length() - 1);
        Str wanted = Str::Concat(expected, relative);
        if (expected.IsEmpty() || !reached.EqualsIgnoreCase(wanted.Text(), wanted.Length()))
            return Way::Linked;
        return Way::Clear;
    }

private:
    HANDLE Open(const Str& path, DWORD flags)
    {
        HandleOwner folder(CreateFileW(path.Text(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr));
        if (!folder.IsValid())
            return INVALID_HANDLE_VALUE;
        held.Append(folder.Get());
        return folder.Release();
    }

    // The folders held open, this object's to close. The project's own array: the standard
    // containers bring the library's exceptions, a hundred kilobytes, into every program.
    InlineArray<HANDLE> held;
};

// Whether a step at path may be taken: a path outside the installation folder is a shortcut of the
// program's, which the rules have checked; one inside must be reached through plain folders only.
Way WayTo(PinnedWay& way, const Str& folder, const Str& path)
{
    if (!LiesInFolder(path, folder) || IsSameFolder(path, folder))
        return Way::Clear;
    return way.Pin(folder, path);
}

const struct {
    ProgramList list;
    const wchar_t* name;
} kListNames[] = {
    {ProgramList::CurrentUser, L"HKCU"},
    {ProgramList::Machine32, L"HKLM"},
    {ProgramList::Machine64, L"HKLM64"},
};

// The list of a key record; false for a name that no journal writes.
bool ListNamed(const Str& name, ProgramList& list)
{
    for (const auto& known : kListNames) {
        if (name.Equals(known.name)) {
            list = known.list;
            return true;
        }
    }
    return false;
}

Str ListName(ProgramList list)
{
    for (const auto& known : kListNames)
        if (known.list == list)
            return Str::FromText(known.name);
    throw InternalError();
}

// The hive of a record of the run's own keys beside its uninstall entry (file types, PATH), which
// lie in keys that the registry's two views share.
HKEY HiveNamed(const Str& name)
{
    return name.Equals(L"HKLM") ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

const wchar_t* HiveName(HKEY hive)
{
    return hive == HKEY_LOCAL_MACHINE ? L"HKLM" : L"HKCU";
}

void AppendHex(Str& text, const uint8_t* bytes, size_t count)
{
    for (size_t i = 0; i < count; i++) {
        wchar_t pair[2] = {L"0123456789abcdef"[bytes[i] >> 4], L"0123456789abcdef"[bytes[i] & 15]};
        text.Append(pair, 2);
    }
}

int HexDigit(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    return -1;
}

ByteArray FromHex(const wchar_t* text, int32_t length)
{
    ByteArray bytes;
    bytes.Resize(length / 2);
    for (int32_t i = 0; i + 1 < length; i += 2) {
        int high = HexDigit(text[i]);
        int low = HexDigit(text[i + 1]);
        if (high < 0 || low < 0)
            throw InternalError();
        bytes.Data()[i / 2] = uint8_t(high * 16 + low);
    }
    return bytes;
}

void AppendValue(Str& text, DWORD type, const wchar_t* name, DWORD nameLength, const uint8_t* data,
                 DWORD bytes)
{
    uint8_t typeBytes[4] = {uint8_t(type), uint8_t(type >> 8), uint8_t(type >> 16), uint8_t(type >> 24)};
    AppendHex(text, typeBytes, 4);
    text.Append(L",", 1);
    AppendHex(text, reinterpret_cast<const uint8_t*>(name), nameLength * sizeof(wchar_t));
    text.Append(L",", 1);
    AppendHex(text, data, bytes);
}

// "-" for a missing key, else "+" and its values.
Str KeyContent(ProgramList list, const Str& keyPath)
{
    KeyOwner key;
    LONG opened =
        RegOpenKeyExW(HiveOf(list), keyPath.Text(), 0, KEY_QUERY_VALUE | ViewOf(list), key.Receive());
    if (IsMissing(DWORD(opened)))
        return Str::FromText(L"-");
    if (opened != ERROR_SUCCESS)
        ThrowWinError(DWORD(opened), keyPath.Text());
    DWORD count = 0, longestName = 0, longestData = 0;
    LONG asked = RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count,
                                  &longestName, &longestData, nullptr, nullptr);
    if (asked != ERROR_SUCCESS)
        ThrowWinError(DWORD(asked), keyPath.Text());
    Str name = Str::Allocate(int32_t(longestName) + 1);
    ByteArray data;
    data.Resize(int32_t(longestData) + 1);
    Str content = Str::FromText(L"+");
    for (DWORD i = 0; i < count; i++) {
        DWORD nameLength = longestName + 1;
        DWORD bytes = longestData + 1;
        DWORD type = 0;
        LONG read =
            RegEnumValueW(key.Get(), i, name.Buffer(), &nameLength, nullptr, &type, data.Data(), &bytes);
        if (read != ERROR_SUCCESS)
            ThrowWinError(DWORD(read), keyPath.Text());
        if (i > 0)
            content.Append(L";", 1);
        AppendValue(content, type, name.Text(), nameLength, data.Data(), bytes);
    }
    return content;
}

// "-" and the name for a value that is not there, else "+" and the value as KeyContent holds one.
Str ValueContent(HKEY hive, const Str& keyPath, const Str& name)
{
    Str missing = Str::FromText(L"-");
    AppendHex(missing, reinterpret_cast<const uint8_t*>(name.Text()),
              size_t(name.Length()) * sizeof(wchar_t));
    KeyOwner key;
    LONG opened = RegOpenKeyExW(hive, keyPath.Text(), 0, KEY_QUERY_VALUE, key.Receive());
    if (IsMissing(DWORD(opened)))
        return missing;
    if (opened != ERROR_SUCCESS)
        ThrowWinError(DWORD(opened), keyPath.Text());
    DWORD type = 0, bytes = 0;
    LONG asked = RegQueryValueExW(key.Get(), name.Text(), nullptr, &type, nullptr, &bytes);
    if (IsMissing(DWORD(asked)))
        return missing;
    ByteArray data;
    data.Resize(int32_t(bytes) + 1);
    if (asked == ERROR_SUCCESS)
        asked = RegQueryValueExW(key.Get(), name.Text(), nullptr, &type, data.Data(), &bytes);
    if (asked != ERROR_SUCCESS)
        ThrowWinError(DWORD(asked), keyPath.Text());
    Str content = Str::FromText(L"+");
    AppendValue(content, type, name.Text(), DWORD(name.Length()), data.Data(), bytes);
    return content;
}

// The value names that the key holds now.
StrArray ValueNames(HKEY key)
{
    StrArray names;
    names.Create();
    for (DWORD i = 0;; i++) {
        wchar_t name[16384];
        DWORD length = 16384;
        if (RegEnumValueW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            return names;
        names.Append(Str::FromText(name, int32_t(length)));
    }
}

// The name of a saved value, from its hexadecimal UTF-16.
Str SavedName(const wchar_t* hex, int32_t length)
{
    ByteArray name = FromHex(hex, length);
    return Str::FromText(reinterpret_cast<const wchar_t*>(name.Data()),
                         int32_t(name.Count() / sizeof(wchar_t)));
}

// Writes one saved value, type,name,data in hexadecimal, from text to end.
bool SetSavedValue(HKEY key, const wchar_t* text, const wchar_t* end)
{
    const wchar_t* firstComma = wmemchr(text, L',', size_t(end - text));
    const wchar_t* secondComma =
        firstComma ? wmemchr(firstComma + 1, L',', size_t(end - firstComma - 1)) : nullptr;
    if (!secondComma)
        throw InternalError();
    ByteArray type = FromHex(text, int32_t(firstComma - text));
    Str valueName = SavedName(firstComma + 1, int32_t(secondComma - firstComma - 1));
    ByteArray data = FromHex(secondComma + 1, int32_t(end - secondComma - 1));
    if (type.Count() != 4)
        throw InternalError();
    DWORD typeValue = DWORD(type.Data()[0]) | DWORD(type.Data()[1]) << 8 | DWORD(type.Data()[2]) << 16 |
                      DWORD(type.Data()[3]) << 24;
    return RegSetValueExW(key, valueName.Text(), 0, typeValue, data.Data(), DWORD(data.Count())) ==
           ERROR_SUCCESS;
}

bool RestoreKey(ProgramList list, const Str& keyPath, const Str& content)
{
    if (content.Text()[0] == L'-') {
        LONG deleted = RegDeleteKeyExW(HiveOf(list), keyPath.Text(), ViewOf(list), 0);
        return deleted == ERROR_SUCCESS || IsMissing(DWORD(deleted));
    }
    KeyOwner key;
    wchar_t noClass[] = L"";
    if (RegCreateKeyExW(HiveOf(list), keyPath.Text(), 0, noClass, 0, KEY_ALL_ACCESS | ViewOf(list), nullptr,
                        key.Receive(), nullptr) != ERROR_SUCCESS)
        return false;
    // Every value goes, then the saved ones come back: the key holds exactly what it held.
    StrArray present = ValueNames(key.Get());
    for (int32_t i = 0; i < present.Count(); i++)
        RegDeleteValueW(key.Get(), present.At(i).Text());
    bool restored = true;
    const wchar_t* text = content.Text() + 1;
    while (*text) {
        const wchar_t* end = wcschr(text, L';');
        if (!end)
            end = text + wcslen(text);
        restored &= SetSavedValue(key.Get(), text, end);
        text = *end ? end + 1 : end;
    }
    return restored;
}

// Puts one value back as it was: deleted when it did not exist.
bool RestoreValue(HKEY hive, const Str& keyPath, const Str& content)
{
    const wchar_t* text = content.Text();
    KeyOwner key;
    LONG opened = RegOpenKeyExW(hive, keyPath.Text(), 0, KEY_SET_VALUE, key.Receive());
    if (text[0] == L'-') {
        if (IsMissing(DWORD(opened)))
            return true;
        LONG deleted = RegDeleteValueW(key.Get(), SavedName(text + 1, content.Length() - 1).Text());
        return opened == ERROR_SUCCESS && (deleted == ERROR_SUCCESS || IsMissing(DWORD(deleted)));
    }
    return opened == ERROR_SUCCESS && SetSavedValue(key.Get(), text + 1, text + content.Length());
}

// Undoes the records newest first. Each step may already have been undone, or never taken. The
// running program's own file is not put back; held tells that it was left.
void UndoRecords(const StrArray& records, const Str& folder, const Str& running, Failure& failure, bool& held)
{
    for (int32_t i = records.Count() - 1; i >= 0; i--) {
        StrArray fields = RecordFields(records.At(i));
        Str kind = fields.At(0);
        PinnedWay way;
        Way state =
            fields.Count() >= 2 && !kind.Equals(kKeyKind) ? WayTo(way, folder, fields.At(1)) : Way::Clear;
        if (state == Way::Missing)
            continue;
        if (state == Way::Linked) {
            failure.NoteLinked(fields.At(1));
            continue;
        }
        if (kind.Equals(kFolderKind) && fields.Count() >= 2) {
            // A folder that holds something of someone else's stays.
            RemoveDirectoryW(fields.At(1).Text());
        } else if (kind.Equals(kNewKind) && fields.Count() >= 2) {
            if (!DeleteOwnFile(fields.At(1)))
                failure.Note(GetLastError(), fields.At(1));
        } else if (kind.Equals(kKeptKind) && fields.Count() >= 3) {
            Str path = fields.At(1);
            Str aside = fields.At(2);
            // No file aside: it was never moved, or it is back already.
            if (!Exists(aside))
                continue;
            if (!running.IsEmpty() && SamePath(path, running)) {
                held = true;
                continue;
            }
            if (!MoveFileExW(aside.Text(), path.Text(), MOVEFILE_REPLACE_EXISTING))
                failure.Note(GetLastError(), path);
        } else if (kind.Equals(kNewKeyKind) && fields.Count() >= 3) {
            // A key that holds keys of someone else's by now stays, as a folder does.
            DeleteKeyIfEmpty(HiveNamed(fields.At(1)), fields.At(2));
        } else if (kind.Equals(kValueKind) && fields.Count() >= 4) {
            bool restored = false;
            try {
                restored = RestoreValue(HiveNamed(fields.At(1)), fields.At(2), fields.At(3));
            } catch (...) {
            }
            if (!restored)
                failure.Note(ERROR_CANTWRITE, fields.At(2));
        } else if (kind.Equals(kPathKind) && fields.Count() >= 4) {
            if (!RemoveFromPath(HiveNamed(fields.At(1)), fields.At(2), fields.At(3).Equals(L"new")))
                failure.Note(ERROR_CANTWRITE, Str::FromText(EnvironmentKeyPath(HiveNamed(fields.At(1)))));
        } else if (kind.Equals(kKeyKind) && fields.Count() >= 4) {
            bool restored = false;
            ProgramList list;
            try {
                restored = ListNamed(fields.At(1), list) && RestoreKey(list, fields.At(2), fields.At(3));
            } catch (...) {
            }
            if (!restored)
                failure.Note(ERROR_CANTWRITE, fields.At(2));
        }
    }
}

// After success: the files moved aside go. One that cannot be deleted now goes at the next start
// of the system; one that lies behind a link is not this run's.
void DeleteAside(const StrArray& records, const Str& folder) noexcept
{
    for (int32_t i = 0; i < records.Count(); i++) {
        try {
            StrArray fields = RecordFields(records.At(i));
            if (!fields.At(0).Equals(kKeptKind) || fields.Count() < 3)
                continue;
            Str aside = fields.At(2);
            PinnedWay way;
            if (WayTo(way, folder, aside) != Way::Clear)
                continue;
            if (!DeleteOwnFile(aside))
                MoveFileExW(aside.Text(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
        } catch (...) {
        }
    }
}

// The folders again, once the journal is gone.
void RemoveFolders(const StrArray& records, const Str& folder) noexcept
{
    for (int32_t i = records.Count() - 1; i >= 0; i--) {
        try {
            StrArray fields = RecordFields(records.At(i));
            if (!fields.At(0).Equals(kFolderKind) || fields.Count() < 2)
                continue;
            PinnedWay way;
            if (WayTo(way, folder, fields.At(1)) == Way::Clear)
                RemoveDirectoryW(fields.At(1).Text());
        } catch (...) {
        }
    }
}

// What a run of programName in folder, of the given kind, can have done.
JournalRules RulesFor(const Str& folder, const Str& programName, bool perUser)
{
    JournalRules rules;
    rules.folder = folder;
    rules.shortcuts.Create();
    for (int folderId : {StartMenuFolder(perUser), EarlierStartMenuFolder(perUser), DesktopFolder(perUser)}) {
        try {
            rules.shortcuts.Append(ShortcutPath(nullptr, folderId, programName));
        } catch (const InternalError&) {
            // A shell folder that this system does not have holds no shortcut of the program's.
        }
    }
    // A run for all users may also replace the entry of the program's build of the other kind, in
    // the machine's other view.
    rules.lists.Create();
    if (perUser) {
        rules.lists.Append(ListName(ProgramList::CurrentUser));
    } else {
        rules.lists.Append(ListName(ProgramList::Machine32));
        rules.lists.Append(ListName(ProgramList::Machine64));
    }
    rules.hive = Str::FromText(HiveName(perUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE));
    rules.keyPath = UninstallKeyPath(programName);
    rules.progId = FileTypeProgId(programName);
    return rules;
}

bool Completed(const StrArray& records)
{
    for (int32_t i = 0; i < records.Count(); i++)
        if (records.At(i).Equals(kDoneKind))
            return true;
    return false;
}

// The whole lines of a journal; a last line without its line end is left out. The journal of a run
// that is still going is open for writing and cannot be opened here: sharing violation, 32.
StrArray ReadRecords(const Str& path, bool& found)
{
    HandleOwner file(
        CreateFileW(path.Text(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    found = file.IsValid();
    // A folder that does not exist, or whose name cannot be a folder's, holds no journal.
    if (!found) {
        DWORD code = GetLastError();
        if (code != ERROR_SHARING_VIOLATION && code != ERROR_ACCESS_DENIED)
            return StrArray();
        ThrowUnfinished(path, code, path);
    }
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file.Get(), &size))
        ThrowUnfinished(path, GetLastError(), path);
    if (size.QuadPart > 0x7FFFFFF0)
        ThrowUnfinished(path, ERROR_FILE_TOO_LARGE, path);
    ByteArray bytes;
    bytes.Resize(int32_t(size.QuadPart));
    DWORD got = 0;
    if (bytes.Count() > 0 && (!ReadFile(file.Get(), bytes.Data(), DWORD(bytes.Count()), &got, nullptr) ||
                              got != DWORD(bytes.Count())))
        ThrowUnfinished(path, GetLastError(), path);
    return JournalRecords(bytes.Data(), bytes.Count());
}

}  // namespace

DWORD (*gWayAttributes)(const wchar_t* path) = nullptr;

bool InstallJournal::Recover(const Str& folder, const Str& programName, bool perUser, const Str& running)
{
    Str path = JournalPathFor(folder, perUser);
    bool found = false;
    StrArray records = ReadRecords(path, found);
    if (!found)
        return true;
    int32_t refused = FirstRefusedRecord(records, RulesFor(folder, programName, perUser));
    if (refused >= 0) {
        Str message =
            StrFormat(kJournalRefused.Text(), FormatArg::Text(path), FormatArg::Text(records.At(refused)));
        throw ComposedError(message.Text());
    }
    if (Completed(records)) {
        DeleteAside(records, folder);
    } else {
        Failure failure;
        bool held = false;
        UndoRecords(records, folder, running, failure, held);
        if (failure.Failed())
            ThrowUnfinished(path, failure);
        if (held)
            return false;
    }
    if (!DeleteOwnFile(path))
        ThrowUnfinished(path, GetLastError(), path);
    RemoveFolders(records, folder);
    return true;
}

InstallJournal::InstallJournal(const Str& folder, bool perUser, const StrArray& madeFolders)
    : folder(folder), path(JournalPathFor(folder, perUser))
{
    records.Create();
    *file.Receive() = CreateFileW(path.Text(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (!file.IsValid())
        ThrowLastError(path.Text());
    for (int32_t i = 0; i < madeFolders.Count(); i++) {
        Append(Record(kFolderKind, {madeFolders.At(i)}), false);
        madeHere.Add(WithTrailingSeparator(madeFolders.At(i)), 0);
    }
}

// One write per record, before its step: a killed process leaves what it wrote with the system.
// A record whose loss in a power cut would lose an earlier file or the earlier key is flushed to the
// disk as well; one that only announces something new is not, as a flush per file of thousands
// costs seconds, and losing it could only leave a new file behind.
void InstallJournal::Append(const Str& record, bool durable)
{
    // The bytes of a record that could not be taken back would join the next record's line.
    if (torn)
        ThrowWinError(ERROR_WRITE_FAULT, path.Text());
    Str line = Str::Concat(record.Text(), record.Length(), L"\r\n", 2);
    int needed = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, line.Text(), line.Length(), nullptr, 0,
                                     nullptr, nullptr);
    if (needed <= 0)
        ThrowWinError(ERROR_INVALID_NAME, record.Text());
    ByteArray bytes;
    bytes.Resize(needed);
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, line.Text(), line.Length(),
                        reinterpret_cast<char*>(bytes.Data()), needed, nullptr, nullptr);
    LARGE_INTEGER start = {};
    LARGE_INTEGER here = {};
    if (!SetFilePointerEx(file.Get(), here, &start, FILE_CURRENT))
        ThrowLastError(path.Text());
    DWORD written = 0;
    BOOL wrote = WriteFile(file.Get(), bytes.Data(), DWORD(needed), &written, nullptr);
    if (!wrote || written != DWORD(needed)) {
        // A full disk takes part of a record: the journal ends again where the record began, so that
        // the record is absent and a retry writes it on a line of its own.
        DWORD code = wrote ? ERROR_DISK_FULL : GetLastError();
        torn = !SetFilePointerEx(file.Get(), start, nullptr, FILE_BEGIN) || !SetEndOfFile(file.Get());
        ThrowWinError(code, path.Text());
    }
    if (durable && !FlushFileBuffers(file.Get()))
        ThrowLastError(path.Text());
    records.Append(record);
}

bool InstallJournal::MakeFolder(const Str& folderPath)
{
    if (Exists(folderPath))
        return true;
    Append(Record(kFolderKind, {folderPath}), false);
    if (!EnsureDirectory(folderPath))
        return false;
    madeHere.Add(WithTrailingSeparator(folderPath), 0);
    return true;
}

void InstallJournal::ClearForNewFile(const Str& target)
{
    // A file in a folder that this run made is new without a look: under wine the look for a name
    // that is not there is most of what a small file costs.
    if (madeHere.Contains(FolderOf(target))) {
        Append(Record(kNewKind, {target}), false);
        return;
    }
    DWORD attributes = GetFileAttributesW(target.Text());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD code = GetLastError();
        if (!IsMissing(code))
            ThrowWinError(code, target.Text());
        Append(Record(kNewKind, {target}), false);
        return;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return;
    MoveAside(target, attributes);
}

// The copy is made under a name of its own, recorded as new, and flushed to the disk before it takes
// the aside name: what the rollback moves back over the file is never a part of it.
Str InstallJournal::ClearBeside(const Str& target)
{
    DWORD attributes = GetFileAttributesW(target.Text());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        ClearForNewFile(target);
        return target;
    }
    RefuseInUse(target, attributes);
    Str copy = UnforeseeableName(target, kCopyEnding);
    Append(Record(kNewKind, {copy}), false);
    if (!CopyFileW(target.Text(), copy.Text(), TRUE)) {
        DWORD code = GetLastError();
        DeleteOwnFile(copy);
        ThrowWinError(code, target.Text());
    }
    FlushCopy(copy, attributes);
    Str aside = UnforeseeableName(target, kAsideEnding);
    Append(Record(kKeptKind, {target, aside}), true);
    if (!MoveFileExW(copy.Text(), aside.Text(), 0)) {
        DWORD code = GetLastError();
        DeleteOwnFile(copy);
        ThrowWinError(code, target.Text());
    }
    Str written = UnforeseeableName(target, kCopyEnding);
    Append(Record(kNewKind, {written}), false);
    return written;
}

void InstallJournal::PutInPlace(const Str& written, const Str& target)
{
    if (written.EqualsIgnoreCase(target.Text(), target.Length()))
        return;
    // A read-only file cannot be replaced; its copy aside keeps the attribute for the rollback.
    SetFileAttributesW(target.Text(), FILE_ATTRIBUTE_NORMAL);
    if (!MoveFileExW(written.Text(), target.Text(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        ThrowLastError(target.Text());
}

void InstallJournal::RemoveFile(const Str& target)
{
    DWORD attributes = GetFileAttributesW(target.Text());
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        MoveAside(target, attributes);
}

void InstallJournal::MoveAside(const Str& target, DWORD attributes)
{
    RefuseInUse(target, attributes);
    // The move keeps the file whole, with its times and attributes, as a read-only one too.
    for (int attempt = 1;; attempt++) {
        Str aside = UnforeseeableName(target, kAsideEnding);
        Append(Record(kKeptKind, {target, aside}), true);
        if (MoveFileExW(target.Text(), aside.Text(), 0))
            return;
        DWORD code = GetLastError();
        if ((code != ERROR_ALREADY_EXISTS && code != ERROR_FILE_EXISTS) || attempt == kAsideNameTries)
            ThrowWinError(code, target.Text());
    }
}

void InstallJournal::RestoreFile(const Str& target) noexcept
{
    for (int32_t i = records.Count() - 1; i >= 0; i--) {
        try {
            StrArray fields = RecordFields(records.At(i));
            if (fields.Count() < 2 || !fields.At(1).EqualsIgnoreCase(target.Text()))
                continue;
            if (fields.At(0).Equals(kNewKind)) {
                DeleteOwnFile(target);
                return;
            }
            if (fields.At(0).Equals(kKeptKind) && Exists(fields.At(2))) {
                MoveFileExW(fields.At(2).Text(), target.Text(), MOVEFILE_REPLACE_EXISTING);
                return;
            }
        } catch (...) {
            return;
        }
    }
}

void InstallJournal::SaveKey(ProgramList list, const Str& keyPath)
{
    Append(Record(kKeyKind, {ListName(list), keyPath, KeyContent(list, keyPath)}), true);
}

void InstallJournal::NoteNewKey(HKEY hive, const Str& keyPath)
{
    Append(Record(kNewKeyKind, {Str::FromText(HiveName(hive)), keyPath}), false);
}

void InstallJournal::SaveValue(HKEY hive, const Str& keyPath, const Str& name)
{
    Append(Record(kValueKind, {Str::FromText(HiveName(hive)), keyPath, ValueContent(hive, keyPath, name)}),
           true);
}

void InstallJournal::AddPathEntry(HKEY hive, const Str& folder, bool made)
{
    Append(Record(kPathKind, {Str::FromText(HiveName(hive)), folder, Str::FromText(made ? L"new" : L"old")}),
           true);
}

void InstallJournal::Commit()
{
    // Until the mark is on the disk, a killed run is rolled back: nothing kept may go before it.
    Append(Record(kDoneKind, {}), true);
    file.Close();
    DeleteAside(records, folder);
    DeleteOwnFile(path);
}

bool InstallJournal::RollBack() noexcept
{
    file.Close();
    Failure failure;
    bool held = false;
    try {
        UndoRecords(records, folder, Str(), failure, held);
    } catch (...) {
        return false;
    }
    if (failure.Failed() || !DeleteOwnFile(path))
        return false;
    RemoveFolders(records, folder);
    return true;
}
