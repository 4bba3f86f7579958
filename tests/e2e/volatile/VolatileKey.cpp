#include "core/Win32.h"
#include <string>

// Makes a registry key volatile, as a program may make a key of its own: the registry then refuses
// every lasting key below it, for as long as the wine session lasts.
//   volatile-key.exe HKLM|HKCU KEY
// The key and whatever it held are deleted first. Ends with 0, or with the status of the call that failed.
int wmain(int argc, wchar_t** argv)
{
    if (argc != 3)
        return ERROR_BAD_ARGUMENTS;
    HKEY hive = std::wstring(argv[1]) == L"HKCU" ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    LONG deleted = RegDeleteTreeW(hive, argv[2]);
    if (deleted != ERROR_SUCCESS && deleted != ERROR_FILE_NOT_FOUND)
        return int(deleted);
    HKEY key = nullptr;
    LONG created = RegCreateKeyExW(hive, argv[2], 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr,
                                   &key, nullptr);
    if (created != ERROR_SUCCESS)
        return int(created);
    RegCloseKey(key);
    return 0;
}
