#pragma once
#include <string>
#include <string_view>

// Every key of "install.script" that the installer, its uninstallers or the packer read: the one
// table behind the packer's checks, its --help-keys and docs/script-keys.md.

enum class KeyKind {
    Text,          // any text
    ProgramName,   // a single file name: it names the folder, the data file and the shortcuts
    ProgramFile,   // an entry that the copy list installs
    PayloadFile,   // an entry of the payload
    YesNo,         // "tak" or "yes" in any case means yes, anything else no
    PreferShared,  // "no" in any case turns it off, anything else leaves it on
    DetectLang,    // any value at all turns detection on
    List,          // names separated by "|"
    CopyList,      // copy items separated by "|"
    Icon,          // read by the packer: an .ico file of the source folder
};

struct ScriptKey {
    const char16_t* key;
    const char16_t* alternative;  // the other spelling, read when the first has no value; or null
    KeyKind kind;
    const char* defaultValue;
    const char* example;
    const char* meaning;
};

extern const ScriptKey kScriptKeys[];
extern const size_t kScriptKeyCount;

// The row that names the key in either spelling (ignoring case), or null.
const ScriptKey* FindScriptKey(std::u16string_view key);

// The table as --help-keys prints it.
std::string DescribeScriptKeys();
