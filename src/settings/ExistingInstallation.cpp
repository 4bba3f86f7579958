/*
 * Tests the registry for a program's uninstall key. PerMachineInstallationExists builds the path
 * with UninstallKeyPath and passes it to KeyExists.
 */
#include "settings/ExistingInstallation.h"
#include "core/Handles.h"

namespace {

const wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

}  // namespace

Str UninstallKeyPath(const Str& name)
{
    // The array size includes the terminating null, hence the minus one.
    return Str::Concat(kUninstallKey, int32_t(sizeof kUninstallKey / sizeof kUninstallKey[0]) - 1,
                       name.Text(), name.Length());
}

bool KeyExists(HKEY root, const Str& path)
{
    HKEY key;
    // No access rights are requested, since only the result of opening matters.
    LONG result = RegOpenKeyExW(root, path.Text(), 0, 0, &key);
    if (result == ERROR_SUCCESS) {
        KeyOwner opened(key);
        return true;
    }
    return result != ERROR_FILE_NOT_FOUND && result != ERROR_PATH_NOT_FOUND;
}

bool PerMachineInstallationExists(const Str& name)
{
    // Without a name the path would be the list's own key, which always exists.
    if (name.IsEmpty())
        return false;
    return KeyExists(HKEY_LOCAL_MACHINE, UninstallKeyPath(name));
}
