#include "windows/Elevation.h"
#include <shellapi.h>
#include "core/AppContext.h"
#include "core/Str.h"
#include "gui/AlertDialog.h"
#include "gui/Form.h"
#include "windows/WindowTexts.h"

namespace {

struct ProcessHandle {
    HANDLE handle;
    ~ProcessHandle()
    {
        if (handle)
            CloseHandle(handle);
    }
};

void ReportRelaunchFailure(DWORD code, Form* owner)
{
    const wchar_t* message = code == ERROR_CANCELLED ? kRightsRequired.Text() : kRelaunchFailed.Text();
    AlertDialog::Run(owner, message, kElevationTitle.Text(), L"+OK", AlertIcon::None);
}

}  // namespace

int32_t SystemMajorVersion()
{
    return int32_t(LOBYTE(LOWORD(GetVersion())));
}

void RelaunchElevated(const wchar_t* parameters, Form* owner)
{
    Str file = ModuleFileName();
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC;
    info.hwnd = owner ? owner->Handle() : nullptr;
    info.lpVerb = SystemMajorVersion() >= kFirstVersionWithElevation ? L"runas" : nullptr;
    info.lpFile = file.Text();
    info.lpParameters = parameters;
    info.nShow = SW_SHOWNORMAL;
    if (!StartElevated(info)) {
        ReportRelaunchFailure(GetLastError(), owner);
        return;
    }
    ProcessHandle process{info.hProcess};
    if (owner)
        owner->Hide();
    DWORD code = 1;
    // The shell may hand back no process (a start through DDE); there is nothing to wait for then.
    if (process.handle) {
        WaitForSingleObject(process.handle, INFINITE);
        if (!GetExitCodeProcess(process.handle, &code))
            code = 1;
    }
    AppContext::Current().exitCode = int32_t(code);
}
