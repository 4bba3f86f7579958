#include "core/Win32.h"
#include <stdlib.h>
#include "app/AppTexts.h"
#include "app/MainFlow.h"
#include "core/AppContext.h"
#include "core/Error.h"
#include "core/SystemLibrary.h"
#include "gui/ErrorReport.h"

// The library's verbose terminate handler pulls in the demangler, tens of kilobytes that an
// installer never needs: an exception that escapes everything ends the process quietly.
namespace __gnu_cxx {
void __verbose_terminate_handler()
{
    abort();
}
}  // namespace __gnu_cxx

namespace {

int RunProcess(HINSTANCE instance)
{
    int exitCode = kExitStartFailed;
    try {
        AppContextOwner owner(instance);
        RunMainFlow();
        exitCode = owner.Get().exitCode;
    } catch (const Error& error) {
        ShowError(kEntryFailed.Text(), nullptr, error);
    } catch (...) {
        // Nothing else may end the process through the terminate handler: it ends as failed to start.
    }
    return exitCode;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    // An installer is usually started from a downloads folder, where anybody may have left a DLL
    // named like a system one.
    KeepDllSearchInSystemFolder();
    return RunProcess(instance);
}
