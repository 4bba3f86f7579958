/*
 * Lays out pretend installations for the uninstaller's tests (files, an uninstall key, shell
 * links) and reads the outcome back with plain Win32 calls, so a mistake in the uninstaller cannot
 * hide itself. A test first empties a scratch folder, then puts files, key and shortcuts in place,
 * and afterwards asks whether they still exist. RecordedAnswers plays the user: its fields hold
 * the replies, and its log keeps the questions in the order they came.
 */
#pragma once
#include "core/Win32.h"
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <functional>
#include <string>
#include <vector>
#include "core/Str.h"
#include "core/TestTexts.h"
#include "files/TestFiles.h"
#include "install/RefusedFolders.h"
#include "uninstall/RemovalRules.h"
#include "uninstall/Uninstaller.h"

// Helpers of the uninstaller's tests: they lay out installations and look at the results through
// the system, not through the uninstaller.
namespace uninstalltest {

inline bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Writes a file, making the folders on its way.
inline void PutFile(const std::wstring& path, const std::string& bytes = "data")
{
    // Starts behind the drive's "C:\": for C:\a\b.txt the one separator found is at index 4, so
    // C:\a is made. A folder that is already there makes the call fail harmlessly.
    for (size_t i = 3; i < path.size(); i++)
        if (path[i] == L'\\')
            CreateDirectoryW(path.substr(0, i).c_str(), nullptr);
    // CREATE_ALWAYS replaces an existing file, so a test can put the same file again between two
    // runs.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    ::WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

// A fresh, empty folder of the tests' own under the temporary folder.
inline std::wstring ScratchFolder(const std::wstring& name)
{
    wchar_t temp[MAX_PATH + 1];
    DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    // GetTempPathW returns a path that ends in a separator, so the name follows directly.
    std::wstring base = std::wstring(temp, length) + L"tarnwell-uninstall-tests";
    CreateDirectoryW(base.c_str(), nullptr);
    std::wstring folder = base + L"\\" + name;
    // Clears what an interrupted run may have left, so that leftovers cannot sway a check.
    RemoveTree(folder);
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

// A shortcut as the installer makes it: a shell link to target.
inline bool MakeShortcut(const std::wstring& lnk, const std::wstring& target)
{
    // COM must be initialised on the calling thread, otherwise CoCreateInstance fails and the
    // result is false.
    IShellLinkW* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link))))
        return false;
    IPersistFile* file = nullptr;
    // The chain stops at the first failure; file is still null when QueryInterface fails, hence
    // the test before its Release.
    bool saved = SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
                 SUCCEEDED(link->SetPath(target.c_str())) && SUCCEEDED(file->Save(lnk.c_str(), TRUE));
    if (file)
        file->Release();
    link->Release();
    return saved;
}

const wchar_t kUninstallList[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// The values that the installer registers, each a REG_SZ with its terminator.
inline void RegisterProgram(HKEY hive, const std::wstring& name, const std::wstring& uninstallString,
                            const std::wstring& exePath)
{
    HKEY key;
    if (RegCreateKeyExW(hive, (kUninstallList + name).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return;
    const std::pair<const wchar_t*, std::wstring> values[] = {
        {L"DisplayName", name},      {L"UninstallString", uninstallString},
        {L"DisplayIcon", exePath},   {L"Publisher", L"Tarnwell tests"},
        {L"ProductVersion", L"1.0"}, {L"DisplayVersion", L"1.0"},
    };
    for (const auto& value : values) {
        // The size is in bytes and counts the terminator: "1.0" is stored as (3 + 1) * 2 = 8
        // bytes.
        RegSetValueExW(key, value.first, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.second.c_str()),
                       DWORD(value.second.size() + 1) * sizeof(wchar_t));
    }
    RegCloseKey(key);
}

inline bool KeyPresent(HKEY hive, const std::wstring& name)
{
    HKEY key;
    if (RegOpenKeyExW(hive, (kUninstallList + name).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// RegDeleteKeyW refuses a key that has subkeys; RegisterProgram makes none. A key that is already
// gone is no error here.
inline void DeleteKey(HKEY hive, const std::wstring& name)
{
    RegDeleteKeyW(hive, (kUninstallList + name).c_str());
}

using test::InjectedLinks;

// Answers the uninstaller's questions from fields and writes down what it was asked.
class RecordedAnswers : public UninstallQuestions {
public:
    bool ConfirmUninstall(const Str& name) override
    {
        log.push_back(L"confirm " + TextOf(name));
        return confirm;
    }
    bool ConfirmUserFiles(const StrArray& files) override
    {
        // One entry for the whole question, in the order asked, such as "user files
        // saves\game.sav".
        std::wstring line = L"user files";
        for (int32_t i = 0; i < files.Count(); i++)
            line += L" " + TextOf(files.At(i));
        log.push_back(line);
        return removeUserFiles;
    }
    bool RetryLocked(const Str& path) override
    {
        log.push_back(L"locked " + TextOf(path));
        // Runs before the answer is returned, so a test can release the file before the
        // uninstaller tries again.
        if (onLocked)
            onLocked();
        return retry;
    }
    void ReportUnreadable(const Error& error) override
    {
        log.push_back(L"unreadable " + std::to_wstring(error.Code()));
    }
    void ReportRefused(const DataCheck& check) override
    {
        log.push_back(L"refused " + std::to_wstring(int(check.fault)) + L" " + TextOf(check.subject));
    }

    // By default the user agrees to uninstall, keeps their own files and skips a locked file.
    bool confirm = true;
    bool removeUserFiles = false;
    bool retry = false;
    std::function<void()> onLocked;
    std::vector<std::wstring> log;
};

}  // namespace uninstalltest
