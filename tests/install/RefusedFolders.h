#pragma once
#include "core/Win32.h"
#include <shlobj.h>
#include <wchar.h>
#include <string>
#include <utility>
#include <vector>
#include "install/DestinationRule.h"

// The folders that no installation may be: the installer refuses each before it writes anything,
// and the uninstaller refuses each as the folder of a data file, so that nothing is installed that
// cannot be removed.
namespace test {

// Makes the rule see the given paths as links (their real attributes with the reparse flag), for
// the links that wine cannot make: it shows no junctions, and no links to files. The paths are
// compared as the rule asks for them, without a final separator.
class InjectedLinks {
public:
    explicit InjectedLinks(std::vector<std::wstring> links)
    {
        Links() = std::move(links);
        gQueryAttributes = Query;
    }
    ~InjectedLinks()
    {
        gQueryAttributes = [](const wchar_t* path) -> uint32_t { return GetFileAttributesW(path); };
        Links().clear();
    }
    InjectedLinks(const InjectedLinks&) = delete;
    InjectedLinks& operator=(const InjectedLinks&) = delete;

private:
    static std::vector<std::wstring>& Links()
    {
        static std::vector<std::wstring> links;
        return links;
    }
    static uint32_t Query(const wchar_t* path)
    {
        DWORD attributes = GetFileAttributesW(path);
        for (const std::wstring& link : Links())
            if (attributes != INVALID_FILE_ATTRIBUTES && _wcsicmp(link.c_str(), path) == 0)
                return attributes | FILE_ATTRIBUTE_REPARSE_POINT;
        return attributes;
    }
};

inline std::wstring ShellFolder(int csidl)
{
    wchar_t path[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
    return path;
}

struct RefusedFolder {
    std::wstring path;
    FolderFault fault;
    // Refused only for all users: a link on the way, which a user may follow into a folder of his own.
    bool allUsersOnly;
};

// The links among them: base\link is one, base\behind is one on the way to base\behind\App. Both
// are real folders made by the caller, so that whatever is written behind them shows.
inline std::vector<std::wstring> InjectedLinksBelow(const std::wstring& base)
{
    return {base + L"\\link", base + L"\\behind"};
}

inline std::vector<RefusedFolder> RefusedFolders(const std::wstring& base)
{
    const std::wstring windows = ShellFolder(CSIDL_WINDOWS);
    return {
        {L"C:\\", FolderFault::Root, false},
        {L"c:/", FolderFault::Root, false},
        {windows, FolderFault::Protected, false},
        {ShellFolder(CSIDL_SYSTEM), FolderFault::Protected, false},
        {windows + L"\\Tarnwell Refused", FolderFault::Protected, false},
        {ShellFolder(CSIDL_PROGRAM_FILES), FolderFault::Protected, false},
        {ShellFolder(CSIDL_PROFILE), FolderFault::Protected, false},
        {ShellFolder(CSIDL_PERSONAL), FolderFault::Protected, false},
        {L"\\\\?\\C:\\Tarnwell Refused", FolderFault::Form, false},
        {L"\\\\.\\C:\\Tarnwell Refused", FolderFault::Form, false},
        {L"C:\\Tarnwell Refused.", FolderFault::Form, false},
        {L"C:\\Tarnwell Refused \\App", FolderFault::Form, false},
        {L"C:\\Tarnwell Refused\\..\\App", FolderFault::Form, false},
        {L"Tarnwell Refused", FolderFault::Form, false},
        {base + L"\\link", FolderFault::Link, false},
        {base + L"\\behind\\App", FolderFault::Link, true},
    };
}

}  // namespace test
