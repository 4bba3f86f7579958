#pragma once
#include "core/Win32.h"
#include "core/Array.h"
#include "core/Str.h"

class InstallJournal;

// The file types that the program opens: a ProgID of the program under Software\Classes of the
// installation's hive (HKEY_LOCAL_MACHINE for all users, HKEY_CURRENT_USER for one user), with the
// program's icon and its open command, named by each extension in its OpenWithProgids and, where
// the extension has no default of its own, as its default.

// The ProgID of programName: its letters and digits, then ".File".
Str FileTypeProgId(const Str& programName);
// The extensions of a "|"-separated list, each once, in their order; empty items dropped.
StrArray SplitExtensions(const Str& list);
// Whether the extension may be registered: well formed, and none that Windows protects.
bool IsRegistrableExtension(const Str& extension);
// The keys that the registration of the extensions makes in hive, as they do not exist yet: an
// extension's own key (".abc"), or, where that exists, its list of programs (".abc\OpenWithProgids").
StrArray MissingTypeKeys(HKEY hive, const StrArray& extensions);
// The extension that a key of MissingTypeKeys belongs to.
Str ExtensionOfTypeKey(const Str& typeKey);

// Registers the ProgID with description, the icon and the open command of exePath, and the
// extensions, every step through the journal, then tells the shell. The registry's errors.
void RegisterFileTypes(InstallJournal& journal, HKEY hive, const Str& progId, const Str& description,
                       const Str& exePath, const StrArray& extensions);
// Undoes the registration of an installation in folder: the ProgID, when its open command starts a
// program of that folder or it is gone, and then the extensions' references to it; of madeKeys,
// the keys of MissingTypeKeys that the installation made, those that are empty afterwards go too.
// Whatever else the keys hold stays. False when something of it could not be removed.
bool UnregisterFileTypes(HKEY hive, const Str& progId, const Str& folder, const StrArray& extensions,
                         const StrArray& madeKeys) noexcept;
// Deletes the key when it holds neither keys nor values; true when it is gone.
bool DeleteKeyIfEmpty(HKEY hive, const Str& keyPath) noexcept;
