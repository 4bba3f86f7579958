/*
 * Checks which program names are refused and for what reason, first name by name through
 * CheckProgramName, then through CheckProgramNames, which takes one name from gInstall and the
 * other from the parsed script. The second test therefore has to set up both globals for each row
 * and release them at the end.
 */
#include "core/Win32.h"
#include <gtest/gtest.h>
#include "settings/InstallContext.h"
#include "settings/InstallScript.h"

// A program name becomes file names, shortcut names and a registry key: each row is a name that
// would put one of them elsewhere, or where no uninstaller finds it again.
TEST(ProgramName, MustBeOnePlainFileName)
{
    // Some rows sit next to a border. CONFIG merely begins like the device CON and passes, while
    // nul.txt and "LPT9 .x" are devices despite extension and blank. "..\x" is reported for its
    // separator, but ".." alone as a dot name and not for its trailing dot. An empty name is no
    // fault here.
    const struct {
        const wchar_t* name;
        ProgramNameFault fault;
    } cases[] = {
        {L"Księgowość Łódź", ProgramNameFault::None},
        {L"App 2.0", ProgramNameFault::None},
        {L"...App", ProgramNameFault::None},
        {L"CONFIG", ProgramNameFault::None},
        {L"", ProgramNameFault::None},
        {L"..\\x", ProgramNameFault::Separator},
        {L"a/b", ProgramNameFault::Separator},
        {L"\\\\server\\share", ProgramNameFault::Separator},
        {L"App\\", ProgramNameFault::Separator},
        {L".", ProgramNameFault::DotName},
        {L"..", ProgramNameFault::DotName},
        {L"CON", ProgramNameFault::DeviceName},
        {L"nul.txt", ProgramNameFault::DeviceName},
        {L"com1", ProgramNameFault::DeviceName},
        {L"LPT9 .x", ProgramNameFault::DeviceName},
        {L"App:stream", ProgramNameFault::Colon},
        {L"C:", ProgramNameFault::Colon},
        {L"a?b", ProgramNameFault::BadCharacter},
        {L"a*", ProgramNameFault::BadCharacter},
        {L"<App>", ProgramNameFault::BadCharacter},
        {L"a\"b", ProgramNameFault::BadCharacter},
        {L"a|b", ProgramNameFault::BadCharacter},
        {L"a\tb", ProgramNameFault::BadCharacter},
        {L"App.", ProgramNameFault::TrailingDotOrBlank},
        {L"App ", ProgramNameFault::TrailingDotOrBlank},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.fault, CheckProgramName(Str::FromText(c.name))) << c.name;
}

// The shown name and the script's main name, which names the folder, are both checked.
TEST(ProgramName, BothNamesAreChecked)
{
    // In the second row the shown name is fine and the fault comes from the script's name, so
    // named is ".." and not "Program"; the last row is the reverse.
    const struct {
        const char* script;
        const wchar_t* shown;
        ProgramNameFault fault;
        const wchar_t* named;
    } cases[] = {
        {"name=App\nname-pl=Program\n", L"Program", ProgramNameFault::None, L""},
        {"name=..\nname-pl=Program\n", L"Program", ProgramNameFault::DotName, L".."},
        {"nazwa=A:B\n", L"A:B", ProgramNameFault::Colon, L"A:B"},
        {"name=App\nname-pl=..\\x\n", L"..\\x", ProgramNameFault::Separator, L"..\\x"},
    };
    for (const auto& c : cases) {
        InstallScript::Release();
        std::string script = c.script;
        InstallScript::Parse(
            Str::FromUtf8(reinterpret_cast<const uint8_t*>(script.data()), int32_t(script.size())));
        // Set by hand instead of through FillInstallContext, so that a row controls the shown name
        // apart from the script.
        gInstall.programName = Str::FromText(c.shown);
        ProgramNameCheck check = CheckProgramNames();
        EXPECT_EQ(c.fault, check.fault) << c.script;
        // Without a fault the name must still be an empty text: a null pointer would not equal
        // L"".
        EXPECT_STREQ(c.named, check.name.Text()) << c.script;
    }
    InstallScript::Release();
    gInstall.programName.Release();
}
