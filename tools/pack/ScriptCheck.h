#pragma once
#include <string>
#include <string_view>
#include <vector>
#include "payload/format/ScriptKeys.h"

// What the packer knows of "install.script": the key=value reading of the installer, its pattern
// matching of copy items, and the checks that warn, with the line, about a script that the
// installer would read otherwise than its author meant.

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

struct ScriptWarning {
    int line;  // 0: the script as a whole
    std::string text;

    bool operator==(const ScriptWarning& other) const { return line == other.line && text == other.text; }
};

// The warnings about the script's bytes: not UTF-8 (UTF-16 named as such), a byte-order mark
// anywhere but at the start.
std::vector<ScriptWarning> CheckScriptEncoding(std::string_view bytes);

// The warnings about what the script says, for the payload that the names make up: required keys
// missing, unknown keys (with the nearest known one), blanks around "=", keys given twice, yes/no
// values that mean something else than they seem to, a program name that is no single file name,
// files that the script names and the payload lacks or the copy list leaves out, copy items that
// select nothing, a missing uninstaller. In line order, the script-wide ones first.
std::vector<ScriptWarning> CheckScript(const ScriptSettings& script,
                                       const std::vector<std::u16string>& names);

// Whether the text can name a program: one valid file name, as the entry names' rule has it for one
// component; the reason otherwise.
bool IsProgramName(std::u16string_view name, std::string& why);
