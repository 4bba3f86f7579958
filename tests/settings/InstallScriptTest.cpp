/*
 * Checks how script text turns into installer settings, in three steps: the parser fills a sorted
 * table of key and value texts, a setting is looked up under either of two spellings, and the fill
 * writes the results to gInstall and gUiLanguage. All of that state is global and outlives a test.
 * Tests therefore go through ParseScript or Fill, which clear what the previous script left, and
 * the fixture clears it again at the end.
 */
#include "settings/InstallScript.h"
#include <gtest/gtest.h>
#include <string.h>
#include <functional>
#include <iterator>
#include <string>
#include "core/Format.h"
#include "core/Language.h"
#include "core/Wow64.h"
#include "files/Path.h"
#include "settings/InstallContext.h"
#include "writing/FilePlacement.h"
#include "core/TestTexts.h"

namespace {

// Parses a script given as UTF-8 bytes, as the installer reads it from its payload.
void ParseScript(const std::string& utf8)
{
    // Tests parse one script after another in a loop, so the pairs of the previous script go
    // first; a lookup could otherwise find a key that the current script does not have.
    InstallScript::Release();
    InstallScript::Parse(Str::FromUtf8(reinterpret_cast<const uint8_t*>(utf8.data()), int32_t(utf8.size())));
}

// Fills the context from a script with a fresh context and the Polish start-up language.
void Fill(const std::string& script, bool isAdmin)
{
    // The texts are released while the context still refers to them; the assignment below
    // overwrites those members.
    gInstall.ReleaseTexts();
    gInstall = InstallContext();
    // Set after the reset, which would wipe it, and before the fill, which chooses the base folder
    // by it.
    gInstall.isAdmin = isAdmin;
    // The fill both reads and changes the language: the -pl keys count only under Polish, and
    // detect-lang may have left English behind from an earlier script.
    gUiLanguage = kPolish;
    ParseScript(script);
    FillInstallContext();
}

class Settings : public testing::Test {
protected:
    // Runs even when an ASSERT ended the test early, so the next test starts from the same state.
    void TearDown() override
    {
        InstallScript::Release();
        gInstall.ReleaseTexts();
        gInstall = InstallContext();
        gUiLanguage = kPolish;
    }
};

}  // namespace

// Keys match without regard to case, also beyond ASCII, but spaces count: "nazwa " is another key
// than "nazwa". The first '=' splits the line, so "title=Setup=2" gives "Setup=2", and of repeated
// keys the last line wins, even with an empty value. A '#' drops the line only in the first
// column.
TEST_F(Settings, ParserReadsKeyValueLines)
{
    struct Case {
        const char* script;
        const wchar_t* key;
        const wchar_t* value;  // null: not found
    };
    const Case cases[] = {
        {"NAZWA=Abc", L"nazwa", L"Abc"},
        {"nazwa =Abc", L"nazwa", nullptr},
        {"nazwa =Abc", L"nazwa ", L"Abc"},
        {"nazwa=A\nnazwa=B", L"nazwa", L"B"},
        {"nazwa=A\nNazwa=B\nnazwa=", L"nazwa", L""},
        {"title=Setup=2", L"title", L"Setup=2"},
        {"name= Abc \n", L"name", L" Abc "},
        {"#nazwa=Abc", L"#nazwa", nullptr},
        {" #nazwa=Abc", L" #nazwa", L"Abc"},
        {"a=1\nplain line\nlast=x", L"last", L"x"},
        {"a=1\nno separator", L"no separator", nullptr},
        {"=under the empty key", L"", L"under the empty key"},
        {"\xEF\xBB\xBFnazwa=Abc\r\nname=D\r\n", L"nazwa", L"Abc"},
        {"\xEF\xBB\xBFnazwa=Abc\r\nname=D\r\n", L"name", L"D"},
        {"a=1\r\r\n\n\rb=2\r", L"b", L"2"},
        {"skrot-w-menu-wy\xC5\x9Blij-do=tak", L"SKROT-W-MENU-WY\u015ALIJ-DO", L"tak"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        ParseScript(c.script);
        const wchar_t* value = InstallScript::Lookup(c.key);
        // A missing key gives a null pointer and an empty value gives an empty string.
        // EXPECT_STREQ also treats the two as different, so "nazwa=" cannot pass as not found.
        if (!c.value)
            EXPECT_EQ(value, nullptr);
        else
            EXPECT_STREQ(value, c.value);
    }
}

// Keys arrive in any order; each one must land where the binary search looks for it.
TEST_F(Settings, KeysStaySortedWhateverTheirOrder)
{
    // The list mixes upper and lower case and holds a key that is the start of another, "a" and
    // "alpha", where a comparison by case or by common length alone would go wrong.
    const char* keys[] = {"nazwa",   "copy-files", "Zeta",        "alpha",         "kasuj", "title", "beta",
                          "Name-pl", "licence",    "detect-lang", "prefer-shared", "a",     "zz",    "m"};
    std::string script;
    for (const char* key : keys)
        script += std::string(key) + "=" + key + "!\n";
    ParseScript(script);

    // The table is flat, with each key at an even index and its value right after it: 14 different
    // keys make 28 texts.
    ASSERT_EQ(InstallScript::pairs.Count(), 2 * int32_t(std::size(keys)));
    // Steps from key to key and skips the values. The comparison must be strictly below zero, so a
    // key stored twice fails as well.
    for (int32_t i = 2; i < InstallScript::pairs.Count(); i += 2) {
        Str before = InstallScript::pairs.At(i - 2);
        Str after = InstallScript::pairs.At(i);
        EXPECT_LT(CompareKeys(before.Text(), before.Length(), after.Text(), after.Length()), 0);
    }
    // Each value is its own key with "!" added, which shows a search that ends on a neighbouring
    // pair.
    for (const char* key : keys) {
        std::wstring wide(key, key + strlen(key));
        EXPECT_STREQ(InstallScript::Lookup(wide.c_str()), (wide + L"!").c_str());
    }
    EXPECT_EQ(InstallScript::Lookup(L"absent"), nullptr);
}

// An empty value counts as none: the other spelling is read, and a setting that neither gives a
// value is the null text.
TEST_F(Settings, ASettingTakesTheFirstSpellingWithAValue)
{
    struct Case {
        const char* script;
        const wchar_t* value;  // null: the null text
    };
    // The Polish spelling is asked first and wins over the English one whatever it holds, unless
    // it is empty. In the last case the script has neither key.
    const Case cases[] = {
        {"kopiuj=a.exe", L"a.exe"},
        {"copy-files=b.exe", L"b.exe"},
        {"kopiuj=a.exe\ncopy-files=b.exe", L"a.exe"},
        {"kopiuj=\ncopy-files=b.exe", L"b.exe"},
        {"kopiuj=\ncopy-files=", nullptr},
        {"name=P", nullptr},
    };
    for (const Case& c : cases) {
        ParseScript(c.script);
        Str value = ScriptSetting<ArchiveFormat::ScriptKeyId::CopyFiles>();
        EXPECT_EQ(value.IsNull(), c.value == nullptr) << c.script;
        if (c.value)
            EXPECT_STREQ(value.Text(), c.value) << c.script;
    }
}

// The shortcut switches are off unless the value is "tak" or "yes" in any case, so "1", "true" and
// "Y" leave them off. preferShared works the other way round: it starts on, "No" turns it off, and
// "false" or an empty value leaves it on.
TEST_F(Settings, FillTakesEveryKeyAndItsFallback)
{
    struct Case {
        const char* script;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"nazwa=\nname=Abc", [] { EXPECT_EQ(TextOf(gInstall.programName), L"Abc"); }},
        {"nazwa=Abc\nname=Def", [] { EXPECT_EQ(TextOf(gInstall.programName), L"Abc"); }},
        {"nazwa =Abc", [] { EXPECT_EQ(TextOf(gInstall.programName), L""); }},
        {"plik-exe=\nexe-file=a.exe\nlicence=l.txt\ncopyright=(c) Me\ntytul=T",
         [] {
             EXPECT_EQ(TextOf(gInstall.exeFile), L"a.exe");
             EXPECT_EQ(TextOf(gInstall.licenceEntry), L"l.txt");
             EXPECT_EQ(TextOf(gInstall.copyright), L"(c) Me");
             EXPECT_EQ(TextOf(gInstall.title), L"T");
         }},
        {"nazwa=Abc\nname-pl=Abc po polsku\ntitle=T\ntitle-pl=Tytu\xC5\x82\nlicence-pl=pl.txt\n"
         "copyright-pl=(c) Ja",
         [] {
             EXPECT_EQ(TextOf(gInstall.programName), L"Abc po polsku");
             EXPECT_EQ(TextOf(gInstall.title), L"Tytu\u0142");
             EXPECT_EQ(TextOf(gInstall.licenceEntry), L"pl.txt");
             EXPECT_EQ(TextOf(gInstall.copyright), L"(c) Ja");
             // The folder is named after the plain key, "Abc", and not after the Polish name that
             // programName shows.
             EXPECT_EQ(TextOf(gInstall.installDir), TextOf(LocalAppDataFolder()) + L"Abc");
         }},
        {"nazwa=Abc\nname-pl=", [] { EXPECT_EQ(TextOf(gInstall.programName), L"Abc"); }},
        {"skrot-na-pulpicie=TAK\nskrot-w-start-menu=yes\nsend-to-shortcut=Yes",
         [] {
             EXPECT_TRUE(gInstall.wantDesktopShortcut);
             EXPECT_TRUE(gInstall.wantStartMenuShortcut);
             EXPECT_TRUE(gInstall.wantSendToShortcut);
             // The text of the setting is kept as written beside the flag that was read from it.
             EXPECT_EQ(TextOf(gInstall.desktopShortcut), L"TAK");
         }},
        {"skrot-na-pulpicie=\ndesktop-shortcut=tak", [] { EXPECT_TRUE(gInstall.wantDesktopShortcut); }},
        {"skrot-na-pulpicie=1\nskrot-w-start-menu=true\nskrot-w-menu-wy\xC5\x9Blij-do=Y",
         [] {
             EXPECT_FALSE(gInstall.wantDesktopShortcut);
             EXPECT_FALSE(gInstall.wantStartMenuShortcut);
             EXPECT_FALSE(gInstall.wantSendToShortcut);
         }},
        {"",
         [] {
             // An empty script shows the defaults, with the start-up language unchanged.
             EXPECT_FALSE(gInstall.wantDesktopShortcut);
             EXPECT_TRUE(gInstall.preferShared);
             EXPECT_EQ(gUiLanguage, kPolish);
         }},
        {"prefer-shared=No", [] { EXPECT_FALSE(gInstall.preferShared); }},
        {"prefer-shared=false", [] { EXPECT_TRUE(gInstall.preferShared); }},
        {"prefer-shared=", [] { EXPECT_TRUE(gInstall.preferShared); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Fill(c.script, false);
        c.check();
    }
}

// Without administrator rights the program goes under the user's own folder and the choice of all
// users is still offered; with them it goes to Program Files and there is nothing left to offer.
// The folder functions return a trailing backslash, so the name is simply appended.
TEST_F(Settings, RightsChooseTheBaseFolderAndTheOffers)
{
    Fill("name=Abc", false);
    EXPECT_EQ(TextOf(gInstall.installDir), TextOf(LocalAppDataFolder()) + L"Abc");
    EXPECT_TRUE(gInstall.perUser);
    EXPECT_TRUE(gInstall.offerAllUsers);

    Fill("name=Abc", true);
    EXPECT_EQ(TextOf(gInstall.installDir), TextOf(ProgramFilesFolder()) + L"Abc");
    EXPECT_FALSE(gInstall.perUser);
    EXPECT_FALSE(gInstall.offerAllUsers);
}

// A 64-bit program goes into the native Program Files, which a 32-bit program does not see as its
// own: the system's variable names it, and without the variable the registry's 64-bit view does.
// For the current user and on 32-bit Windows nothing changes.
TEST_F(Settings, A64BitProgramGoesIntoTheNativeProgramFiles)
{
    // On 64-bit Windows the expected path is spelled out, so the test needs the system's default
    // folder on drive C. On 32-bit Windows it is the folder the program sees anyway.
    std::wstring native =
        Is64BitWindows() ? L"C:\\Program Files\\Abc" : TextOf(ProgramFilesFolder()) + L"Abc";
    Fill("name=Abc\n64-bitowy=tak", true);
    EXPECT_TRUE(gInstall.program64Bit);
    EXPECT_EQ(TextOf(gInstall.installDir), native);
    if (Is64BitWindows())
        EXPECT_EQ(TextOf(ProgramFilesFolder()), L"C:\\Program Files (x86)\\");

    // The variable is saved, since the next fill must run without it and later code in this
    // process may still read it.
    wchar_t variable[MAX_PATH] = {};
    DWORD length = GetEnvironmentVariableW(L"ProgramW6432", variable, MAX_PATH);
    // A null value removes the variable from this process only, which forces the fill onto its
    // second source.
    SetEnvironmentVariableW(L"ProgramW6432", nullptr);
    Fill("name=Abc\n64-bit=YES", true);
    // A length of 0 means that the variable was not there, as on 32-bit Windows, and then nothing
    // is put back.
    if (length > 0)
        SetEnvironmentVariableW(L"ProgramW6432", variable);
    EXPECT_EQ(TextOf(gInstall.installDir), native);

    // For the current user the 64-bit key does not move the folder.
    Fill("name=Abc\n64-bit=yes", false);
    EXPECT_EQ(TextOf(gInstall.installDir), TextOf(LocalAppDataFolder()) + L"Abc");
    Fill("name=Abc\n64-bit=no", true);
    EXPECT_FALSE(gInstall.program64Bit);
    EXPECT_EQ(TextOf(gInstall.installDir), TextOf(ProgramFilesFolder()) + L"Abc");
}

// Any value of detect-lang asks for the user's language; the Polish keys then no longer apply.
TEST_F(Settings, DetectLangSwitchesToTheUsersLanguage)
{
    // With a Polish user language the switch would end at kPolish again, and the test could not
    // tell it from no switch at all. PRIMARYLANGID drops the regional part before the comparison.
    ASSERT_NE(PRIMARYLANGID(GetUserDefaultUILanguage()), LANG_POLISH) << "needs a non-Polish user language";
    // Even "no" asks for detection here, because the key only has to have a value.
    Fill("detect-lang=no\nname=Abc\nname-pl=Abc po polsku", false);
    EXPECT_EQ(gUiLanguage, kEnglish);
    EXPECT_EQ(TextOf(gInstall.programName), L"Abc");
}
