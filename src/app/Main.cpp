#include "core/Win32.h"
#include <stdlib.h>

// The library's verbose terminate handler pulls in the demangler, tens of kilobytes that an
// installer never needs: an exception that escapes everything ends the process quietly.
namespace __gnu_cxx {
void __verbose_terminate_handler()
{
    abort();
}
}

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    return 1;
}
