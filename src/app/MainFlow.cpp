#include "app/MainFlow.h"
#include <objbase.h>
#include <new>
#include "app/AppTexts.h"
#include "core/AppContext.h"
#include "core/Error.h"
#include "core/Format.h"
#include "files/Path.h"
#include "gui/ErrorReport.h"
#include "payload/PayloadArchive.h"
#include "settings/ExistingInstallation.h"
#include "settings/InstallContext.h"
#include "settings/InstallScript.h"
#include "windows/Elevation.h"
#include "windows/MainForm.h"

namespace {

struct FormOwner {
    MainForm* form;
    ~FormOwner() { delete form; }
};

void RunMainWindow()
{
    FormOwner owner{new (std::nothrow) MainForm()};
    if (!owner.form)
        throw MemoryError();
    owner.form->Build();
    if (owner.form->IsVisible())
        owner.form->RunLoop();
}

}  // namespace

bool IsUpdateCommand(const StrArray& arguments)
{
    if (arguments.Count() < 2)
        return false;
    Str first = arguments.At(0);
    return first.EqualsIgnoreCase(L"--UPDATE") || first.EqualsIgnoreCase(L"::UPDATE");
}

bool HasPerMachineUninstaller(const Str& folder)
{
    Str path = WithTrailingSeparator(folder);
    path.Append(L"_unsetup.exe", 12);
    DWORD attributes = GetFileAttributesW(path.Text());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The command-line splitting of the copy reads 2n backslashes before a double quote as n, and
// 2n + 1 as n and a literal quote; backslashes elsewhere stay as they are. Doubling exactly the
// backslashes that come to stand before a quote gives the copy the folder back unchanged, with or
// without its final backslash.
Str BuildUpdateLine(const Str& folder)
{
    const wchar_t* text = folder.Text();
    int32_t length = folder.Length();
    int32_t escapedLength = 0;
    int32_t run = 0;
    for (int32_t i = 0; i < length; i++) {
        if (text[i] == L'\\') {
            run++;
        } else {
            escapedLength += text[i] == L'"' ? run + 1 : 0;
            run = 0;
        }
        escapedLength++;
    }
    escapedLength += run;

    Str escaped = Str::Allocate(escapedLength);
    wchar_t* out = escaped.Buffer();
    run = 0;
    for (int32_t i = 0; i < length; i++) {
        if (text[i] == L'\\') {
            run++;
        } else {
            if (text[i] == L'"') {
                for (int32_t k = 0; k <= run; k++)
                    *out++ = L'\\';
            }
            run = 0;
        }
        *out++ = text[i];
    }
    for (int32_t k = 0; k < run; k++)
        *out++ = L'\\';
    return StrFormat(L"--UPDATE \"[]\"", FormatArg::Text(escaped));
}

StartDecision DecideStart(const StartFacts& facts)
{
    StartDecision decision;
    bool mayElevate = !facts.isAdmin && facts.systemMajorVersion >= kFirstVersionWithElevation;
    if (IsUpdateCommand(facts.arguments)) {
        decision.update = true;
        decision.updateFolder = facts.arguments.At(1);
        if (mayElevate && facts.perMachineUninstallerIn(decision.updateFolder)) {
            decision.relaunch = true;
            decision.relaunchParameters = BuildUpdateLine(decision.updateFolder);
        }
        return decision;
    }
    decision.relaunch = mayElevate && (facts.perMachineInstalled(facts.programName) || facts.preferShared);
    return decision;
}

void RunMainFlow()
{
    AppContext& context = AppContext::Current();
    CoInitialize(nullptr);
    StrArray arguments;
    try {
        context.exitCode = kExitOther;
        arguments = AppContext::Arguments();
        gInstall.isAdmin = UserIsAdmin();
        LoadSettings();
        StartDecision decision =
            DecideStart({gInstall.isAdmin, arguments, gInstall.preferShared, gInstall.programName,
                         SystemMajorVersion(), PerMachineInstallationExists, HasPerMachineUninstaller});
        if (decision.update) {
            gInstall.installDir = decision.updateFolder;
            gInstall.updateMode = true;
        }
        if (decision.relaunch) {
            RelaunchElevated(
                decision.relaunchParameters.IsNull() ? nullptr : decision.relaunchParameters.Text(), nullptr);
            gInstall.installDir.Release();
        }
        if (!gInstall.installDir.IsEmpty())
            RunMainWindow();
    } catch (const Abort&) {
    } catch (const Error& error) {
        ShowError(kStartFailed.Text(), nullptr, error);
    }
    arguments.Release();
    InstallScript::Release();
    PayloadArchive::Release();
    gInstall.ReleaseTexts();
    CoUninitialize();
}
