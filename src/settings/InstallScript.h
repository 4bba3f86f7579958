#pragma once
#include <stdint.h>
#include "core/Array.h"
#include "core/Str.h"
#include "payload/format/ScriptKeys.h"

// The settings of "install.script": one process-wide array of key, value pairs (key 0, value 0,
// key 1, ...) kept sorted by key, ignoring case, so that a lookup is a binary search. Filled once
// at start-up and released at the end of the main flow.
class InstallScript {
public:
    // Adds the key=value lines of text; a key that is already there takes the new value.
    static void Parse(const Str& text);
    // The value's characters, or null when the key is absent; valid while the settings live.
    // Callers treat null and an empty value alike.
    static const wchar_t* Lookup(const wchar_t* key);
    static void Release() noexcept;

    static StrArray pairs;

private:
    // The pair that holds key, or false and the pair before which it belongs.
    static bool Search(const wchar_t* key, int32_t length, int32_t& pair);
    static void Store(const wchar_t* key, int32_t keyLength, const wchar_t* value, int32_t valueLength);
};

// The value of the key's first spelling that has one, else of its other; when neither has, the null
// text, which reads as empty. Every setting is read through the table of keys, so that the packer
// knows each one.
Str ScriptSetting(ArchiveFormat::ScriptKeySpellings key);
template <ArchiveFormat::ScriptKeyId id>
Str ScriptSetting()
{
    return ScriptSetting(ArchiveFormat::kSpellingsOf<id>);
}

// Fills gInstall (and the interface language) from the parsed settings and gInstall.isAdmin.
void FillInstallContext();
// The start-up step: locates the payload, parses its "install.script" and fills gInstall. Runs
// once, after isAdmin is known.
void LoadSettings();

// Why a program name cannot be the one file name that it becomes: the name of the data file, of
// the shortcuts and of the uninstall key, and the last part of the default folder.
enum class ProgramNameFault {
    None,
    Separator,           // a backslash or a slash: the name would reach into other folders
    DotName,             // "." or "..": the folder itself or its parent
    DeviceName,          // CON, NUL, COM1 and the like, with any extension
    Colon,               // a drive or an alternate stream that no uninstaller finds again
    BadCharacter,        // a control character or * ? " < > |
    TrailingDotOrBlank,  // Windows strips it, so the name is not the one written
};

// The rule of the payload's entry names, applied to a single component. An empty name is no fault
// here: the main window asks for a missing one first.
ProgramNameFault CheckProgramName(const Str& name);

struct ProgramNameCheck {
    ProgramNameFault fault = ProgramNameFault::None;
    Str name;  // the offending name
};

// The shown name (programName) and the script's main name, which names the default folder.
ProgramNameCheck CheckProgramNames();
