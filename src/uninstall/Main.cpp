#include "core/Win32.h"
#include <stdlib.h>
#include "core/SystemLibrary.h"
#include "uninstall/UninstallMain.h"

// The library's verbose terminate handler pulls in the demangler, tens of kilobytes that an
// uninstaller never needs: an exception that escapes everything ends the process quietly.
namespace __gnu_cxx {
void __verbose_terminate_handler()
{
    abort();
}
}  // namespace __gnu_cxx

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    // The uninstaller's copy runs from the temporary folder, where anybody may have left a DLL
    // named like a system one.
    KeepDllSearchInSystemFolder();
    return RunUninstallerProcess(instance);
}
