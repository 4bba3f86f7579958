/*
 * Supports installer tests in two ways. ScriptedProgress stands in for the user interface: it
 * replays prepared answers in order and records the status lines, alerts and copy reports it
 * receives, so a test can compare them afterwards. The free functions read back what is on disk,
 * in the registry and in shell links, and mostly report a failed lookup through a plain result
 * such as an empty map or zero.
 */
#include "install/InstallTesting.h"
#include <shlobj.h>
#include <shobjidl.h>
#include <string.h>
#include <utility>
#include <gtest/gtest.h>

namespace installtest {

namespace {

// Copies the bytes instead of casting the pointer, which would read wchar_t storage through an
// unrelated type.
DWORD DwordOf(const wchar_t* data)
{
    DWORD value;
    memcpy(&value, data, sizeof value);
    return value;
}

struct ComRelease {
    IUnknown* object;
    ~ComRelease()
    {
        if (object)
            object->Release();
    }
};

}  // namespace

ScriptedProgress::ScriptedProgress(std::vector<Answer> answers) : answers(std::move(answers)) {}

void ScriptedProgress::SetStatus(const wchar_t* text, const wchar_t* detail)
{
    statusLines.emplace_back(text, detail);
}

// Pairs the alert with the latest status line, as that is what would be showing at the time. Ask
// fills in the buttons through the returned reference at once, before another alert is pushed.
SeenAlert& ScriptedProgress::Record(const wchar_t* message, const wchar_t* title, AlertIcon icon)
{
    SeenAlert alert;
    alert.message = message;
    alert.title = title;
    alert.icon = icon;
    if (!statusLines.empty()) {
        alert.status = statusLines.back().first;
        alert.detail = statusLines.back().second;
    }
    alerts.push_back(alert);
    return alerts.back();
}

Choice ScriptedProgress::Ask(const wchar_t* message, const wchar_t* title, const ButtonList& buttonList,
                             AlertIcon icon)
{
    Record(message, title, icon).buttons = buttonList.texts.Text();
    // An unscripted question fails the test but still returns, so the caller under test can carry
    // on. The question is already recorded by then.
    if (asked >= answers.size()) {
        ADD_FAILURE() << "an unexpected question: " << testing::PrintToString(std::wstring(message));
        return Choice::None;
    }
    // The action runs before the choice is returned, so a test can change the surroundings while
    // the question is open.
    const Answer& answer = answers[asked++];
    if (answer.action)
        answer.action();
    return buttonList.ChoiceAt(answer.button);
}

void ScriptedProgress::Tell(const wchar_t* message, const wchar_t* title, AlertIcon icon)
{
    Record(message, title, icon);
}

HWND ScriptedProgress::OwnerWindow()
{
    return nullptr;
}

bool ScriptedProgress::Copying(const wchar_t* entryName, uint64_t done, uint64_t total)
{
    EXPECT_EQ(0, copyEnds) << "a copy report after the end of the copy";
    copies.push_back({entryName, done, total, statusLines.empty() ? L"" : statusLines.back().first});
    // The index is zero-based: with stopAt at 2, the third report is the one that returns true.
    return copies.size() - 1 == stopAt;
}

void ScriptedProgress::CopyEnded() noexcept
{
    copyEnds++;
}

std::wstring TempFolder()
{
    wchar_t buffer[MAX_PATH + 1];
    DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
    std::wstring folder(buffer, length);
    // GetTempPathW ends its path with a backslash; without it, callers can append a separator and
    // a name. A failed call has length 0 and gives an empty string.
    if (!folder.empty() && folder.back() == L'\\')
        folder.pop_back();
    return folder;
}

// True for folders as well as files.
bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string ReadFileBytes(const std::wstring& path)
{
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "<missing>";
    std::string bytes(GetFileSize(file, nullptr), '\0');
    DWORD got = 0;
    if (!bytes.empty())
        ReadFile(file, &bytes[0], DWORD(bytes.size()), &got, nullptr);
    CloseHandle(file);
    // Cuts the string to what was really read, so a failed read gives an empty string, while a
    // file that can't be opened gives "<missing>".
    bytes.resize(got);
    return bytes;
}

bool WriteFileBytes(const std::wstring& path, const std::string& bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    bool ok =
        WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
    // The handle is closed first, so that a failed write doesn't leave it open.
    return CloseHandle(file) && ok;
}

uint64_t LastWriteTime(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return 0;
    // Joins the halves into one count of 100-nanosecond steps: high 1 and low 5 give 4294967301.
    return uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime;
}

DWORD Attributes(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str());
}

// A key that can't be opened and a key without values both give an empty map; KeyPresent tells
// them apart.
RegistryContent RegistryValues(HKEY hive, const std::wstring& path, REGSAM view)
{
    RegistryContent values;
    HKEY key;
    if (RegOpenKeyExW(hive, path.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS)
        return values;
    for (DWORD i = 0;; i++) {
        wchar_t name[256];
        // Both sizes are set anew in each round because RegEnumValueW overwrites them with the
        // lengths it found.
        DWORD nameLength = 256;
        wchar_t data[2048];
        DWORD dataBytes = sizeof data;
        DWORD type = 0;
        if (RegEnumValueW(key, i, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(data),
                          &dataBytes) != ERROR_SUCCESS)
            break;
        // The length comes from the byte count, so a stored terminator stays in the text: "ab"
        // with its null is 6 bytes and gives 3 characters.
        std::wstring text = type == REG_SZ      ? std::wstring(data, dataBytes / sizeof(wchar_t))
                            : type == REG_DWORD ? L"dword:" + std::to_wstring(DwordOf(data))
                                                : L"<neither REG_SZ nor REG_DWORD>";
        values[name] = text;
    }
    RegCloseKey(key);
    return values;
}

bool RunsOnWine()
{
    // Wine's ntdll exports this function and the Windows one doesn't.
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

bool KeyPresent(HKEY hive, const std::wstring& path, REGSAM view)
{
    HKEY key;
    if (RegOpenKeyExW(hive, path.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// COM must already be initialized on the calling thread, or no link object can be created.
LinkContent ReadLink(const std::wstring& lnk)
{
    LinkContent content;
    IShellLinkW* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link))))
        return content;
    ComRelease linkOwner{link};
    IPersistFile* file = nullptr;
    if (FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))))
        return content;
    ComRelease fileOwner{file};
    if (FAILED(file->Load(lnk.c_str(), STGM_READ)))
        return content;
    // Set only once the file has loaded, so a test can tell an unreadable link from one with empty
    // fields.
    content.loaded = true;
    wchar_t buffer[MAX_PATH + 1] = L"";
    if (SUCCEEDED(link->GetPath(buffer, MAX_PATH + 1, nullptr, 0)))
        content.path = buffer;
    // Cleared before each getter so that text from the previous one can't be taken for its result.
    buffer[0] = 0;
    if (SUCCEEDED(link->GetDescription(buffer, MAX_PATH + 1)))
        content.description = buffer;
    buffer[0] = 0;
    int index = -1;
    if (SUCCEEDED(link->GetIconLocation(buffer, MAX_PATH + 1, &index))) {
        content.iconFile = buffer;
        content.iconIndex = index;
    }
    buffer[0] = 0;
    if (SUCCEEDED(link->GetWorkingDirectory(buffer, MAX_PATH + 1)))
        content.workingDirectory = buffer;
    return content;
}

}  // namespace installtest
