/*
 * A small command-line tool that lets tests start a registered uninstaller, make shell links and
 * ask for shell folders from inside the Windows environment. wmain picks one of three commands by
 * its name and argument count and passes on that command's exit code. For a run, the command line
 * is read from the registry, extended, started and waited for, with a file held open the whole
 * time if asked.
 */
#include "core/Win32.h"
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <stdio.h>
#include <string>

// The end-to-end tests' hands inside wine:
//   run HKLM|HKCU NAME [ARGUMENT] [--hold FILE]
//       starts the UninstallString registered for NAME exactly as the system does, as one command
//       line with ARGUMENT appended, keeps FILE open without sharing its deletion meanwhile, and
//       exits with the uninstaller's exit code (100 when it cannot start it)
//   link LNK TARGET
//       makes a shell link as the installer does
//   folder CSIDL
//       prints the path of a shell folder

namespace {

constexpr int kProbeFailed = 100;

// Returns an empty string when the key or value is missing, is not a REG_SZ or does not fit the
// buffer; Run takes that as nothing to start.
std::wstring UninstallString(HKEY hive, const std::wstring& name)
{
    std::wstring path = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + name;
    wchar_t value[4096] = {};
    DWORD bytes = sizeof value - sizeof(wchar_t);
    if (RegGetValueW(hive, path.c_str(), L"UninstallString", RRF_RT_REG_SZ, nullptr, value, &bytes) !=
        ERROR_SUCCESS)
        return L"";
    return value;
}

int Run(int argc, wchar_t** argv)
{
    // Whatever is not HKCU means HKLM.
    HKEY hive = wcscmp(argv[2], L"HKCU") == 0 ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    std::wstring command = UninstallString(hive, argv[3]);
    if (command.empty()) {
        fwprintf(stderr, L"no UninstallString for %ls\n", argv[3]);
        return kProbeFailed;
    }
    HANDLE held = INVALID_HANDLE_VALUE;
    for (int i = 4; i < argc; i++) {
        // For "/S --hold f", " /S" is appended to the command and f is opened. A final --hold with
        // no file behind it is passed on like any other argument.
        if (wcscmp(argv[i], L"--hold") == 0 && i + 1 < argc) {
            // Opened before the start, and without FILE_SHARE_DELETE, so the uninstaller meets the
            // lock from its first moment.
            held = CreateFileW(argv[++i], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
            if (held == INVALID_HANDLE_VALUE) {
                fwprintf(stderr, L"cannot hold %ls\n", argv[i]);
                return kProbeFailed;
            }
        } else {
            // Arguments are added without quotes, so one that contains spaces reaches the
            // uninstaller as several.
            command += L" ";
            command += argv[i];
        }
    }
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    // CreateProcessW may write into the command line, so it gets the string's own buffer. With no
    // application name, the program is taken from the first, possibly quoted, part of the command.
    if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        fwprintf(stderr, L"cannot start %ls: %lu\n", command.c_str(), GetLastError());
        return kProbeFailed;
    }
    // Waits for this process alone, not for others that it may start.
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = kProbeFailed;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // Released after the exit, so the file was in use during the whole run.
    if (held != INVALID_HANDLE_VALUE)
        CloseHandle(held);
    return int(code);
}

int Link(const wchar_t* lnk, const wchar_t* target)
{
    CoInitialize(nullptr);
    IShellLinkW* link = nullptr;
    IPersistFile* file = nullptr;
    // Each step needs the one before it; both pointers start as null, so the releases below fit
    // whichever step failed.
    bool saved = SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                            reinterpret_cast<void**>(&link))) &&
                 SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
                 SUCCEEDED(link->SetPath(target)) && SUCCEEDED(link->SetIconLocation(target, 0)) &&
                 SUCCEEDED(file->Save(lnk, TRUE));
    if (file)
        file->Release();
    if (link)
        link->Release();
    // Comes after the releases, because COM objects must not outlive COM on this thread.
    CoUninitialize();
    return saved ? 0 : kProbeFailed;
}

int PrintFolder(const wchar_t* csidl)
{
    wchar_t path[MAX_PATH] = {};
    // CSIDL_FLAG_CREATE makes a missing folder, so the printed path can be used at once. Text that
    // is not a number becomes 0, which is the desktop.
    if (FAILED(
            SHGetFolderPathW(nullptr, _wtoi(csidl) | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, path)))
        return kProbeFailed;
    wprintf(L"%ls\n", path);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    // The count is checked before the arguments are read: Run uses argv[3] without looking, so it
    // needs at least 4.
    if (argc >= 4 && wcscmp(argv[1], L"run") == 0)
        return Run(argc, argv);
    if (argc == 4 && wcscmp(argv[1], L"link") == 0)
        return Link(argv[2], argv[3]);
    if (argc == 3 && wcscmp(argv[1], L"folder") == 0)
        return PrintFolder(argv[2]);
    fwprintf(stderr,
             L"usage: uninstall_probe run HKLM|HKCU NAME [ARGUMENT] [--hold FILE] | "
             L"link LNK TARGET | folder CSIDL\n");
    return kProbeFailed;
}
