#include "core/Win32.h"
#include <shlobj.h>
#include <stdio.h>
#include "core/Handles.h"

// Stands in for an installed program that the installer starts at its end, and tells how it was
// started: it appends one line to started.txt in the public documents folder, which every user may
// write, and ends. The line holds
//   elevated=0|1         what the program's own token says of its elevation (TokenElevation)
//   rights=VALUE|none    the rights switch of the test builds (tests/rights) as the process that
//                        started this one handed its environment down
//   folder=PATH          the folder that it was started in
namespace {

DWORD TokenElevated()
{
    HandleOwner token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Receive()))
        return 2;
    TOKEN_ELEVATION elevation = {};
    DWORD size = 0;
    if (!GetTokenInformation(token.Get(), TokenElevation, &elevation, sizeof elevation, &size))
        return 2;
    return elevation.TokenIsElevated ? 1 : 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    wchar_t documents[MAX_PATH];
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_COMMON_DOCUMENTS, nullptr, SHGFP_TYPE_CURRENT, documents)))
        return 1;
    wchar_t rights[16] = L"none";
    DWORD length = GetEnvironmentVariableW(L"TARNWELL_TEST_RIGHTS", rights, 16);
    if (length == 0 || length >= 16)
        lstrcpyW(rights, L"none");
    wchar_t folder[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, folder);
    wchar_t line[3 * MAX_PATH];
    int count = swprintf(line, sizeof line / sizeof line[0], L"elevated=%lu rights=%ls folder=%ls\r\n",
                         TokenElevated(), rights, folder);
    if (count < 0)
        return 1;
    lstrcatW(documents, L"\\started.txt");
    HandleOwner report(CreateFileW(documents, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!report.IsValid())
        return 1;
    char bytes[6 * MAX_PATH];
    int size = WideCharToMultiByte(CP_UTF8, 0, line, count, bytes, sizeof bytes, nullptr, nullptr);
    DWORD written = 0;
    return size > 0 && WriteFile(report.Get(), bytes, DWORD(size), &written, nullptr) ? 0 : 1;
}
