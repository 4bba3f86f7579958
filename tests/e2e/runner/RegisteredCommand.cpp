#include "core/Win32.h"
#include <string>
#include <vector>

// Runs a command line exactly as a registry value holds it, the way the list of installed programs
// and package managers start an uninstaller, and ends with the command's exit code:
//   registered-command.exe HKLM|HKLM64|HKCU KEY VALUE
// HKLM64 reads the key in the machine's 64-bit registry view, where 64-bit programs register. 255
// when the value cannot be read, 254 when the command cannot be started.
int wmain(int argc, wchar_t** argv)
{
    if (argc != 4)
        return 255;
    std::wstring list = argv[1];
    HKEY hive = list == L"HKCU" ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    REGSAM view = list == L"HKLM64" ? KEY_WOW64_64KEY : 0;
    HKEY key;
    if (RegOpenKeyExW(hive, argv[2], 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS)
        return 255;
    DWORD type = 0;
    DWORD bytes = 0;
    std::vector<wchar_t> command;
    LONG read = RegGetValueW(key, nullptr, argv[3], RRF_RT_REG_SZ, &type, nullptr, &bytes);
    if (read == ERROR_SUCCESS) {
        command.resize(bytes / sizeof(wchar_t) + 1);
        read = RegGetValueW(key, nullptr, argv[3], RRF_RT_REG_SZ, &type, command.data(), &bytes);
    }
    RegCloseKey(key);
    if (read != ERROR_SUCCESS)
        return 255;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return 254;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 254;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return int(code);
}
