#include "app/MainFlow.h"
#include <objbase.h>
#include <memory>
#include <new>
#include "app/AppTexts.h"
#include "app/CommandLineOptions.h"
#include "app/DesktopShell.h"
#include "app/ProgramStart.h"
#include "app/WindowlessRun.h"
#include "core/AppContext.h"
#include "core/Error.h"
#include "core/Format.h"
#include "core/Wow64.h"
#include "files/Path.h"
#include "gui/AlertDialog.h"
#include "gui/ErrorReport.h"
#include "install/InstallLog.h"
#include "install/InstallationLock.h"
#include "install/UninstallRegistration.h"
#include "payload/PayloadArchive.h"
#include "settings/ExistingInstallation.h"
#include "settings/InstallContext.h"
#include "settings/InstallScript.h"
#include "windows/Elevation.h"
#include "windows/MainForm.h"

namespace {

void RunMainWindow()
{
    std::unique_ptr<MainForm> form(new (std::nothrow) MainForm());
    if (!form)
        throw MemoryError();
    form->Build();
    if (form->IsVisible())
        form->RunLoop();
}

bool NothingInstalled(const Str&)
{
    return false;
}

// The program's entry in the machine's list of its kind, or the entry of its build of the other
// kind, which an installation replaces.
bool InstalledForAllUsers(const Str& name)
{
    ProgramList list = EntryList(false, gInstall.program64Bit);
    return PerMachineInstallationExists(name, list) || FindOtherBuildEntry(list, name).Found();
}

// A 64-bit build over the program's 32-bit installation for all users, or the other way round,
// installs into that installation's folder unless told otherwise: it replaces the files and the
// entry there, and the program stays installed once.
void FollowOtherBuild()
{
    if (gInstall.perUser)
        return;
    ProgramList list = EntryList(false, gInstall.program64Bit);
    if (PerMachineInstallationExists(gInstall.programName, list))
        return;
    OtherBuildEntry other = FindOtherBuildEntry(list, gInstall.programName);
    if (other.Found() && !other.gone)
        gInstall.installDir = WithoutTrailingSeparator(other.folder);
}

// An alert of the start, which has no owner; a silent run only writes it to the log.
void Tell(bool silent, const wchar_t* message, AlertIcon icon)
{
    InstallLog::Write(L"message", message);
    if (!silent)
        AlertDialog::Run(nullptr, message, L"Tarnwell", L"+OK", icon);
}

void TellBadCommandLine(const CommandLineOptions& options)
{
    Str message = StrFormat(kBadSwitch.Text(), FormatArg::Text(options.badArgument));
    message.Append(UsageText());
    Tell(options.silent, message.Text(), AlertIcon::Error);
}

// /ALLUSERS and /CURRENTUSER choose where the script leaves the choice to the user (prefer-shared
// set to no); a script that moves everybody to an installation for all users refuses the second.
bool ApplyScope(const CommandLineOptions& options)
{
    switch (options.scope) {
        case InstallScope::Script:
            return true;
        case InstallScope::AllUsers:
            gInstall.preferShared = true;
            return true;
        case InstallScope::CurrentUser:
            if (gInstall.preferShared) {
                Tell(options.silent, kAllUsersOnly.Text(), AlertIcon::Error);
                return false;
            }
            gInstall.perUser = true;
            gInstall.offerAllUsers = false;
            gInstall.installDir = Str::Concat(LocalAppDataFolder(), gInstall.programName);
            return true;
    }
    return true;
}

void TellAlreadyRunning(bool silent)
{
    Str message = StrFormat(kAlreadyRunning.Text(), FormatArg::Text(gInstall.programName));
    Tell(silent, message.Text(), AlertIcon::Warning);
}

// Administrator rights are needed and cannot be had: the elevation left this copy without them, or
// the system has no elevation. Said instead of starting another copy.
void TellRightsMissing(bool silent)
{
    AppContext::Current().exitCode = kExitNoElevation;
    InstallLog::Write(L"error", RelaunchFailureText(RelaunchResult::Refused));
    if (!silent)
        ReportRelaunchFailure(RelaunchResult::Refused, nullptr);
}

// Hands the installation or the update to a copy with administrator rights, with the same switches.
void Relaunch(const CommandLineOptions& options)
{
    InstallLog::Write(L"relaunch", kRelaunching.Text());
    RelaunchResult result = RelaunchElevated(options.switches.Text(), nullptr, options.silent);
    if (result != RelaunchResult::Ran) {
        InstallLog::Write(L"error", RelaunchFailureText(result));
        return;
    }
    InstallLog::Write(L"relaunch",
                      StrFormat(kCopyEnded.Text(), FormatArg::Int(AppContext::Current().exitCode)).Text());
}

// After the closing message, as the run's end decides; a program that fails to start is told but
// leaves the exit code as the installation made it.
void StartProgramAtEnd(const CommandLineOptions& options, bool wanted)
{
    AppContext& context = AppContext::Current();
    ProgramStart start =
        DecideProgramStart({wanted, options.elevatedCopy, gInstall.isAdmin, context.exitCode});
    if (start == ProgramStart::ByParent)
        context.exitCode = kExitInstalledStartProgram;
    if (start == ProgramStart::None || start == ProgramStart::ByParent)
        return;
    if (start == ProgramStart::FromCopysEntry)
        context.exitCode = kExitInstalled;
    // The parent waited for a copy that installed for all users, whatever this run's own choice.
    ProgramList list =
        EntryList(start != ProgramStart::FromCopysEntry && gInstall.perUser, gInstall.program64Bit);
    try {
        Str file = StartRegisteredProgram(list, start);
        if (file.IsEmpty())
            InstallLog::Write(L"message", kProgramNoDesktop.Text());
        else
            InstallLog::Write(L"start-program",
                              StrFormat(kProgramStarted.Text(), FormatArg::Text(file)).Text());
    } catch (const Error& error) {
        InstallLog::Write(L"message", kProgramNotStarted.Text());
        InstallLog::WriteError(error);
        if (!options.silent)
            ShowError(kProgramNotStarted.Text(), nullptr, error);
    }
}

// A run with administrator rights and no parent without them starts the program through the
// desktop's shell; where there is none, its window does not offer what it cannot do.
void OfferProgramStart(const CommandLineOptions& options)
{
    if (gInstall.runAfterInstall.IsEmpty() || !gInstall.isAdmin || options.elevatedCopy ||
        DesktopShell().Find())
        return;
    InstallLog::Write(L"message", kProgramNoDesktop.Text());
    gInstall.runAfterInstall.Release();
    gInstall.wantRunAfterInstall = false;
}

// Everything from the command line to the end of the installation; the caller cleans up.
void RunStart(const CommandLineOptions& options)
{
    AppContext& context = AppContext::Current();
    gInstall.isAdmin = UserIsAdmin();
    // A payload or a script that cannot be read is a damaged installer. The script comes first: it
    // chooses the language of everything that follows.
    context.exitCode = kExitStartFailed;
    LoadSettings();
    context.exitCode = kExitOther;
    if (options.help) {
        Str usage = UsageText();
        Tell(false, usage.Text(), AlertIcon::Information);
        return;
    }
    if (!options.badArgument.IsEmpty()) {
        context.exitCode = kExitBadCommandLine;
        TellBadCommandLine(options);
        return;
    }
    if (gInstall.program64Bit && !Is64BitWindows()) {
        context.exitCode = kExitNeeds64BitWindows;
        Str message = StrFormat(kNeeds64BitWindows.Text(), FormatArg::Text(gInstall.programName));
        Tell(options.silent, message.Text(), AlertIcon::Error);
        return;
    }
    if (!ApplyScope(options)) {
        context.exitCode = kExitBadCommandLine;
        return;
    }
    FollowOtherBuild();
    gInstall.allowDowngrade = options.allowDowngrade;
    gInstall.allowSharedFolder = options.allowSharedFolder;
    if (!options.folder.IsEmpty())
        gInstall.installDir = options.folder;
    if (options.update) {
        gInstall.installDir = options.updateFolder;
        gInstall.updateMode = true;
    }
    // An elevated copy takes the lock too, of its own rights, which its parent may not open.
    if (!gInstall.programName.IsEmpty() && !gInstallationLock.Take(gInstall.programName, gInstall.isAdmin)) {
        context.exitCode = kExitAlreadyRunning;
        TellAlreadyRunning(options.silent);
        return;
    }
    // /CURRENTUSER asks for an installation of the user's own, whatever there is for all users.
    bool currentUser = options.scope == InstallScope::CurrentUser;
    StartDecision decision = DecideStart({gInstall.isAdmin, options.update, options.updateFolder,
                                          gInstall.preferShared, gInstall.programName, SystemMajorVersion(),
                                          currentUser ? NothingInstalled : InstalledForAllUsers,
                                          HasPerMachineUninstaller, options.elevatedCopy});
    // /ALLUSERS without rights and without a way to get them (no elevation verb) installs nothing
    // rather than something for the current user only.
    bool allUsersOutOfReach =
        options.scope == InstallScope::AllUsers && !gInstall.isAdmin && !decision.relaunch;
    if (decision.rightsMissing || allUsersOutOfReach) {
        TellRightsMissing(options.silent);
        gInstall.installDir.Release();
    }
    if (decision.relaunch) {
        Relaunch(options);
        gInstall.installDir.Release();
    }
    bool installs = !gInstall.installDir.IsEmpty();
    bool window = installs && !options.silent && !gInstall.updateMode;
    if (window) {
        OfferProgramStart(options);
        RunMainWindow();
    } else if (installs) {
        RunWithoutWindow(options.silent);
    }
    // The window's box asks; a run without the window starts the program only when told to. A run
    // that handed the installation to a copy leaves the choice to the copy.
    bool wanted = window ? !gInstall.runAfterInstall.IsEmpty() && gInstall.wantRunAfterInstall
                         : installs && options.run;
    StartProgramAtEnd(options, wanted);
}

StartDecision DecideRelaunch(const StartFacts& facts)
{
    StartDecision decision;
    bool mayElevate = !facts.isAdmin && facts.systemMajorVersion >= kFirstVersionWithElevation;
    // An update needs the rights of the installation in its folder, whatever the script prefers.
    if (facts.update)
        decision.relaunch = mayElevate && facts.perMachineUninstallerIn(facts.updateFolder);
    else
        decision.relaunch =
            mayElevate && (facts.perMachineInstalled(facts.programName) || facts.preferShared);
    return decision;
}

}  // namespace

bool HasPerMachineUninstaller(const Str& folder)
{
    Str path = WithTrailingSeparator(folder);
    path.Append(L"_unsetup.exe", 12);
    DWORD attributes = GetFileAttributesW(path.Text());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

StartDecision DecideStart(const StartFacts& facts)
{
    StartDecision decision = DecideRelaunch(facts);
    if (decision.relaunch && facts.elevatedCopy) {
        decision.relaunch = false;
        decision.rightsMissing = true;
    }
    return decision;
}

void RunMainFlow()
{
    AppContext& context = AppContext::Current();
    CoInitialize(nullptr);
    CommandLineOptions options;
    try {
        context.exitCode = kExitBadCommandLine;
        options = ParseCommandLine(GetCommandLineW());
        if (!options.logFile.IsEmpty())
            InstallLog::Open(options.logFile);
        InstallLog::Write(L"start", GetCommandLineW());
        context.exitCode = kExitOther;
        RunStart(options);
    } catch (const Abort&) {
    } catch (const Error& error) {
        InstallLog::WriteError(error);
        if (!options.silent)
            ShowError(kStartFailed.Text(), nullptr, error);
    }
    InstallLog::Write(L"exit", Str::FromInt(context.exitCode).Text());
    InstallLog::Close();
    gInstallationLock.Release();
    InstallScript::Release();
    PayloadArchive::Release();
    gInstall.ReleaseTexts();
    CoUninitialize();
}
