/*
 * Holds the table of the script's keys and the two functions that read it: a lookup by name and
 * the text that describes the keys. The checks in ScriptCheck use the same rows to recognise keys,
 * to suggest the nearest spelling and to choose how a value is tested, so help and warnings rest
 * on one source. A change to a row therefore shows in both.
 */
#include "pack/ScriptKeys.h"
#include "pack/Text.h"

// Each row gives the main key, its alternative spelling or nullptr, the kind of value, then the
// default, an example and the meaning as help text. A key without a row here is reported as
// unknown. The order of the two spellings is the order in which their values are tried, and the
// order of the rows is that of the help; it also settles which of two equally near keys is
// suggested.
const ScriptKey kScriptKeys[] = {
    {u"nazwa", u"name", KeyKind::ProgramName, "none, required", "name=MyApp",
     "the program's name: the installation folder below Program Files, the shortcuts, the uninstall "
     "entry and the uninstaller's data file are named after it"},
    {u"name-pl", nullptr, KeyKind::ProgramName, "the name", "name-pl=MojaAplikacja",
     "the name shown and used for the shortcuts when the installer speaks Polish (the folder keeps "
     "the name above)"},
    {u"plik-exe", u"exe-file", KeyKind::ProgramFile, "none, required", "exe-file=MyApp.exe",
     "the program file, relative to the installation folder: the shortcuts and the uninstall entry's "
     "icon point at it; it must be among the files that the copy list installs"},
    {u"tytul", u"title", KeyKind::Text, "\"<name> Setup\", Polish \"Instalator programu <name>\"",
     "title=MyApp 2.0 Setup", "the installer window's title and the header it paints"},
    {u"title-pl", nullptr, KeyKind::Text, "the title", "title-pl=Instalator MyApp 2.0",
     "the title when the installer speaks Polish"},
    {u"copyright", nullptr, KeyKind::Text, "empty", "copyright=(c) 2024 Example Ltd",
     "the line under the title"},
    {u"copyright-pl", nullptr, KeyKind::Text, "the copyright", "copyright-pl=(c) 2024 Przyklad sp. z o.o.",
     "the line under the title when the installer speaks Polish"},
    {u"licencja", u"licence", KeyKind::PayloadFile, "none: the Licence button has nothing to show",
     "licence=licence.txt", "a UTF-8 text of the payload, which the Licence button shows"},
    {u"licence-pl", nullptr, KeyKind::PayloadFile, "the licence", "licence-pl=licencja.txt",
     "the licence shown when the installer speaks Polish"},
    {u"detect-lang", nullptr, KeyKind::DetectLang, "none: the installer speaks Polish", "detect-lang=yes",
     "any value, even \"no\", makes the installer speak the user's language (Polish or English); "
     "leave the key out to keep Polish"},
    {u"skrot-w-start-menu", u"start-menu-shortcut", KeyKind::YesNo, "no", "start-menu-shortcut=yes",
     "\"yes\" or \"tak\" (any case) ticks the Start Menu shortcut box; any other value leaves it clear"},
    {u"skrot-na-pulpicie", u"desktop-shortcut", KeyKind::YesNo, "no", "desktop-shortcut=yes",
     "\"yes\" or \"tak\" (any case) ticks the desktop shortcut box; any other value leaves it clear"},
    {u"skrot-w-menu-wy\u015Blij-do", u"send-to-shortcut", KeyKind::YesNo, "no", "send-to-shortcut=yes",
     "\"yes\" or \"tak\" (any case) asks for a shortcut in the Send To menu"},
    {u"prefer-shared", nullptr, KeyKind::PreferShared, "yes", "prefer-shared=no",
     "\"no\" (any case) lets a user without administrator rights install for himself without being "
     "asked to elevate; any other value keeps the installation for all users preferred"},
    {u"publisher", nullptr, KeyKind::Text, "empty", "publisher=Example Ltd",
     "the publisher in the list of installed programs and in the installer's file properties"},
    {u"version", nullptr, KeyKind::Text, "empty", "version=2.0.1",
     "the version in the list of installed programs and in the installer's file properties"},
    {u"kopiuj", u"copy-files", KeyKind::CopyList, "none: nothing is copied", "copy-files=MyApp.exe|data\\*",
     "the entries to install, separated by \"|\": a name, or a pattern whose \"*\" stands for any "
     "characters (from the first one on, across folders too)"},
    {u"kasuj", u"delete-files", KeyKind::List, "none", "delete-files=MyApp.log|cache\\index.db",
     "files of the installation folder that the uninstaller deletes as well"},
    {u"kasuj-pytajac", u"ask-delete-files", KeyKind::List, "none", "ask-delete-files=settings.ini",
     "files that the uninstaller deletes after asking"},
    {u"katalogi", u"delete-directories", KeyKind::List, "none", "delete-directories=cache|logs",
     "folders of the installation folder that the uninstaller deletes"},
    {u"icon", nullptr, KeyKind::Icon, "the Tarnwell icon", "icon=setup.ico",
     "read by tarnwell-pack: an .ico file of the source folder that becomes the installer's icon, "
     "every size of it (the option --icon does the same)"},
};

// Follows from the table itself, so a new row needs no count to be changed. ScriptCheck walks the
// rows by index up to this number.
const size_t kScriptKeyCount = sizeof kScriptKeys / sizeof kScriptKeys[0];

// Compares ignoring case but trims nothing, so "NAME" finds the row of "nazwa" while "name " gives
// null; CheckKeyOf relies on that to notice blanks around a key. The pointer refers to the static
// table and must not be freed.
const ScriptKey* FindScriptKey(std::u16string_view key)
{
    for (const ScriptKey& row : kScriptKeys) {
        // Many rows have no alternative, so it has to be tested for nullptr before it is compared.
        if (EqualsIgnoreCase(row.key, key) || (row.alternative && EqualsIgnoreCase(row.alternative, key)))
            return &row;
    }
    return nullptr;
}

// Builds a block for each row in table order: the spellings, the default, the example, then the
// meaning. Only the meaning is wrapped; the default and the example go out whole, however long
// they are.
std::string DescribeScriptKeys()
{
    std::string text =
        "The keys of install.script, one key=value a line (UTF-8, a line starting with \"#\" is a\n"
        "comment, nothing around \"=\" is trimmed). Where a key has two spellings, the first is read\n"
        "first and the second only when the first has no value.\n";
    for (const ScriptKey& row : kScriptKeys) {
        text += "\n" + Utf16ToUtf8(row.key);
        if (row.alternative)
            text += ", " + Utf16ToUtf8(row.alternative);
        // The conversion to std::string comes early in the sum because two plain character
        // pointers cannot be joined with "+".
        text +=
            "\n    default: " + std::string(row.defaultValue) + "\n    example: " + row.example + "\n    ";
        std::string meaning = row.meaning;
        // Wrapped at 96 columns, as the rest of the help is.
        size_t column = 4;
        for (size_t start = 0; start < meaning.size();) {
            // Words are cut at single blanks. The last one has no blank after it and runs to the
            // end of the text; start then moves past the end and the loop stops.
            size_t end = meaning.find(' ', start);
            if (end == meaning.npos)
                end = meaning.size();
            std::string word = meaning.substr(start, end - start);
            // When the word does not fit, the line break takes the place of the blank before it,
            // so wrapped lines end without a trailing blank.
            if (column + word.size() > 96) {
                text += "\n    ";
                column = 4;
            } else if (column > 4) {
                text += " ";
                ++column;
            }
            text += word;
            // Has to grow with everything that is appended, or the next word would be measured
            // against the wrong position.
            column += word.size();
            start = end + 1;
        }
        text += "\n";
    }
    return text;
}
