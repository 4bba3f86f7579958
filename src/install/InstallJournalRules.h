#pragma once
#include <stdint.h>
#include "core/Array.h"
#include "core/Str.h"

// The journal's text and what it may ask of whoever finishes it. Whoever finds a journal may run
// with more rights than its writer, so a journal is taken as input: every record must be one that
// a run of this program in this folder could have written, or none of it is carried out. Nothing
// here touches the system.

// The ending of the name that a file moved aside gets.
inline constexpr wchar_t kAsideEnding[] = L"$old";

// The keys of the program's ProgID that a registration of its file types makes, below the ProgID's
// own key, parents first.
inline constexpr const wchar_t* kProgIdKeys[] = {L"", L"\\DefaultIcon", L"\\shell", L"\\shell\\open",
                                                 L"\\shell\\open\\command"};
// Below an extension's key, the list of the programs that Open with offers.
inline constexpr wchar_t kOpenWithKey[] = L"\\OpenWithProgids";
// Where the classes of a hive lie.
inline constexpr wchar_t kClassesKey[] = L"Software\\Classes\\";

// What a run of the program in its folder can have done.
struct JournalRules {
    Str folder;          // the installation folder
    StrArray shortcuts;  // the shortcut files of the program's name in the folders of its kind
    // The lists of installed programs that its key records may name: "HKCU" for an installation
    // for the current user; "HKLM" and "HKLM64", the machine's two registry views, for all users.
    StrArray lists;
    Str keyPath;  // the program's uninstall key
    // The hive of its records of file types and PATH, which both views share: "HKCU" or "HKLM".
    Str hive;
    Str progId;  // the ProgID of the program's file types
};

// The whole lines of a journal's bytes, as UTF-8; a last line without its line end was torn by a
// crash and its step never began, so it is left out.
StrArray JournalRecords(const uint8_t* bytes, int32_t count);
// A record's fields, parted by tabs; the first is its kind.
StrArray RecordFields(const Str& record);
// The index of the first record that the rules refuse; -1 when they allow every one.
int32_t FirstRefusedRecord(const StrArray& records, const JournalRules& rules);
// The name that a file at path is moved aside to: path, a dot, 16 hexadecimal digits, the ending.
bool IsAsideName(const Str& aside, const Str& path);
