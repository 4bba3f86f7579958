#include "pack/ScriptCheck.h"
#include "pack/ScriptKeys.h"
#include "pack/Text.h"
#include <gtest/gtest.h>

namespace {

std::string Value(const ScriptSettings& script, const char16_t* key)
{
    const std::u16string* value = script.Lookup(key);
    return value ? Utf16ToUtf8(*value) : "<none>";
}

TEST(ScriptSettings, ReadsKeysAsTheInstallerDoes)
{
    struct Case {
        const char* script;
        const char16_t* key;
        const char* expected;
    };
    // The rows come in pairs where a rule has two sides. Case is ignored in keys, also for Polish
    // letters, but a blank before "=" belongs to the key. Only the first "=" divides, so
    // "title=Setup=2" has the value "Setup=2". A later line wins over an earlier one, and "#"
    // starts a comment only in the first column.
    const Case cases[] = {
        {"nazwa=Abc", u"NAZWA", "Abc"},
        {"NAZWA=Abc", u"nazwa", "Abc"},
        {"nazwa =Abc", u"nazwa", "<none>"},
        {"nazwa =Abc", u"nazwa ", "Abc"},
        {"nazwa=A\nnazwa=B", u"nazwa", "B"},
        {"title=Setup=2", u"title", "Setup=2"},
        {"#title=x", u"#title", "<none>"},
        {" #title=x", u" #title", "x"},
        {"a=1\r\n\r\n\rb=2\n", u"b", "2"},
        {"\xEF\xBB\xBFname=Bom\r\n", u"name", "Bom"},
        {"name= spaced ", u"name", " spaced "},
        {"=empty key", u"", "empty key"},
        {"no equals sign", u"no equals sign", "<none>"},
        {"last=line", u"last", "line"},
        {"nazwa=\xC5\xBC\xC3\xB3\xC5\x82w", u"nazwa", "\xC5\xBC\xC3\xB3\xC5\x82w"},
        {"\xC5\xBB\xC3\x93\xC5\x81W=1", u"\u017C\u00F3\u0142w", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(c.expected, Value(ScriptSettings::Parse(c.script), c.key));
    }
}

TEST(ScriptSettings, ValueSkipsEmptyValuesAsTheInstallerDoes)
{
    ScriptSettings script = ScriptSettings::Parse("kopiuj=\ncopy-files=a.exe\nkasuj=x\ndelete-files=y\n");
    EXPECT_EQ(u"a.exe", script.Value(ScriptKeyId::CopyFiles));
    EXPECT_EQ(u"x", script.Value(ScriptKeyId::DeleteFiles));
    EXPECT_EQ(u"", script.Value(ScriptKeyId::Licence));
}

TEST(MatchPattern, FollowsTheInstallersRules)
{
    struct Case {
        const char16_t* name;
        const char16_t* pattern;
        bool matches;
    };
    // A pattern needs to match only the beginning of a name: "a.exe" also takes "a.exe.bak", but
    // not the shorter "a.ex". A star runs across backslashes, so "bin\*" reaches "bin\sub\b.dll",
    // while "binary.dll" fails for want of the backslash.
    const Case cases[] = {
        {u"readme.txt", u"*.txt", true},
        {u"notes.TXT", u"*.txt", true},
        {u"readme.doc", u"*.txt", false},
        {u"docs\\readme.txt", u"*.txt", true},
        {u"\\readme.txt", u"*.txt", false},
        {u"bin\\a.dll", u"bin\\*", true},
        {u"bin\\sub\\b.dll", u"bin\\*", true},
        {u"binary.dll", u"bin\\*", false},
        {u"install.script", u"*", true},
        {u"bin\\a.dll", u"*", true},
        {u"bin\\a.dll", u"*\\*.dll", true},
        {u"BIN\\A.DLL", u"bin\\a*", true},
        {u"a.exe", u"a.exe", true},
        {u"a.exe.bak", u"a.exe", true},
        {u"a.ex", u"a.exe", false},
        {u"\u017C\u00F3\u0142w.txt", u"\u017B\u00D3\u0141W*", true},
        {u"x:y", u"x*y", false},
        {u"", u"*", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.name) + " ~ " + Utf16ToUtf8(c.pattern));
        EXPECT_EQ(c.matches, MatchPattern(c.name, c.pattern));
    }
}

// Each finding as "error line: text" or "warning line: text".
std::vector<std::string> Described(const std::vector<ScriptFinding>& findings)
{
    std::vector<std::string> lines;
    for (const ScriptFinding& finding : findings)
        lines.push_back(std::string(finding.severity == ScriptFinding::Error ? "error " : "warning ") +
                        std::to_string(finding.line) + ": " + finding.text);
    return lines;
}

// Every expected piece starts its own finding, in order, and there are no others.
void ExpectFindings(const std::vector<std::string>& expected, const std::vector<ScriptFinding>& findings)
{
    std::vector<std::string> found = Described(findings);
    std::string all;
    for (const std::string& line : found)
        all += "\n  " + line;
    ASSERT_EQ(expected.size(), found.size()) << all;
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(0u, found[i].find(expected[i])) << expected[i] << all;
}

const char kGood[] = "name=App\nexe-file=App.exe\ncopy-files=App.exe|bin\\*\n";
// Both uninstallers are in the list, so the warning about missing ones stays out of the cases
// below.
const std::vector<std::u16string> kNames = {u"install.script",   u"_unsetup.exe", u"_unsetupu.exe",
                                            u"App.exe",          u"bin\\a.dll",   u"Licence.txt",
                                            u"tools\\Helper.exe"};

// Errors for what the installer would refuse or read otherwise than written, warnings for style.
TEST(CheckScript, FindsWithTheLineWhatTheInstallerWouldReadOtherwise)
{
    struct Case {
        std::string script;
        std::vector<std::string> findings;
    };
    const Case cases[] = {
        {kGood, {}},
        {"nazwa=Aplikacja\nplik-exe=App.exe\nkopiuj=*\nskrot-na-pulpicie=TAK\nprefer-shared=No\n", {}},
        {"", {"error 0: no program name", "error 0: no program file"}},
        {"name=\nexe-file=App.exe\ncopy-files=*\n", {"error 0: no program name"}},
        {"name = App\nexe-file=App.exe\ncopy-files=*\n",
         {"error 0: no program name",
          "error 1: blanks around \"=\" belong to the key: \"name \" is not \"name\""}},
        {std::string(kGood) + "start-menu-shortcut=true\ndesktop-shortcut=1\nsend-to-shortcut=yes\n",
         {"error 4: \"start-menu-shortcut=true\" means no: only \"yes\" or \"tak\"",
          "error 5: \"desktop-shortcut=1\" means no"}},
        {std::string(kGood) + "prefer-shared=nie\n", {"error 4: \"prefer-shared=nie\" leaves it on"}},
        {std::string(kGood) + "detect-lang=no\n", {"error 4: \"detect-lang=no\" turns detection on"}},
        {std::string(kGood) + "detect-lang=yes\n", {}},
        {"name=App\nexe-file=Missing.exe\ncopy-files=*\n",
         {"error 2: the program file \"Missing.exe\" names no entry"}},
        {"name=App\nexe-file=tools\\helper.exe\ncopy-files=App.exe|bin\\*\n",
         {"error 2: the program file \"tools\\helper.exe\" is not installed"}},
        {"name=App\nexe-file=App.exe\n", {"error 2: the program file \"App.exe\" is not installed"}},
        {std::string(kGood) + "titel=My App\nlicense=Licence.txt\nfrobnicate=1\n",
         {"error 4: unknown key \"titel\" (did you mean \"title\"?)",
          "error 5: unknown key \"license\" (did you mean \"licence\"?)",
          "error 6: unknown key \"frobnicate\": nothing reads it"}},
        {std::string(kGood) + "=value\n", {"error 4: the line starts with \"=\""}},
        {"name=App\r\n\r\nexe-file=App.exe\r\n\r\rname=Other\ncopy-files=*\n",
         {"error 6: \"name\" is given again (first on line 1)"}},
        {"NAME=App\nexe-file=App.exe\nName=Other\ncopy-files=*\n",
         {"error 3: \"Name\" is given again (first on line 1)"}},
        {"name= App\nexe-file=App.exe\ncopy-files=*\n",
         {"warning 1: the value of \"name\" starts with a blank"}},
        {std::string(kGood) + "version=2.0 \n", {"warning 4: the value of \"version\" ends with a blank"}},
        {std::string(kGood) + "version=2.0\nVERSION=2.0\n",
         {"warning 5: \"VERSION\" is given again (first on line 4, with the same value)"}},
        // clang-format off
        {std::string(kGood) + "version=2.0\nversion=2.1\n",
         {"error 5: \"version\" is given again (first on line 4): the last line wins, and the installer never reads \"2.0\""}},
        // clang-format on
        {std::string(kGood) + "about-url=https://example.org/\nstrona-pomocy=https://example.pl/\n", {}},
        {"name=..\\x\nexe-file=App.exe\ncopy-files=*\n",
         {"error 1: the program name \"..\\x\" is no single file name"}},
        {"name=App\nname-pl=a:b\nexe-file=App.exe\ncopy-files=*\n",
         {"error 2: the program name \"a:b\" is no single"}},
        {std::string(kGood) + "licence=brak.txt\nlicence-pl=Licence.txt\n",
         {"error 4: licence \"brak.txt\" names no entry"}},
        {std::string(kGood) + "copy-files=App.exe|*.ocx||missing.dll\n",
         {"error 4: \"copy-files\" is given again", "error 4: copy item \"*.ocx\" matches no entry",
          "error 4: copy item \"missing.dll\" names no entry"}},
        {std::string(kGood) + "add-to-path=bin\\\nfile-types=.abc|.A-b_1\nfile-type-description=Doc\n", {}},
        {std::string(kGood) + "dopisz-do-path=TAK\n", {}},
        {std::string(kGood) + "add-to-path=tools\n",
         {"error 4: the PATH folder \"tools\" holds no file that the copy list installs"}},
        {std::string(kGood) + "add-to-path=bin\\a.dll\n",
         {"error 4: the PATH folder \"bin\\a.dll\" holds no file"}},
        {std::string(kGood) + "add-to-path=..\\bin\n",
         {"error 4: the PATH folder \"..\\bin\" is no folder below"}},
        {std::string(kGood) + "add-to-path=C:\\Tools\n",
         {"error 4: the PATH folder \"C:\\Tools\" is no folder below"}},
        {std::string(kGood) + "file-types=.abc|.EXE|abc|.a.b||.lnk\n",
         {"error 4: the file type \".EXE\" is one that Windows protects",
          "error 4: the file type \"abc\" is no extension", "error 4: the file type \".a.b\" is no extension",
          "error 4: the file type \".lnk\" is one that Windows protects"}},
        // An empty Polish value falls through to the English key, whose value counts.
        {"nazwa=\nname=App\nplik-exe=\nexe-file=App.exe\nkopiuj=\ncopy-files=App.exe\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ExpectFindings(c.findings, CheckScript(ScriptSettings::Parse(c.script), kNames));
    }
}

// Either uninstaller alone serves both kinds of installation; only a payload without both is refused.
TEST(CheckScript, RefusesAPayloadWithoutUninstaller)
{
    const struct {
        std::vector<std::u16string> names;
        std::vector<std::string> warnings;
    } cases[] = {
        {{u"install.script", u"_unsetup.exe", u"App.exe"}, {}},
        {{u"install.script", u"_UNSETUPU.EXE", u"App.exe"}, {}},
        {{u"install.script", u"_unsetup.exe.bak", u"App.exe"},
         {"error 0: no uninstaller: neither \"_unsetup.exe\""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        ExpectFindings(
            c.warnings,
            CheckScript(ScriptSettings::Parse("name=App\nexe-file=App.exe\ncopy-files=*\n"), c.names));
    }
}

TEST(IsProgramName, TakesOneValidFileNameOnly)
{
    // The invalid names are those that could not become one file or directory: path parts, drive
    // and stream colons, device names even with an extension, trailing dots or blanks, wildcards
    // and control characters.
    const struct {
        const char16_t* name;
        bool valid;
    } cases[] = {
        {u"App", true},        {u"Ksi\u0119gowo\u015B\u0107 \u0141\u00F3d\u017A", true},
        {u"My App 2.0", true}, {u"", false},
        {u".", false},         {u"..", false},
        {u"..\\x", false},     {u"a/b", false},
        {u"a\\", false},       {u"C:x", false},
        {u"a:stream", false},  {u"CON", false},
        {u"nul.txt", false},   {u"COM1", false},
        {u"App.", false},      {u"App ", false},
        {u"a*b", false},       {u"a\tb", false},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_EQ(c.valid, IsProgramName(c.name, why)) << Utf16ToUtf8(c.name) << ": " << why;
        // The reason must be given exactly when the name is refused. A name that passes leaves the
        // string empty.
        EXPECT_EQ(c.valid, why.empty()) << Utf16ToUtf8(c.name);
    }
}

TEST(CheckScriptEncoding, FindsWhatIsNotUtf8)
{
    struct Case {
        std::string bytes;
        std::vector<std::string> findings;
    };
    const Case cases[] = {
        {"\xEF\xBB\xBFname=Zażółć\r\n", {}},
        {std::string("\xFF\xFEn\0a\0m\0e\0=\0A\0", 12),
         {"error 0: the script is UTF-16 (it has a UTF-16 byte-order mark)"}},
        {std::string("n\0a\0m\0e\0", 8), {"error 0: the script is UTF-16 (it has zero bytes)"}},
        {"name=App\ntitle=Za\xBF\xF3\xB3\xE6\nx=\xB3\n", {"error 2: the script is not UTF-8 from here on"}},
        {"name=App\n\xEF\xBB\xBFtitle=x\n", {"error 2: a byte-order mark in the middle"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        ExpectFindings(c.findings, CheckScriptEncoding(c.bytes));
    }
}

}  // namespace
