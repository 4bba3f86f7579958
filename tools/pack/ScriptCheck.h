#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// What the packer knows of "install.script": the key=value reading of the installer, its pattern
// matching of copy items, and the checks that warn about a script that names entries the
// payload lacks.

class ScriptSettings {
public:
    // UTF-8 with an optional byte-order mark; lines end at any run of CR and LF; a line whose
    // first character is "#" is a comment; the key runs to the first "=", nothing is trimmed.
    static ScriptSettings Parse(std::string_view bytes);

    // The value of the last line with this key (compared ignoring case), or null.
    const std::u16string* Lookup(std::u16string_view key) const;
    // The first of the keys with a non-empty value, or an empty text.
    std::u16string FirstValue(std::initializer_list<std::u16string_view> keys) const;

private:
    std::vector<std::pair<std::u16string, std::u16string>> pairs;
};

// The installer's match of a copy item against an entry name: "*" never spans "\", "/" or ":",
// a pattern that is used up accepts the rest of the name, letters compare ignoring case.
bool MatchPattern(std::u16string_view name, std::u16string_view pattern);

// Warnings (one line each, naming the item or entry) for the payload that the names make up
// with this script: copy items that select nothing, a missing uninstaller, a missing licence.
std::vector<std::string> CheckScript(const ScriptSettings& script, const std::vector<std::u16string>& names);
