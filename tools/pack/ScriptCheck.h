#pragma once
#include <string>
#include <string_view>
#include <vector>
#include "payload/format/ScriptKeys.h"

// What the packer knows of "install.script": the key=value reading of the installer, its pattern
// matching of copy items, and the checks that find, with the line, what the installer would refuse
// or read otherwise than its author meant.

struct ScriptLine {
    std::u16string key;
    std::u16string value;
    int number;  // counted from 1, as editors count
};

class ScriptSettings {
public:
    // UTF-8 with an optional byte-order mark; lines end at any run of CR and LF; a line whose
    // first character is "#" is a comment; the key runs to the first "=", nothing is trimmed.
    static ScriptSettings Parse(std::string_view bytes);

    // The value of the last line with this key (compared ignoring case), or null.
    const std::u16string* Lookup(std::u16string_view key) const;
    // The line that the installer takes for the key: the last line of its first spelling when that
    // has a value, else of its other spelling when that has one; or null.
    const ScriptLine* Line(ArchiveFormat::ScriptKeyId key) const;
    // The value of that line, or an empty text.
    std::u16string Value(ArchiveFormat::ScriptKeyId key) const;

    const std::vector<ScriptLine>& Lines() const { return lines; }

private:
    std::vector<ScriptLine> lines;
};

// The installer's match of a copy item against an entry name: "*" never spans "\", "/" or ":",
// a pattern that is used up accepts the rest of the name, letters compare ignoring case.
bool MatchPattern(std::u16string_view name, std::u16string_view pattern);

// What the packer finds in a script. An error is a script that the installer would refuse, that
// would make it fail or do other than the script says, or show letters that are not there: the
// packer refuses it. A warning is style or harmless, and fails the run only under --strict.
struct ScriptFinding {
    enum Severity { Error, Warning };
    Severity severity;
    int line;  // 0: the script as a whole
    std::string text;
};

// What the script's bytes are: not UTF-8 (UTF-16 named as such, in one finding), a byte-order
// mark anywhere but at the start. All of them errors.
std::vector<ScriptFinding> CheckScriptEncoding(std::string_view bytes);

// Whether the bytes are UTF-16, of which the installer reads no key at all.
bool IsUtf16Script(std::string_view bytes);

// What the script says, for the payload that the names make up. Errors: a required key missing,
// unknown keys (with the nearest known one), blanks around "=" of a known key, a key given again
// with another value, yes/no values that mean something else than they seem to, a program name
// that is no single file name, files that the script names and the payload lacks or the copy list
// leaves out, copy items that select nothing, a PATH folder that holds no installed file, file types
// that are no extension or that Windows protects, a missing uninstaller. Warnings: blanks at the ends
// of a value, a key given again with the same value. In line order, the script-wide ones first.
std::vector<ScriptFinding> CheckScript(const ScriptSettings& script,
                                       const std::vector<std::u16string>& names);

// Whether the text can name a program: one valid file name, as the installer's rule
// (settings/InstallScript's CheckProgramName, on the entry names' rule) has it; the reason
// otherwise.
bool IsProgramName(std::u16string_view name, std::string& why);
