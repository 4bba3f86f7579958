#pragma once
#include "core/Win32.h"
#include <stdint.h>
#include "core/Str.h"

// The system's lists of installed programs. 64-bit Windows keeps the machine's list in two registry
// views, and a 32-bit program such as the installer sees the 32-bit one unless it asks for the
// other; the current user's list is one in both views. On 32-bit Windows both machine lists name
// the one list there is.
enum class ProgramList : uint8_t {
    CurrentUser,
    Machine32,
    Machine64,
};

inline constexpr ProgramList kProgramLists[] = {ProgramList::Machine32, ProgramList::Machine64,
                                                ProgramList::CurrentUser};

// False for the machine's 64-bit list on 32-bit Windows: the one list that Machine32 names already.
bool ListExists(ProgramList list);
HKEY HiveOf(ProgramList list);
// The flag that opens a key of the list in the list's view: 0 or KEY_WOW64_64KEY.
REGSAM ViewOf(ProgramList list);
// The list that holds the entry of an installation: the current user's, or the machine's in the
// view of the program's kind.
inline ProgramList EntryList(bool perUser, bool program64Bit)
{
    if (perUser)
        return ProgramList::CurrentUser;
    return program64Bit ? ProgramList::Machine64 : ProgramList::Machine32;
}
// The machine's other view, where the program's build of the other kind registers: true and that
// list for a machine list on 64-bit Windows, false for the current user's or on 32-bit Windows.
bool OtherMachineList(ProgramList list, ProgramList& other);

// "Software\Microsoft\Windows\CurrentVersion\Uninstall\" followed directly by the program's name:
// the key of the system's list of installed programs, for the test below and for the
// registration.
Str UninstallKeyPath(const Str& name);
// True unless opening the key fails because it (or a key on its path) is not there: a key that
// exists but may not be opened counts as existing.
bool KeyExists(ProgramList list, const Str& path);
// The same below root, in the registry's view given (0 for this program's own).
bool KeyExists(HKEY root, const Str& path, REGSAM view = 0);
// Whether the program is registered for all users in the list of the machine given.
bool PerMachineInstallationExists(const Str& name, ProgramList list);
