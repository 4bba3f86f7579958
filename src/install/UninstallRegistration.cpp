#include "install/UninstallRegistration.h"
#include "core/Handles.h"
#include <wchar.h>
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

const wchar_t* const kRegisteredValues[] = {kDisplayName, kUninstallString, kDisplayIcon,
                                            kPublisher,   kProductVersion,  kDisplayVersion};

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

bool SetText(HKEY key, const wchar_t* name, const Str& value)
{
    DWORD bytes = DWORD(value.Length() + 1) * sizeof(wchar_t);
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.Text()), bytes) ==
           ERROR_SUCCESS;
}

bool WriteValues(HKEY hive, const Str& keyPath, const Str& exePath, const Str& publisher, const Str& version,
                 const Str& uninstallCommand)
{
    KeyOwner key;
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
    return true;
}

}  // namespace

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

void RegisterUninstall(InstallProgress& progress, HKEY hive, const Str& keyPath, const Str& exePath,
                       const Str& publisher, const Str& version, const Str& uninstallCommand)
{
    if (WriteValues(hive, keyPath, exePath, publisher, version, uninstallCommand))
        return;
    progress.Tell(kRegistrationFailed.Text(), gInstall.title.Text(), AlertIcon::Error);
    throw Abort();
}

void UnregisterUninstall(HKEY hive, const Str& keyPath) noexcept
{
    {
        KeyOwner key;
        if (RegOpenKeyExW(hive, keyPath.Text(), 0, KEY_ALL_ACCESS, key.Receive()) != ERROR_SUCCESS)
            return;
        for (const wchar_t* name : kRegisteredValues)
            RegDeleteValueW(key.Get(), name);
    }
    RegDeleteKeyW(hive, keyPath.Text());
}

Str RegisteredFolder(HKEY hive, const Str& keyPath)
{
    KeyOwner key;
    if (RegOpenKeyExW(hive, keyPath.Text(), 0, KEY_QUERY_VALUE, key.Receive()) != ERROR_SUCCESS)
        return Str();
    DWORD type = 0;
    DWORD bytes = 0;
    if (RegQueryValueExW(key.Get(), kUninstallString, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS ||
        type != REG_SZ)
        return Str();
    Str text = Str::Allocate(int32_t(bytes / sizeof(wchar_t)) + 1);
    wchar_t* buffer = text.Buffer();
    DWORD room = bytes;
    if (RegQueryValueExW(key.Get(), kUninstallString, nullptr, &type, reinterpret_cast<BYTE*>(buffer),
                         &room) != ERROR_SUCCESS)
        return Str();
    // The stored value need not end with its terminator.
    buffer[room / sizeof(wchar_t)] = 0;
    StrArray command = SplitCommandLine(buffer);
    if (command.Count() == 0)
        return Str();
    Str folder = FolderOf(command.At(0));
    return folder.IsEmpty() ? Str() : NormalizePath(folder.Text());
}
