#pragma once
#include <stddef.h>
#include <stdint.h>

// Every key of "install.script" that the installer or the packer reads, in one table: the
// installer looks its settings up by the ids below, the packer checks scripts against the rows
// and prints them as --help-keys, and docs/script-keys.md is checked against them. Plain portable
// C++, compiled into the installer, the packer and the fuzzers alike.
//
// The installer takes only the spellings of the keys it reads; the texts of each row are the
// packer's, and since the table is constant and the installer's lookups name their rows at compile
// time, the shipped programs carry none of them.
namespace ArchiveFormat {

enum class ScriptKeyId : uint8_t {
    Name,
    NamePl,
    ExeFile,
    Title,
    TitlePl,
    Copyright,
    CopyrightPl,
    Licence,
    LicencePl,
    DetectLang,
    StartMenuShortcut,
    DesktopShortcut,
    SendToShortcut,
    PreferShared,
    Publisher,
    Version,
    AboutUrl,
    HelpUrl,
    CopyFiles,
    DeleteFiles,
    AskDeleteFiles,
    DeleteDirectories,
    Icon,
    Program64Bit,
    AddToPath,
    FileTypes,
    FileTypeDescription,
    RunAfterInstall,
};

enum class ScriptKeyKind : uint8_t {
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
    PathFolder,    // "yes" or "tak" for the installation folder, else a folder that the copy list installs
    Extensions,    // file extensions separated by "|", none of them one that Windows protects
};

struct ScriptKey {
    ScriptKeyId id;
    const char16_t* key;          // read first
    const char16_t* alternative;  // the other spelling, read when the first has no value; or null
    ScriptKeyKind kind;
    const char* defaultValue;
    const char* example;
    const char* meaning;
};

// One row to a key: its id, spellings and kind, then its default and example, then its meaning, a
// sentence to a line.
// clang-format off
inline constexpr ScriptKey kScriptKeys[] = {
    {ScriptKeyId::Name, u"nazwa", u"name", ScriptKeyKind::ProgramName,
     "none, required", "name=MyApp",
     "the program's name: the installation folder below Program Files, the shortcuts, the uninstall entry and the uninstaller's data file are named after it"},
    {ScriptKeyId::NamePl, u"name-pl", nullptr, ScriptKeyKind::ProgramName,
     "the name", "name-pl=MojaAplikacja",
     "the name shown and used for the shortcuts when the installer speaks Polish (the folder keeps the name above)"},
    {ScriptKeyId::ExeFile, u"plik-exe", u"exe-file", ScriptKeyKind::ProgramFile,
     "none, required", "exe-file=MyApp.exe",
     "the program file, relative to the installation folder: the shortcuts and the uninstall entry's icon point at it; it must be among the files that the copy list installs"},
    {ScriptKeyId::Title, u"tytul", u"title", ScriptKeyKind::Text,
     "\"<name> Setup\", Polish \"Instalator programu <name>\"", "title=MyApp 2.0 Setup",
     "the installer window's title and the header it paints"},
    {ScriptKeyId::TitlePl, u"title-pl", nullptr, ScriptKeyKind::Text,
     "the title", "title-pl=Instalator MyApp 2.0",
     "the title when the installer speaks Polish"},
    {ScriptKeyId::Copyright, u"copyright", nullptr, ScriptKeyKind::Text,
     "empty", "copyright=(c) 2024 Example Ltd",
     "the line under the title"},
    {ScriptKeyId::CopyrightPl, u"copyright-pl", nullptr, ScriptKeyKind::Text,
     "the copyright", "copyright-pl=(c) 2024 Przyklad sp. z o.o.",
     "the line under the title when the installer speaks Polish"},
    {ScriptKeyId::Licence, u"licencja", u"licence", ScriptKeyKind::PayloadFile,
     "none: the Licence button has nothing to show", "licence=licence.txt",
     "a UTF-8 text of the payload, which the Licence button shows"},
    {ScriptKeyId::LicencePl, u"licence-pl", nullptr, ScriptKeyKind::PayloadFile,
     "the licence", "licence-pl=licencja.txt",
     "the licence shown when the installer speaks Polish"},
    {ScriptKeyId::DetectLang, u"detect-lang", nullptr, ScriptKeyKind::DetectLang,
     "none: the installer speaks Polish", "detect-lang=yes",
     "any value, even \"no\", makes the installer speak the user's language (Polish or English); leave the key out to keep Polish"},
    {ScriptKeyId::StartMenuShortcut, u"skrot-w-start-menu", u"start-menu-shortcut", ScriptKeyKind::YesNo,
     "no", "start-menu-shortcut=yes",
     "\"yes\" or \"tak\" (any case) ticks the Start Menu shortcut box; any other value leaves it clear"},
    {ScriptKeyId::DesktopShortcut, u"skrot-na-pulpicie", u"desktop-shortcut", ScriptKeyKind::YesNo,
     "no", "desktop-shortcut=yes",
     "\"yes\" or \"tak\" (any case) ticks the desktop shortcut box; any other value leaves it clear"},
    {ScriptKeyId::SendToShortcut, u"skrot-w-menu-wy\u015Blij-do", u"send-to-shortcut", ScriptKeyKind::YesNo,
     "no", "send-to-shortcut=yes",
     "\"yes\" or \"tak\" (any case) asks for a shortcut in the Send To menu"},
    {ScriptKeyId::PreferShared, u"prefer-shared", nullptr, ScriptKeyKind::PreferShared,
     "yes", "prefer-shared=no",
     "\"no\" (any case) lets a user without administrator rights install for himself without being asked to elevate; any other value keeps the installation for all users preferred"},
    {ScriptKeyId::Publisher, u"publisher", nullptr, ScriptKeyKind::Text,
     "empty", "publisher=Example Ltd",
     "the publisher in the list of installed programs and in the installer's file properties"},
    {ScriptKeyId::Version, u"version", nullptr, ScriptKeyKind::Text,
     "empty", "version=2.0.1",
     "the version in the list of installed programs and in the installer's file properties; a newer one over an installed program is an upgrade, an older one a downgrade"},
    {ScriptKeyId::AboutUrl, u"strona-programu", u"about-url", ScriptKeyKind::Text,
     "none", "about-url=https://example.org/myapp",
     "the program's web page, shown as its link in the list of installed programs (URLInfoAbout)"},
    {ScriptKeyId::HelpUrl, u"strona-pomocy", u"help-url", ScriptKeyKind::Text,
     "none", "help-url=https://example.org/myapp/help",
     "the page of help, shown as the help link in the list of installed programs (HelpLink)"},
    {ScriptKeyId::CopyFiles, u"kopiuj", u"copy-files", ScriptKeyKind::CopyList,
     "none: nothing is copied", "copy-files=MyApp.exe|data\\*",
     "the entries to install, separated by \"|\": a name, or a pattern whose \"*\" stands for any characters (from the first one on, across folders too)"},
    {ScriptKeyId::DeleteFiles, u"kasuj", u"delete-files", ScriptKeyKind::List,
     "none", "delete-files=MyApp.log|cache\\index.db",
     "files of the installation folder that the uninstaller deletes as well"},
    {ScriptKeyId::AskDeleteFiles, u"kasuj-pytajac", u"ask-delete-files", ScriptKeyKind::List,
     "none", "ask-delete-files=settings.ini",
     "files that the uninstaller deletes after asking"},
    {ScriptKeyId::DeleteDirectories, u"katalogi", u"delete-directories", ScriptKeyKind::List,
     "none", "delete-directories=cache|logs",
     "folders of the installation folder that the uninstaller deletes"},
    {ScriptKeyId::Icon, u"icon", nullptr, ScriptKeyKind::Icon,
     "the Tarnwell icon", "icon=setup.ico",
     "read by tarnwell-pack: an .ico file of the source folder that becomes the installer's icon, every size of it (the option --icon does the same)"},
    {ScriptKeyId::Program64Bit, u"64-bitowy", u"64-bit", ScriptKeyKind::YesNo,
     "no", "64-bit=yes",
     "\"yes\" or \"tak\" (any case) marks a 64-bit program: for all users it goes into the native Program Files, not \"Program Files (x86)\", and its uninstall entry into the registry's 64-bit view; on 32-bit Windows the installer says that the program needs 64-bit Windows and ends with exit code 12"},
    {ScriptKeyId::AddToPath, u"dopisz-do-path", u"add-to-path", ScriptKeyKind::PathFolder,
     "none: PATH stays as it is", "add-to-path=bin",
     "\"yes\" or \"tak\" (any case) appends the installation folder to PATH, a folder name below it (one that the copy list installs files into) appends that folder: the machine's PATH for all users, the user's own for a per-user installation; \"no\" or \"nie\" leave PATH alone. "
     "The uninstaller removes that entry again, and nothing else"},
    {ScriptKeyId::FileTypes, u"typy-plikow", u"file-types", ScriptKeyKind::Extensions,
     "none", "file-types=.abc|.abd",
     "extensions, separated by \"|\", whose files the program file opens: a dot and up to 31 letters, digits, \"-\" or \"_\"; never one of a program, a script or a shortcut (.exe, .bat, .lnk, .js and the like). "
     "The program becomes the default of each extension that has none, and is offered for the others in Open with"},
    {ScriptKeyId::FileTypeDescription, u"opis-typu-plikow", u"file-type-description", ScriptKeyKind::Text,
     "the name", "file-type-description=MyApp document",
     "what Explorer calls the files of those types"},
    {ScriptKeyId::RunAfterInstall, u"uruchom-po-instalacji", u"run-after-install", ScriptKeyKind::YesNo,
     "no", "run-after-install=yes",
     "any value shows the box \"Run the program after installation\" with the shortcut choices, and \"yes\" or \"tak\" (any case) ticks it: after the closing message the program file starts in the installation folder with the rights of the user who started the installer, never elevated (a run started with administrator rights asks the desktop's shell to start it, and shows no box where there is none); a run without the window (/S, --UPDATE) starts it only with /RUN"},
};
// clang-format on

inline constexpr size_t kScriptKeyCount = sizeof kScriptKeys / sizeof kScriptKeys[0];

constexpr bool RowsFollowTheIds()
{
    for (size_t i = 0; i < kScriptKeyCount; ++i)
        if (size_t(kScriptKeys[i].id) != i)
            return false;
    return size_t(ScriptKeyId::RunAfterInstall) + 1 == kScriptKeyCount;
}
static_assert(RowsFollowTheIds(), "kScriptKeys holds one row per ScriptKeyId, in the order of the ids");

// The spellings of one key, as a lookup needs them.
struct ScriptKeySpellings {
    const char16_t* key;
    const char16_t* alternative;
};

// Taken from the table at compile time, so that a program that reads its settings through these
// holds the spellings and nothing else of the table.
template <ScriptKeyId id>
inline constexpr ScriptKeySpellings kSpellingsOf = {kScriptKeys[size_t(id)].key,
                                                    kScriptKeys[size_t(id)].alternative};

}  // namespace ArchiveFormat
