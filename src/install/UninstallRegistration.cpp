/*
 * Produces the two records that tie an installation to its uninstaller: the text of the data file
 * and the values under the uninstall key. RegisterUninstall writes the registry entry,
 * RefreshRegistration updates its version and size, and UnregisterUninstall removes it. The entry
 * leads back to its folder through UninstallString: RegisteredDataFile takes the data file's path
 * out of that command, and both RefreshRegistration and RegisteredFolder rely on it. A change to
 * the form of the command must therefore keep the data file as the first argument after the
 * uninstaller.
 */
#include "install/UninstallRegistration.h"
#include "core/Handles.h"
#include <wchar.h>
#include <initializer_list>
#include "core/AppContext.h"
#include "core/Error.h"
#include "core/TextBuilder.h"
#include "files/Path.h"
#include "install/InstallProgress.h"
#include "install/InstallTexts.h"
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

// The size of a REG_SZ value is in bytes and includes the terminator: "abc" is stored as (3 + 1) *
// 2 = 8 bytes.
bool SetText(HKEY key, const wchar_t* name, const Str& value)
{
    DWORD bytes = DWORD(value.Length() + 1) * sizeof(wchar_t);
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.Text()), bytes) ==
           ERROR_SUCCESS;
}

bool SetNumber(HKEY key, const wchar_t* name, uint32_t value)
{
    DWORD data = value;
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data) ==
           ERROR_SUCCESS;
}

// An empty value counts as success, so that a detail the installation does not have does not break
// the chain in WriteDetails.
bool SetTextUnlessEmpty(HKEY key, const wchar_t* name, const Str& value)
{
    return value.IsEmpty() || SetText(key, name, value);
}

bool WriteDetails(HKEY key, const EntryDetails& details)
{
    // The installer can neither change nor repair an installation: the list offers Uninstall only.
    return SetTextUnlessEmpty(key, kQuietUninstallString, details.quietUninstallCommand) &&
           SetTextUnlessEmpty(key, kInstallLocation, details.installLocation) &&
           SetNumber(key, kEstimatedSize, details.estimatedSizeKiB) && SetNumber(key, kNoModify, 1) &&
           SetNumber(key, kNoRepair, 1) && SetTextUnlessEmpty(key, kInstallDate, details.installDate) &&
           SetTextUnlessEmpty(key, kUrlInfoAbout, details.aboutUrl) &&
           SetTextUnlessEmpty(key, kHelpLink, details.helpUrl);
}

// Creates the key, or opens the one that exists. Returns false at the first value that cannot be
// written and leaves the earlier ones in the key; taking them back is not done here.
bool WriteValues(HKEY hive, const Str& keyPath, const Str& exePath, const Str& publisher, const Str& version,
                 const Str& uninstallCommand, const EntryDetails& details)
{
    KeyOwner key;
    // RegCreateKeyExW takes the class as a pointer to non-const text, so a literal cannot be
    // passed directly.
    wchar_t noClass[] = L"";
    if (RegCreateKeyExW(hive, keyPath.Text(), 0, noClass, 0, KEY_ALL_ACCESS, nullptr, key.Receive(),
                        nullptr) != ERROR_SUCCESS)
        return false;
    if (!SetText(key.Get(), kDisplayName, gInstall.programName) ||
        !SetText(key.Get(), kUninstallString, uninstallCommand) || !SetText(key.Get(), kDisplayIcon, exePath))
        return false;
    if (!publisher.IsEmpty() && !SetText(key.Get(), kPublisher, publisher))
        return false;
    if (!version.IsEmpty() &&
        (!SetText(key.Get(), kProductVersion, version) || !SetText(key.Get(), kDisplayVersion, version)))
        return false;
    return WriteDetails(key.Get(), details);
}

// The data file that the entry's uninstall command names: its second part, after the uninstaller.
Str RegisteredDataFile(HKEY key)
{
    DWORD type = 0;
    DWORD bytes = 0;
    // The first call has no buffer and asks only for the type and the size in bytes.
    if (RegQueryValueExW(key, kUninstallString, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS ||
        type != REG_SZ)
        return Str();
    // The additional character is for the terminator set below: a value of 20 bytes asks for 10 +
    // 1 = 11 characters, and the terminator goes to index 10 at most.
    Str text = Str::Allocate(int32_t(bytes / sizeof(wchar_t)) + 1);
    wchar_t* buffer = text.Buffer();
    // Tells the second call how much it may write. If the value has grown since the first call,
    // the query fails and the result is empty.
    DWORD room = bytes;
    if (RegQueryValueExW(key, kUninstallString, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &room) !=
        ERROR_SUCCESS)
        return Str();
    // The stored value need not end with its terminator.
    buffer[room / sizeof(wchar_t)] = 0;
    StrArray command = SplitCommandLine(buffer);
    return command.Count() >= 1 ? command.At(0) : Str();
}

}  // namespace

// The keys must be spelled exactly as Store in UninstallData.cpp compares them. The three delete
// lists are written as they come, already separated by "|", and left out when empty, which Parse
// turns into empty lists. Each line after the first brings its own LF in front, so the text does
// not end with one.
Str BuildUninstallData(const Str& installDir, const StrArray& sources, const StrArray& directories,
                       const Str& deleteFiles, const Str& askDeleteFiles, const Str& deleteDirectories,
                       const Str& exeFile, const Str& programName, bool perUser)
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
    if (perUser)
        text.Append(L"\nprivate-install=1");
    return text.ToStr();
}

// The user hears of the failure here, before Abort, so whoever catches it need not report it
// again.
void RegisterUninstall(InstallProgress& progress, HKEY hive, const Str& keyPath, const Str& exePath,
                       const Str& publisher, const Str& version, const Str& uninstallCommand,
                       const EntryDetails& details)
{
    if (WriteValues(hive, keyPath, exePath, publisher, version, uninstallCommand, details))
        return;
    progress.Tell(kRegistrationFailed.Text(), gInstall.title.Text(), AlertIcon::Error);
    throw Abort();
}

// Does what it can and reports nothing: results of the writes are ignored. Both hives are tried,
// since the entry may be in either, depending on the scope of the installation.
void RefreshRegistration(const Str& keyPath, const Str& dataFile, const Str& version,
                         uint32_t estimatedSizeKiB) noexcept
{
    for (HKEY hive : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        KeyOwner key;
        if (RegOpenKeyExW(hive, keyPath.Text(), 0, KEY_QUERY_VALUE | KEY_SET_VALUE, key.Receive()) !=
            ERROR_SUCCESS)
            continue;
        try {
            Str registered = RegisteredDataFile(key.Get());
            // The key path alone does not prove that the entry belongs to this installation, as
            // another folder may hold a program of the same name. Only an entry whose command
            // names this data file, compared without regard to case, is changed.
            if (registered.IsEmpty() ||
                CompareStringOrdinal(registered.Text(), registered.Length(), dataFile.Text(),
                                     dataFile.Length(), TRUE) != CSTR_EQUAL)
                continue;
        } catch (...) {
            // An exception must not leave a noexcept function, which would end the process; the
            // entry is skipped instead.
            continue;
        }
        // Without a version the entry keeps the one it has; the size is updated either way.
        if (!version.IsEmpty()) {
            SetText(key.Get(), kProductVersion, version);
            SetText(key.Get(), kDisplayVersion, version);
        }
        SetNumber(key.Get(), kEstimatedSize, estimatedSizeKiB);
    }
}

void UnregisterUninstall(HKEY hive, const Str& keyPath) noexcept
{
    {
        // The inner block closes the handle before RegDeleteKeyW, because a deleted key disappears
        // only when its last handle is closed.
        KeyOwner key;
        if (RegOpenKeyExW(hive, keyPath.Text(), 0, KEY_ALL_ACCESS, key.Receive()) != ERROR_SUCCESS)
            return;
        // RegDeleteKeyW refuses a key that has subkeys. With the values deleted first, even a key
        // that stays behind no longer holds the entry. A value that was not written simply fails
        // to delete.
        for (const wchar_t* name : kRegisteredValues)
            RegDeleteValueW(key.Get(), name);
    }
    RegDeleteKeyW(hive, keyPath.Text());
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

// The folder comes from the data file's path in the uninstall command, not from InstallLocation,
// which is not written when empty. A missing key gives an empty result.
Str RegisteredFolder(HKEY hive, const Str& keyPath)
{
    KeyOwner key;
    if (RegOpenKeyExW(hive, keyPath.Text(), 0, KEY_QUERY_VALUE, key.Receive()) != ERROR_SUCCESS)
        return Str();
    Str folder = FolderOf(RegisteredDataFile(key.Get()));
    return folder.IsEmpty() ? Str() : NormalizePath(folder.Text());
}
