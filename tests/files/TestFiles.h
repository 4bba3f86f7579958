#pragma once
#include "core/Win32.h"
#include <shlobj.h>
#include <stdint.h>
#include <string>
#include <vector>

// Test helpers that go straight to the system, so that File is checked against something other
// than itself.

// An owned handle of a test's own.
struct TestHandle {
    HANDLE handle;
    explicit TestHandle(HANDLE h) : handle(h) {}
    TestHandle(const TestHandle&) = delete;
    TestHandle& operator=(const TestHandle&) = delete;
    ~TestHandle()
    {
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
    }
};

// A file name in the tests' scratch folder under the temporary folder, free at the start and
// deleted again at the end.
struct ScratchFile {
    std::wstring path;

    explicit ScratchFile(const wchar_t* name)
    {
        wchar_t temp[MAX_PATH + 1];
        GetTempPathW(MAX_PATH + 1, temp);
        std::wstring folder = std::wstring(temp) + L"tarnwell-files-tests";
        CreateDirectoryW(folder.c_str(), nullptr);
        path = folder + L"\\" + name;
        DeleteFileW(path.c_str());
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    ~ScratchFile() { DeleteFileW(path.c_str()); }

    const wchar_t* Text() const { return path.c_str(); }
};

// Deletes a folder with everything in it, read-only items too; silent when it is not there.
inline void RemoveTree(const std::wstring& path)
{
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = found.cFileName;
            if (name == L"." || name == L"..")
                continue;
            std::wstring child = path + L"\\" + name;
            SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(child);
            else
                DeleteFileW(child.c_str());
        } while (FindNextFileW(find, &found));
        FindClose(find);
    }
    RemoveDirectoryW(path.c_str());
}

// A folder of the shell's by its CSIDL, made when it is missing; a name no folder has when the
// shell cannot tell.
inline std::wstring SpecialFolder(int csidl)
{
    wchar_t buffer[MAX_PATH + 1];
    if (!SHGetSpecialFolderPathW(nullptr, buffer, csidl, TRUE))
        return L"<no folder>";
    return buffer;
}

inline std::vector<uint8_t> ReadAllBytes(const std::wstring& path)
{
    TestHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr));
    std::vector<uint8_t> bytes;
    if (file.handle == INVALID_HANDLE_VALUE)
        return bytes;
    bytes.resize(GetFileSize(file.handle, nullptr));
    DWORD got = 0;
    if (!bytes.empty())
        ReadFile(file.handle, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    bytes.resize(got);
    return bytes;
}

inline bool WriteAllBytes(const std::wstring& path, const std::vector<uint8_t>& bytes)
{
    TestHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    return file.handle != INVALID_HANDLE_VALUE &&
           WriteFile(file.handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

inline std::vector<uint8_t> CountingBytes(size_t count)
{
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; i++)
        bytes[i] = static_cast<uint8_t>(i * 7 + i / 256);
    return bytes;
}
