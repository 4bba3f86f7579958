#include "uninstall/UninstallMain.h"
#include "windows/Elevation.h"
#include <objbase.h>
#include <shellapi.h>
#include "core/AppContext.h"
#include "core/Error.h"
#include "core/Format.h"
#include "core/Handles.h"
#include "core/Language.h"
#include "files/Path.h"
#include "uninstall/RemovalRules.h"
#include "uninstall/SelfRemoval.h"
#include "uninstall/UninstallAlerts.h"
#include "uninstall/Uninstaller.h"

namespace {

constexpr int32_t kExitRemoved = 0;
constexpr int32_t kExitNotRemoved = 1;

bool NeedsElevation()
{
    // The low byte of the low word is the major version. Systems below the limit have no elevation
    // prompt, so a relaunch there would gain nothing.
    return LOBYTE(LOWORD(GetVersion())) >= kFirstVersionWithElevation && !UserIsAdmin();
}

Str RunningProgram()
{
    wchar_t path[MAX_PATH + 1] = {};
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH + 1);
    // A path that does not fit is cut and reported with the full buffer size, MAX_PATH + 1, so
    // this also rejects a shortened path.
    if (length == 0 || length > MAX_PATH)
        ThrowLastError();
    return Str::FromText(path, int32_t(length));
}

// The registered command names the data file in full; one typed by hand may be relative.
Str FullPathOf(const Str& path)
{
    // The first call returns the size with the terminating null, the second the length without it:
    // "C:\a.dat" gives 9, then 8.
    DWORD needed = GetFullPathNameW(path.Text(), 0, nullptr, nullptr);
    if (needed == 0)
        ThrowLastError(path.Text());
    Str full = Str::Allocate(int32_t(needed - 1));
    DWORD written = GetFullPathNameW(path.Text(), needed, full.Buffer(), nullptr);
    // A result of needed or more means that the path grew between the calls, for instance through
    // a changed current directory, and the buffer was not filled.
    if (written == 0 || written >= needed)
        ThrowLastError(path.Text());
    return Str::FromText(full.Text(), int32_t(written));
}

// The parameters that give an elevated copy the same run: the data file's full path in quotes,
// then "/S" when silent.
Str BuildRelaunchParameters(const UninstallCommand& command)
{
    // The path is made full here because the elevated copy may start in a different current
    // directory, where a relative one would name another file.
    return StrFormat(command.silent ? L"\"[]\" /S" : L"\"[]\"",
                     FormatArg::Text(FullPathOf(command.dataFile)));
}

// The uninstaller speaks the language that its installer spoke, which the data file records; for a
// data file of an earlier version, which does not, it follows the user's: Polish for a Polish
// interface, English otherwise. What the file says chooses no more than the texts.
int32_t UninstallerLanguage(const Str& dataFile)
{
    if (!dataFile.IsEmpty()) {
        try {
            int32_t recorded = UninstallData::Read(dataFile).language;
            if (recorded != 0)
                return recorded;
        } catch (const MemoryError&) {
            throw;
        } catch (const Error&) {
        }
    }
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_POLISH ? kPolish : kEnglish;
}

int32_t RelaunchElevated(const UninstallCommand& command, UninstallAlerts* alerts)
{
    Str program = RunningProgram();
    Str parameters = BuildRelaunchParameters(command);
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | (alerts ? 0 : SEE_MASK_FLAG_NO_UI);
    info.lpVerb = L"runas";
    info.lpFile = program.Text();
    info.lpParameters = parameters.Text();
    info.nShow = SW_SHOWNORMAL;
    if (!StartElevated(info)) {
        DWORD code = GetLastError();
        if (alerts)
            alerts->ReportRelaunchFailure(code == ERROR_CANCELLED);
        return kExitNotRemoved;
    }
    HandleOwner process(info.hProcess);
    if (!process.IsValid())
        return kExitNotRemoved;
    WaitForSingleObject(process.Get(), INFINITE);
    DWORD code = kExitNotRemoved;
    if (!GetExitCodeProcess(process.Get(), &code))
        code = kExitNotRemoved;
    return int32_t(code);
}

// Pairs CoUninitialize with a successful CoInitialize only. Copying is ruled out because a second
// destructor would release COM once too often.
class ComScope {
public:
    ComScope() noexcept : initialized(SUCCEEDED(CoInitialize(nullptr))) {}
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
    ~ComScope()
    {
        if (initialized)
            CoUninitialize();
    }

private:
    bool initialized;
};

int32_t Uninstall(const UninstallCommand& command, UninstallAlerts* alerts)
{
    SilentAnswers silentAnswers;
    UninstallQuestions& questions = alerts ? static_cast<UninstallQuestions&>(*alerts) : silentAnswers;
    Str self = RunningProgram();
    Str dataFile = FullPathOf(command.dataFile);
    UninstallResult result = RunUninstall(dataFile, self, questions);
    // A killed installation moved this very file aside, and a running program's file cannot be put
    // back: the copy finishes the journal once this process has ended and then starts this
    // uninstaller again. Whoever waits for this process learns no more than from the copy that
    // removes the uninstaller, which nobody waits for either.
    if (result.outcome == UninstallOutcome::OwnFileHeld) {
        StartJournalCompletion(self, dataFile, command.silent);
        return kExitRemoved;
    }
    if (result.outcome != UninstallOutcome::Removed)
        return result.ExitCode();
    // An uninstaller started from elsewhere is not part of the installation and stays; only the
    // installation folder hands on the parents that the installation made.
    if (SamePath(FolderOf(self), result.data.path)) {
        try {
            StartSelfRemoval(self, result.data.createdParentFolders);
        } catch (const MemoryError&) {
            throw;
        } catch (const Error&) {
            result.remaining.Append(self);
        }
    }
    if (alerts)
        alerts->ReportResult(result.data.name, result.remaining, result.kept);
    return result.ExitCode();
}

// The journal's copy: once the original has ended, the journal is finished and the original started
// again; a journal that cannot be finished is shown unless the run is silent, and nothing else is done.
int32_t FinishJournalInCopy(const StrArray& arguments)
{
    Str self = RunningProgram();
    JournalCompletion completion;
    if (!AwaitOriginal(self, arguments, completion))
        return kExitNotRemoved;
    try {
        FinishJournal(completion.dataFile, self);
    } catch (const Error& error) {
        LeaveAfterJournal(self);
        if (!completion.silent) {
            UninstallAlerts alerts;
            alerts.ReportFailure(error);
        }
        return kExitNotRemoved;
    }
    return RestartOriginal(self, completion);
}

int32_t RunCommand(const StrArray& arguments, bool& silent)
{
    if (IsSelfRemovalCommand(arguments)) {
        RunSelfRemoval(RunningProgram(), arguments);
        return kExitRemoved;
    }
    if (IsJournalCompletionCommand(arguments))
        return FinishJournalInCopy(arguments);
    UninstallCommand command = ParseUninstallCommand(arguments);
    silent = command.silent;
    gUiLanguage = UninstallerLanguage(command.dataFile);
    UninstallAlerts shownAlerts;
    UninstallAlerts* alerts = silent ? nullptr : &shownAlerts;
    if (command.dataFile.IsEmpty()) {
        if (alerts)
            alerts->ReportNoDataFile();
        return kExitNotRemoved;
    }
    if (ElevatesAsNamed(RunningProgram()) && NeedsElevation())
        return RelaunchElevated(command, alerts);
    ComScope com;
    return Uninstall(command, alerts);
}

}  // namespace

bool ElevatesAsNamed(const Str& programPath)
{
    // A program started through its short name ("_UNSETU~1.EXE") is told its short path.
    Str path = programPath;
    // Returns 0 when the path cannot be looked up; the name is then judged as given.
    DWORD needed = GetLongPathNameW(programPath.Text(), nullptr, 0);
    if (needed > 0) {
        Str longPath = Str::Allocate(int32_t(needed - 1));
        DWORD written = GetLongPathNameW(programPath.Text(), longPath.Buffer(), needed);
        if (written > 0 && written < needed)
            path = Str::FromText(longPath.Text(), int32_t(written));
    }
    // FolderOf keeps the separator: what follows it is the file's name.
    return Str::FromText(path.Text() + FolderOf(path).Length()).EqualsIgnoreCase(L"_unsetup.exe");
}

// The first argument that does not start with "/" is the data file; later ones and unknown
// switches are ignored. "/S" may stand before or after it.
UninstallCommand ParseUninstallCommand(const StrArray& arguments)
{
    UninstallCommand command;
    for (int32_t i = 0; i < arguments.Count(); i++) {
        Str argument = arguments.At(i);
        if (argument.EqualsIgnoreCase(L"/S"))
            command.silent = true;
        else if (command.dataFile.IsEmpty() && argument.Text()[0] != L'/')
            command.dataFile = argument;
    }
    return command;
}

int32_t RunUninstallerProcess(HINSTANCE instance)
{
    gUiLanguage = UninstallerLanguage(Str());
    bool silent = true;
    try {
        AppContextOwner owner(instance);
        // The alerts need the context: a failure is shown while it stands.
        try {
            return RunCommand(AppContext::Arguments(), silent);
        } catch (const Error& error) {
            if (!silent) {
                UninstallAlerts failureAlerts;
                failureAlerts.ReportFailure(error);
            }
        }
    } catch (const Error&) {
    } catch (const Abort&) {
    }
    return kExitNotRemoved;
}
