#include "core/Win32.h"
#include <shellapi.h>
#include <string>

// Both ends of a file type's association:
//   file-opener.exe --open FILE   opens FILE as Explorer does, through the shell's association
//                                 of its type, and waits for the program that it started: 0 when
//                                 one was started and ended, 1 when none was
//   file-opener.exe ARGUMENT...   installed as a program: writes what it was given, the command
//                                 line's arguments one a line in UTF-8, to "opened.txt" beside itself
int wmain(int argc, wchar_t** argv)
{
    if (argc == 3 && std::wstring(argv[1]) == L"--open") {
        SHELLEXECUTEINFOW open = {};
        open.cbSize = sizeof open;
        open.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
        open.lpFile = argv[2];
        open.nShow = SW_SHOWNORMAL;
        if (!ShellExecuteExW(&open) || !open.hProcess)
            return 1;
        WaitForSingleObject(open.hProcess, 60000);
        CloseHandle(open.hProcess);
        return 0;
    }
    wchar_t self[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring out(self, length);
    out = out.substr(0, out.find_last_of(L'\\') + 1) + L"opened.txt";
    std::string text;
    for (int i = 1; i < argc; i++) {
        char utf8[4 * MAX_PATH];
        int bytes = WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, utf8, sizeof utf8, nullptr, nullptr);
        text += std::string(utf8, bytes > 0 ? size_t(bytes - 1) : 0) + "\n";
    }
    HANDLE file = CreateFileW(out.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 2;
    DWORD written = 0;
    WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr);
    CloseHandle(file);
    return 0;
}
