#pragma once
#include "core/Win32.h"
#include <stdint.h>
#include <algorithm>
#include <string>
#include <vector>
#include "core/Error.h"
#include "files/TestFiles.h"
#include "payload/ArchiveBuilder.h"
#include "payload/PayloadArchive.h"

namespace test {

// Points the payload at a block of the test's own while it lives.
class UseArchive {
public:
    explicit UseArchive(const Bytes& block)
    {
        PayloadArchive::OpenBlock(block.data(), uint32_t(block.size()), L"test archive");
    }
    UseArchive(const UseArchive&) = delete;
    UseArchive& operator=(const UseArchive&) = delete;
    // Release names no block, so it ends whatever payload is open; two of these objects must not
    // overlap.
    ~UseArchive() { PayloadArchive::Release(); }
};

// What a call raised; kind "none" when it raised nothing.
struct Raised {
    std::string kind;
    int32_t code;
    std::wstring subject;
};

template <typename Call>
Raised RaisedBy(Call call)
{
    auto subject = [](const Error& error) { return std::wstring(error.Text() ? error.Text() : L""); };
    // The handlers go from special to general: the first three types also pass as Error, so an
    // Error handler placed first would take them and report the wrong kind. Other exceptions go
    // through to the caller.
    try {
        call();
    } catch (const CrcError& error) {
        return {"CrcError", error.Code(), subject(error)};
    } catch (const WinError& error) {
        return {"WinError", error.Code(), subject(error)};
    } catch (const EofError& error) {
        return {"EofError", error.Code(), subject(error)};
    } catch (const Error& error) {
        return {"Error", error.Code(), subject(error)};
    }
    return {"none", 0, L""};
}

// A fresh folder under the temporary folder, removed with its content at the end.
class TempFolder {
public:
    TempFolder()
    {
        wchar_t base[MAX_PATH + 1];
        GetTempPathW(MAX_PATH + 1, base);
        // The process id keeps apart test programs running side by side, the counter the folders
        // of one process. GetTempPathW ends its path with a backslash, so none is added.
        path = std::wstring(base) + L"tarnwell-payload-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
               std::to_wstring(counter++);
        CreateDirectoryW(path.c_str(), nullptr);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() { RemoveTree(path); }

    std::wstring operator/(const std::wstring& name) const { return path + L"\\" + name; }

    std::wstring path;

private:
    static inline int counter = 0;
};

inline bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

inline Bytes ReadBytes(const std::wstring& path)
{
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    Bytes bytes;
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    uint8_t chunk[4096];
    DWORD got;
    // At the end of the file ReadFile succeeds with zero bytes: 5000 bytes arrive as 4096, 904 and
    // then 0.
    while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got != 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    CloseHandle(file);
    return bytes;
}

inline bool WriteBytes(const std::wstring& path, const Bytes& bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    // An empty vector skips WriteFile and leaves written at 0, which equals its size and so counts
    // as success.
    bool ok = bytes.empty() || WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == bytes.size();
}

inline uint64_t LastWriteTime(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return 0;
    return uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime;
}

// The names in a folder, to show that nothing but what was meant is there.
inline std::vector<std::wstring> Listing(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(name);
    } while (FindNextFileW(find, &found));
    FindClose(find);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace test
