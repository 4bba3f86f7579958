/*
 * Maps a program list to its registry hive and view flag, and tests whether a program's uninstall
 * key is there. A question about a list goes through HiveOf and ViewOf to the root-based
 * KeyExists, which does the opening.
 */
#include "settings/ExistingInstallation.h"
#include "core/Handles.h"
#include "core/Wow64.h"

namespace {

const wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

}  // namespace

bool ListExists(ProgramList list)
{
    return list != ProgramList::Machine64 || Is64BitWindows();
}

HKEY HiveOf(ProgramList list)
{
    return list == ProgramList::CurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

REGSAM ViewOf(ProgramList list)
{
    return list == ProgramList::Machine64 ? KEY_WOW64_64KEY : 0;
}

bool OtherMachineList(ProgramList list, ProgramList& other)
{
    if (list == ProgramList::CurrentUser || !Is64BitWindows())
        return false;
    other = list == ProgramList::Machine64 ? ProgramList::Machine32 : ProgramList::Machine64;
    return true;
}

Str UninstallKeyPath(const Str& name)
{
    // The count less one leaves out the literal's terminating null, so the name follows the last
    // backslash directly.
    return Str::Concat(kUninstallKey, int32_t(sizeof kUninstallKey / sizeof kUninstallKey[0]) - 1,
                       name.Text(), name.Length());
}

bool KeyExists(HKEY root, const Str& path, REGSAM view)
{
    HKEY key;
    // The access mask is the view flag alone, without KEY_READ: the test needs the key's
    // existence, not its contents.
    LONG result = RegOpenKeyExW(root, path.Text(), 0, view, &key);
    if (result == ERROR_SUCCESS) {
        KeyOwner opened(key);
        return true;
    }
    return result != ERROR_FILE_NOT_FOUND && result != ERROR_PATH_NOT_FOUND;
}

bool KeyExists(ProgramList list, const Str& path)
{
    return KeyExists(HiveOf(list), path, ViewOf(list));
}

bool PerMachineInstallationExists(const Str& name, ProgramList list)
{
    // Without a name the path would be the list's own key, which always exists.
    if (name.IsEmpty())
        return false;
    return KeyExists(list, UninstallKeyPath(name));
}
