#include "install/UninstallRegistration.h"
#include "core/Handles.h"
#include <wchar.h>
#include <initializer_list>
#include "core/AppContext.h"
#include "core/Error.h"
#include "core/ErrorMessage.h"
#include "core/Format.h"
#include "core/Language.h"
#include "core/TextBuilder.h"
#include "files/Path.h"
#include "install/InstallProgress.h"
#include "install/InstallTexts.h"
#include "settings/ExistingInstallation.h"
#include "settings/InstallContext.h"

namespace {

const wchar_t kDisplayName[] = L"DisplayName";
const wchar_t kUninstallString[] = L"UninstallString";
const wchar_t kDisplayIcon[] = L"DisplayIcon";
const wchar_t kPublisher[] = L"Publisher";
const wchar_t kProductVersion[] = L"ProductVersion";
// The list of installed programs shows the version from this value, not from ProductVersion.
const wchar_t kDisplayVersion[] = L"DisplayVersion";

const wchar_t kQuietUninstallString[] = L"QuietUninstallString";
const wchar_t kInstallLocation[] = L"InstallLocation";
// Windows reads this number as KiB, not bytes.
const wchar_t kEstimatedSize[] = L"EstimatedSize";
const wchar_t kNoModify[] = L"NoModify";
const wchar_t kNoRepair[] = L"NoRepair";
const wchar_t kInstallDate[] = L"InstallDate";
const wchar_t kUrlInfoAbout[] = L"URLInfoAbout";
const wchar_t kHelpLink[] = L"HelpLink";

// Every value that an installation may write, and so every value that its removal deletes.
const wchar_t* const kRegisteredValues[] = {
    kDisplayName,    kUninstallString,      kDisplayIcon,     kPublisher,     kProductVersion,
    kDisplayVersion, kQuietUninstallString, kInstallLocation, kEstimatedSize, kNoModify,
    kNoRepair,       kInstallDate,          kUrlInfoAbout,    kHelpLink};

// A list with parents before children comes out with children first, the order in which folders
// can be removed. "a", "b", "c" becomes "c|b|a"; an empty list adds nothing and leaves the key
// with an empty value.
void AppendReversed(TextBuilder& text, const StrArray& list)
{
    for (int32_t i = list.Count() - 1; i >= 0; i--) {
        text.Append(list.Data()[i]);
        if (i > 0)
            text.Append(L"|", 1);
    }
}

void AppendLine(TextBuilder& text, const wchar_t* key, const Str& value)
{
    text.Append(key);
    text.Append(value);
}

void AppendList(TextBuilder& text, const wchar_t* key, const StrArray& list)
{
    text.Append(key);
    for (int32_t i = 0; i < list.Count(); i++) {
        if (i > 0)
            text.Append(L"|", 1);
        text.Append(list.Data()[i]);
    }
}

// Writes the values of one key in turn; after the first failure it writes nothing more and keeps
// that call's status.
class ValueWriter {
public:
    explicit ValueWriter(HKEY key) : key(key) {}

    void Text(const wchar_t* name, const Str& value)
    {
        DWORD bytes = DWORD(value.Length() + 1) * sizeof(wchar_t);
        Set(name, REG_SZ, value.Text(), bytes);
    }
    void TextUnlessEmpty(const wchar_t* name, const Str& value)
    {
        if (!value.IsEmpty())
            Text(name, value);
    }
    void Number(const wchar_t* name, uint32_t value)
    {
        DWORD data = value;
        Set(name, REG_DWORD, &data, sizeof data);
    }
    LONG Status() const { return status; }

private:
    void Set(const wchar_t* name, DWORD type, const void* data, DWORD bytes)
    {
        if (status == ERROR_SUCCESS)
            status = RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), bytes);
    }

    HKEY key;
    LONG status = ERROR_SUCCESS;
};

void WriteDetails(ValueWriter& values, const EntryDetails& details)
{
    values.TextUnlessEmpty(kQuietUninstallString, details.quietUninstallCommand);
    values.TextUnlessEmpty(kInstallLocation, details.installLocation);
    values.Number(kEstimatedSize, details.estimatedSizeKiB);
    // The installer can neither change nor repair an installation: the list offers Uninstall only.
    values.Number(kNoModify, 1);
    values.Number(kNoRepair, 1);
    values.TextUnlessEmpty(kInstallDate, details.installDate);
    values.TextUnlessEmpty(kUrlInfoAbout, details.aboutUrl);
    values.TextUnlessEmpty(kHelpLink, details.helpUrl);
}

// The status of the first registry call that failed, ERROR_SUCCESS when none did.
LONG WriteValues(ProgramList list, const Str& keyPath, const Str& exePath, const Str& publisher,
                 const Str& version, const Str& uninstallCommand, const EntryDetails& details)
{
    KeyOwner key;
    wchar_t noClass[] = L"";
    LONG created = RegCreateKeyExW(HiveOf(list), keyPath.Text(), 0, noClass, 0, KEY_ALL_ACCESS | ViewOf(list),
                                   nullptr, key.Receive(), nullptr);
    if (created != ERROR_SUCCESS)
        return created;
    ValueWriter values(key.Get());
    values.Text(kDisplayName, gInstall.programName);
    values.Text(kUninstallString, uninstallCommand);
    values.Text(kDisplayIcon, exePath);
    values.TextUnlessEmpty(kPublisher, publisher);
    if (!version.IsEmpty()) {
        values.Text(kProductVersion, version);
        values.Text(kDisplayVersion, version);
    }
    WriteDetails(values, details);
    return values.Status();
}

// The key as the system's registry tools name it, hive first.
Str FullKeyName(ProgramList list, const Str& keyPath)
{
    const wchar_t* pieces[] = {
        list == ProgramList::CurrentUser ? L"HKEY_CURRENT_USER\\" : L"HKEY_LOCAL_MACHINE\\", keyPath.Text(),
        nullptr};
    return Str::Join(pieces);
}

// A text value of an open key; null when it is missing or no text.
Str ReadText(HKEY key, const wchar_t* name)
{
    DWORD type = 0;
    DWORD bytes = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS || type != REG_SZ)
        return Str();
    Str text = Str::Allocate(int32_t(bytes / sizeof(wchar_t)) + 1);
    wchar_t* buffer = text.Buffer();
    DWORD room = bytes;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &room) != ERROR_SUCCESS)
        return Str();
    // The stored value need not end with its terminator.
    buffer[room / sizeof(wchar_t)] = 0;
    return Str::FromText(buffer);
}

// The data file that the entry's uninstall command names: its second part, after the uninstaller.
Str DataFileOf(HKEY key)
{
    Str command = ReadText(key, kUninstallString);
    if (command.IsNull())
        return Str();
    StrArray parts = SplitCommandLine(command.Text());
    return parts.Count() >= 1 ? parts.At(0) : Str();
}

// The program that the key's uninstall command starts, quoted or up to the first blank.
Str UninstallerOf(HKEY key)
{
    Str command = ReadText(key, kUninstallString);
    const wchar_t* text = command.Text();
    int32_t length = command.Length();
    int32_t start = length > 0 && text[0] == L'"' ? 1 : 0;
    int32_t end = start;
    while (end < length && text[end] != (start ? L'"' : L' '))
        end++;
    return Str::FromText(text + start, end - start);
}

bool OpenKey(ProgramList list, const Str& keyPath, REGSAM access, KeyOwner& key)
{
    return RegOpenKeyExW(HiveOf(list), keyPath.Text(), 0, access | ViewOf(list), key.Receive()) ==
           ERROR_SUCCESS;
}

// A text value of the key; null when there is no such key or value.
Str ReadKeyText(ProgramList list, const Str& keyPath, const wchar_t* name)
{
    KeyOwner key;
    if (!OpenKey(list, keyPath, KEY_QUERY_VALUE, key))
        return Str();
    return ReadText(key.Get(), name);
}

}  // namespace

Str BuildUninstallData(const Str& installDir, const StrArray& sources, const StrArray& directories,
                       const Str& deleteFiles, const Str& askDeleteFiles, const Str& deleteDirectories,
                       const Str& exeFile, const Str& programName, ProgramList list,
                       int32_t createdParentFolders, int32_t language, const SystemAdditions& additions)
{
    TextBuilder text;
    AppendLine(text, L"path=", installDir);
    text.Append(L"\nauto-delete-files=");
    AppendReversed(text, sources);
    text.Append(L"\nauto-delete-directories=");
    AppendReversed(text, directories);
    if (!deleteFiles.IsEmpty())
        AppendLine(text, L"\ndelete-files=", deleteFiles);
    if (!askDeleteFiles.IsEmpty())
        AppendLine(text, L"\nask-delete-files=", askDeleteFiles);
    if (!deleteDirectories.IsEmpty())
        AppendLine(text, L"\ndelete-directories=", deleteDirectories);
    AppendLine(text, L"\nexe-file=", exeFile);
    AppendLine(text, L"\nname=", programName);
    text.Append(language == kPolish ? L"\nlanguage=pl" : L"\nlanguage=en");
    if (createdParentFolders > 0)
        AppendLine(text, L"\ncreated-parent-folders=", Str::FromInt(createdParentFolders));
    if (list == ProgramList::CurrentUser)
        text.Append(L"\nprivate-install=1");
    if (list == ProgramList::Machine64)
        text.Append(L"\nregistry-view=64");
    if (!additions.pathEntry.IsEmpty()) {
        AppendLine(text, L"\npath-entry=", additions.pathEntry);
        if (additions.pathValueMade)
            text.Append(L"\npath-value-made=1");
    }
    if (additions.fileTypes.Count() > 0) {
        AppendList(text, L"\nfile-types=", additions.fileTypes);
        if (additions.madeTypeKeys.Count() > 0)
            AppendList(text, L"\nfile-type-keys=", additions.madeTypeKeys);
    }
    return text.ToStr();
}

void RegisterUninstall(InstallProgress& progress, ProgramList list, const Str& keyPath, const Str& exePath,
                       const Str& publisher, const Str& version, const Str& uninstallCommand,
                       const EntryDetails& details)
{
    LONG status = WriteValues(list, keyPath, exePath, publisher, version, uninstallCommand, details);
    if (status == ERROR_SUCCESS)
        return;
    Str reason = KeyErrorMessage(int32_t(status));
    Str message = StrFormat(kRegistrationFailed.Text(), FormatArg::Text(FullKeyName(list, keyPath)),
                            FormatArg::Text(reason));
    progress.Tell(message.Text(), gInstall.title.Text(), AlertIcon::Error);
    throw Abort();
}

void RefreshRegistration(const Str& keyPath, const Str& dataFile, const Str& version,
                         uint32_t estimatedSizeKiB) noexcept
{
    for (ProgramList list : kProgramLists) {
        KeyOwner key;
        if (!ListExists(list) || !OpenKey(list, keyPath, KEY_QUERY_VALUE | KEY_SET_VALUE, key))
            continue;
        try {
            // The entry may name the file in another spelling of the same path.
            Str registered = NormalizePath(DataFileOf(key.Get()).Text());
            Str updated = NormalizePath(dataFile.Text());
            if (registered.IsEmpty() ||
                CompareStringOrdinal(registered.Text(), registered.Length(), updated.Text(), updated.Length(),
                                     TRUE) != CSTR_EQUAL)
                continue;
        } catch (...) {
            continue;
        }
        ValueWriter values(key.Get());
        if (!version.IsEmpty()) {
            values.Text(kProductVersion, version);
            values.Text(kDisplayVersion, version);
        }
        values.Number(kEstimatedSize, estimatedSizeKiB);
    }
}

void UnregisterUninstall(ProgramList list, const Str& keyPath) noexcept
{
    {
        KeyOwner key;
        if (!OpenKey(list, keyPath, KEY_ALL_ACCESS, key))
            return;
        for (const wchar_t* name : kRegisteredValues)
            RegDeleteValueW(key.Get(), name);
    }
    RegDeleteKeyExW(HiveOf(list), keyPath.Text(), ViewOf(list), 0);
}

Str InstallDateToday()
{
    SYSTEMTIME today;
    GetLocalTime(&today);
    // Packs the date into one decimal number, year first: year 2024, month 3, day 7 gives 20240000
    // + 300 + 7 = 20240307. The factors leave two digits each for month and day, which keeps their
    // leading zeros.
    uint32_t number = today.wYear * 10000u + today.wMonth * 100u + today.wDay;
    wchar_t text[8];
    // Fills the digits from the last to the first. The text has no terminator, so its length is
    // passed along.
    for (int i = 7; i >= 0; i--, number /= 10)
        text[i] = wchar_t(L'0' + number % 10);
    return Str::FromText(text, 8);
}

Str RegisteredDataFile(ProgramList list, const Str& keyPath)
{
    KeyOwner key;
    if (!OpenKey(list, keyPath, KEY_QUERY_VALUE, key))
        return Str();
    return DataFileOf(key.Get());
}

Str RegisteredFolder(ProgramList list, const Str& keyPath)
{
    Str folder = FolderOf(RegisteredDataFile(list, keyPath));
    return folder.IsEmpty() ? Str() : NormalizePath(folder.Text());
}

Str RegisteredProgram(ProgramList list, const Str& keyPath)
{
    return ReadKeyText(list, keyPath, kDisplayIcon);
}

Str RegisteredVersion(ProgramList list, const Str& keyPath)
{
    Str version = ReadKeyText(list, keyPath, kDisplayVersion);
    return version.IsEmpty() ? ReadKeyText(list, keyPath, kProductVersion) : version;
}

bool IsGone(const Str& dataFile)
{
    if (GetFileAttributesW(dataFile.Text()) != INVALID_FILE_ATTRIBUTES)
        return false;
    DWORD code = GetLastError();
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

Str OtherEntryInFolder(const Str& folder, const Str& programName)
{
    // A 32-bit installer sees the 32-bit view of the machine's list; 64-bit programs register in the
    // other one.
    Str listKey = WithoutTrailingSeparator(UninstallKeyPath(Str()));
    for (ProgramList list : kProgramLists) {
        KeyOwner root;
        if (!ListExists(list) || !OpenKey(list, listKey, KEY_ENUMERATE_SUB_KEYS, root))
            continue;
        wchar_t name[256];
        for (DWORD i = 0;; i++) {
            DWORD length = 256;
            LONG result = RegEnumKeyExW(root.Get(), i, name, &length, nullptr, nullptr, nullptr, nullptr);
            if (result == ERROR_NO_MORE_ITEMS)
                break;
            if (result != ERROR_SUCCESS || programName.EqualsIgnoreCase(name))
                continue;
            KeyOwner key;
            if (RegOpenKeyExW(root.Get(), name, 0, KEY_QUERY_VALUE | ViewOf(list), key.Receive()) !=
                ERROR_SUCCESS)
                continue;
            const Str places[] = {ReadText(key.Get(), kInstallLocation), FolderOf(UninstallerOf(key.Get())),
                                  FolderOf(DataFileOf(key.Get()))};
            for (const Str& place : places)
                if (!place.IsEmpty() && IsSameFolder(place, folder))
                    return Str::FromText(name);
        }
    }
    return Str();
}

bool OtherBuildEntry::StandsElsewhere(const Str& installDir) const
{
    return Found() && !gone && !IsSameFolder(folder, installDir);
}

OtherBuildEntry FindOtherBuildEntry(ProgramList own, const Str& programName)
{
    OtherBuildEntry entry;
    if (programName.IsEmpty() || !OtherMachineList(own, entry.list))
        return entry;
    KeyOwner key;
    if (!OpenKey(entry.list, UninstallKeyPath(programName), KEY_QUERY_VALUE, key))
        return entry;
    Str dataFile = DataFileOf(key.Get());
    Str uninstaller = UninstallerOf(key.Get());
    Str folder = FolderOf(dataFile);
    Str dataFileName = Str::Concat(programName, Str::FromText(L".uns"));
    if (folder.IsEmpty() || !IsSameFolder(FolderOf(uninstaller), folder) ||
        !FileNameOf(uninstaller).EqualsIgnoreCase(L"_unsetup.exe") ||
        !FileNameOf(dataFile).EqualsIgnoreCase(dataFileName.Text(), dataFileName.Length()))
        return entry;
    entry.folder = NormalizePath(folder.Text());
    entry.gone = IsGone(dataFile);
    return entry;
}
