#pragma once
#include "core/Win32.h"
#include "core/Str.h"

class InstallJournal;

// The PATH of the registry's environment: the machine's for installations for all users, the
// user's own for per-user ones. Entries are parted by ";"; an entry is compared with a folder as a
// path: environment strings expanded, ignoring case and a final separator.

// The key whose "Path" value holds the PATH of hive (HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER).
const wchar_t* EnvironmentKeyPath(HKEY hive);

// The folder below the installation folder that the script's add-to-path value names: empty for
// the installation folder itself ("yes" or "tak"), null for none (no value, "no" or "nie"); any
// other value as it stands, without a final separator.
Str PathFolderSetting(const Str& value);
// The PATH of hive as the registry holds it; exists tells whether there is a value.
Str ReadPath(HKEY hive, bool& exists);

// Whether an entry of list names folder.
bool PathListHolds(const Str& list, const Str& folder);
// list with entry appended after a ";", or entry alone when list is empty. A list that ends with a
// ";" keeps it, and the empty entry it makes: taking the entry away again gives the list back.
Str WithPathEntry(const Str& list, const Str& entry);
// list without the last entry that is entry's text (ignoring case), with the ";" before it, or the
// one after it when it is the first; false, and list unchanged, when no entry is.
bool RemovePathEntry(Str& list, const Str& entry);

// Appends folder to the PATH of hive unless an entry names it already, through the journal, and
// tells running programs; false when it was there. The type of the value is kept; a missing value
// is made REG_EXPAND_SZ. The registry's errors; WinError ERROR_INVALID_DATA for a value that is no
// text.
bool AddToPath(InstallJournal& journal, HKEY hive, const Str& folder);
// Takes entry out of the PATH of hive again, the rest as it is; a value that made holds nothing
// else afterwards is deleted. False when the value could not be read or written.
bool RemoveFromPath(HKEY hive, const Str& entry, bool made) noexcept;
// Tells the running programs, the shell above all, that the environment changed.
void BroadcastEnvironmentChange() noexcept;
