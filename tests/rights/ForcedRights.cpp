#include "windows/Elevation.h"

// The rights test of the test builds of the installer and the uninstallers, chosen by the
// environment, since wine's user is always an administrator and wine shows no elevation prompt:
//   TARNWELL_TEST_RIGHTS=user     a standard user; the prompt is granted, and the copy that it
//                                  starts has the rights (it sees "admin")
//   TARNWELL_TEST_RIGHTS=refuse   a standard user who answers the prompt No
//   unset or anything else        an administrator

namespace {

const wchar_t kVariable[] = L"TARNWELL_TEST_RIGHTS";

bool RightsAre(const wchar_t* rights)
{
    wchar_t value[16] = {};
    DWORD length = GetEnvironmentVariableW(kVariable, value, 16);
    return length > 0 && length < 16 && lstrcmpW(value, rights) == 0;
}

}  // namespace

bool UserIsAdmin()
{
    return !RightsAre(L"user") && !RightsAre(L"refuse");
}

bool StartElevated(SHELLEXECUTEINFOW& info)
{
    if (RightsAre(L"refuse")) {
        SetLastError(ERROR_CANCELLED);
        return false;
    }
    bool forced = RightsAre(L"user");
    if (forced)
        SetEnvironmentVariableW(kVariable, L"admin");
    bool started = ShellExecuteExW(&info) != 0;
    DWORD code = GetLastError();
    if (forced)
        SetEnvironmentVariableW(kVariable, L"user");
    SetLastError(code);
    return started;
}
