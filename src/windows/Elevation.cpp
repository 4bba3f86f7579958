#include "windows/Elevation.h"
#include <shellapi.h>
#include "core/AppContext.h"
#include "core/Handles.h"
#include "core/Str.h"
#include "gui/AlertDialog.h"
#include "gui/Form.h"
#include "install/InstallationLock.h"
#include "windows/WindowTexts.h"

int32_t SystemMajorVersion()
{
    // The low byte of the low word is the major version: 0x0106 (6.1) gives 6.
    return int32_t(LOBYTE(LOWORD(GetVersion())));
}

const wchar_t* RelaunchFailureText(RelaunchResult result)
{
    return result == RelaunchResult::Failed ? kRelaunchFailed.Text() : kRightsRequired.Text();
}

void ReportRelaunchFailure(RelaunchResult result, Form* owner)
{
    AlertDialog::Run(owner, RelaunchFailureText(result), kElevationTitle.Text(), L"+OK", AlertIcon::None);
}

RelaunchResult RelaunchElevated(const wchar_t* parameters, Form* owner, bool quiet)
{
    Str file = ModuleFileName();
    Str line = Str::FromText(kElevatedCopyMarker);
    if (parameters && *parameters) {
        line.Append(L" ", 1);
        line.Append(parameters, -1);
    }
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | (quiet ? SEE_MASK_FLAG_NO_UI : 0);
    info.hwnd = owner ? owner->Handle() : nullptr;
    info.lpVerb = SystemMajorVersion() >= kFirstVersionWithElevation ? L"runas" : nullptr;
    info.lpFile = file.Text();
    info.lpParameters = line.Text();
    info.nShow = SW_SHOWNORMAL;
    // The copy takes the lock of its own rights first thing; the parent only waits from here on
    // and needs none. Another installer that comes in between is the copy's to refuse, so two
    // never run at once, and no handle or name is passed that a user could forge by hand.
    gInstallationLock.Release();
    if (!StartElevated(info)) {
        RelaunchResult result =
            GetLastError() == ERROR_CANCELLED ? RelaunchResult::Refused : RelaunchResult::Failed;
        AppContext::Current().exitCode = kExitNoElevation;
        if (!quiet)
            ReportRelaunchFailure(result, owner);
        return result;
    }
    HandleOwner process(info.hProcess);
    if (owner)
        owner->Hide();
    DWORD code = kExitOther;
    // The shell may hand back no process (a start through DDE); there is nothing to wait for then.
    if (process.IsValid()) {
        WaitForSingleObject(process.Get(), INFINITE);
        if (!GetExitCodeProcess(process.Get(), &code))
            code = kExitOther;
    }
    AppContext::Current().exitCode = int32_t(code);
    return RelaunchResult::Ran;
}
