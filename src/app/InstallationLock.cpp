#include "core/Win32.h"
#include "app/InstallationLock.h"
#include "core/Format.h"

namespace {

const wchar_t kLockPrefix[] = L"Global\\Tarnwell Setup ";

}  // namespace

Str InstallationLockName(const Str& programName)
{
    constexpr int32_t prefixLength = int32_t(sizeof kLockPrefix / sizeof kLockPrefix[0]) - 1;
    Str name = Str::Concat(kLockPrefix, prefixLength, programName.Text(), programName.Length());
    wchar_t* text = name.Buffer();
    for (int32_t i = prefixLength; i < name.Length(); i++)
        text[i] = text[i] == L'\\' ? L'_' : wchar_t(ToUpperChar(text[i]));
    return name;
}

bool InstallationLock::Take(const Str& programName)
{
    Str name = InstallationLockName(programName);
    HANDLE handle = CreateMutexW(nullptr, FALSE, name.Text());
    DWORD error = GetLastError();
    *mutex.Receive() = handle;
    // A mutex made by an administrator's installer may not be opened by a user's: it is held too.
    if (!handle)
        return error != ERROR_ACCESS_DENIED;
    return error != ERROR_ALREADY_EXISTS;
}
