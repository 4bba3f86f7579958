#pragma once
#include "core/Win32.h"
#include <initializer_list>
#include <string>
#include <utility>

// Writes text values (REG_SZ, with their terminating null) into a key of the registry, making the
// key when it is missing; false when it cannot be made.
inline bool WriteKeyTexts(HKEY hive, const std::wstring& keyPath,
                          std::initializer_list<std::pair<const wchar_t*, std::wstring>> values)
{
    HKEY key;
    if (RegCreateKeyExW(hive, keyPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    bool written = true;
    for (const auto& value : values)
        written =
            RegSetValueExW(key, value.first, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.second.c_str()),
                           DWORD(value.second.size() + 1) * sizeof(wchar_t)) == ERROR_SUCCESS &&
            written;
    RegCloseKey(key);
    return written;
}
