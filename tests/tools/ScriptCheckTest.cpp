#include "pack/ScriptCheck.h"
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

TEST(ScriptSettings, FirstValueSkipsEmptyValues)
{
    ScriptSettings script = ScriptSettings::Parse("kopiuj=\ncopy-files=a.exe\n");
    EXPECT_EQ(u"a.exe", script.FirstValue({u"kopiuj", u"copy-files"}));
    EXPECT_EQ(u"", script.FirstValue({u"licencja", u"licence"}));
}

TEST(MatchPattern, FollowsTheInstallersRules)
{
    struct Case {
        const char16_t* name;
        const char16_t* pattern;
        bool matches;
    };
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

TEST(CheckScript, WarnsAboutWhatTheInstallerWouldMiss)
{
    const std::vector<std::u16string> names = {u"install.script", u"_unsetup.exe", u"App.exe", u"bin\\a.dll",
                                               u"Licence.txt"};
    struct Case {
        const char* script;
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {"copy-files=app.exe|bin\\*|*.dll|*.ocx|||missing.dll|doc\\*\nlicence=licence.txt\n",
         {"copy item \"*.ocx\" matches no entry", "copy item \"missing.dll\" names no entry",
          "copy item \"doc\\*\" matches no entry",
          "\"_unsetupu.exe\" is missing: an installation for the current user copies it first and fails "
          "without it"}},
        {"kopiuj=app.exe\ncopy-files=missing.exe\nlicencja=brak.txt\nlicence=Licence.txt\nlicence-pl=pl."
         "txt\n",
         {"\"_unsetupu.exe\" is missing: an installation for the current user copies it first and fails "
          "without it",
          "licence \"brak.txt\" names no entry", "licence \"pl.txt\" names no entry"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(c.warnings, CheckScript(ScriptSettings::Parse(c.script), names));
    }
}

}  // namespace
