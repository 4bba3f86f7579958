#include "core/Win32.h"
#include <string>
#include <vector>

// Runs a command line exactly as a registry value holds it, the way the list of installed programs
// and package managers start an uninstaller, and ends with the command's exit code:
//   registered-command.exe HKLM|HKCU KEY VALUE
// 255 when the value cannot be read, 254 when the command cannot be started.
int wmain(int argc, wchar_t** argv)
{
    if (argc != 4)
        return 255;
    HKEY hive = std::wstring(argv[1]) == L"HKCU" ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    DWORD type = 0;
    DWORD bytes = 0;
    if (RegGetValueW(hive, argv[2], argv[3], RRF_RT_REG_SZ, &type, nullptr, &bytes) != ERROR_SUCCESS)
        return 255;
    std::vector<wchar_t> command(bytes / sizeof(wchar_t) + 1);
    if (RegGetValueW(hive, argv[2], argv[3], RRF_RT_REG_SZ, &type, command.data(), &bytes) != ERROR_SUCCESS)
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
