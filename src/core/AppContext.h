#pragma once
#include "core/Win32.h"
#include "core/Array.h"
#include "core/Str.h"

// The per-thread application context: the exit code, the module instance and the command-line
// arguments, reachable from anywhere through a thread-local slot.
struct AppContext {
    int32_t exitCode;
    HINSTANCE instance;
    StrArray arguments;  // without the program name

    // Fills a zeroed context from the instance and GetCommandLineW and makes it current.
    static void Build(AppContext& context, HINSTANCE instance);
    static void Teardown(AppContext& context);
    // The current context; InternalError when there is none.
    static AppContext& Current();
    static StrArray Arguments();
    static HINSTANCE Instance();
};

// The context of a process's main thread: allocated and built from the instance when the owner is
// made, torn down and freed with it.
class AppContextOwner {
public:
    explicit AppContextOwner(HINSTANCE instance);
    AppContextOwner(const AppContextOwner&) = delete;
    AppContextOwner& operator=(const AppContextOwner&) = delete;
    ~AppContextOwner();
    AppContext& Get() noexcept { return *context; }

private:
    AppContext* context;
};

// The full path of the running executable; InternalError without an AppContext.
Str ModuleFileName();

// The arguments of a command line without the program name; empty when the line cannot be split.
StrArray SplitCommandLine(const wchar_t* commandLine);

// The exit codes of the process, for the people and the programs that run the installer.
constexpr int32_t kExitInstalled = 0;  // also an update whose files were copied
// Left without an installation: cancelled by the user, or nothing was done.
constexpr int32_t kExitOther = 1;
constexpr int32_t kExitBadCommandLine = 2;
// The installer itself is damaged (its payload or script cannot be read), or it could not start.
constexpr int32_t kExitStartFailed = 3;
// The installation failed; what it had written was taken back.
constexpr int32_t kExitFailed = 4;
// Another copy is installing the same program.
constexpr int32_t kExitAlreadyRunning = 5;
// Administrator rights were needed and the elevation was refused or gave none.
constexpr int32_t kExitNoElevation = 6;
// A newer version of the program is installed, and the older one was not to replace it.
constexpr int32_t kExitNewerInstalled = 7;
// The folder of an update holds no installation of the program.
constexpr int32_t kExitNothingToUpdate = 8;
// The installation folder may not be one: a root, a folder of the system or of the user's own, a
// device path, a link (DestinationRule.h), or another program's folder.
constexpr int32_t kExitRefusedFolder = 9;
// The installation needs more space than its disk has free, and it was not to go on regardless.
constexpr int32_t kExitNoSpace = 10;
// A 64-bit program's installer on 32-bit Windows, where the program cannot run: nothing was done.
constexpr int32_t kExitNeeds64BitWindows = 12;
