#include "app/CommandLineOptions.h"
#include <gtest/gtest.h>
#include <string>
#include "app/InstallationLock.h"

namespace {

std::wstring Text(const Str& text)
{
    return std::wstring(text.Text(), size_t(text.Length()));
}

}  // namespace

TEST(ParseCommandLine, ReadsTheSwitchesAsDeploymentToolsWriteThem)
{
    constexpr auto script = InstallScope::Script, all = InstallScope::AllUsers,
                   user = InstallScope::CurrentUser;
    struct Case {
        const wchar_t* line;
        bool silent;
        bool help;
        InstallScope scope;
        const wchar_t* folder;
        const wchar_t* logFile;
        const wchar_t* bad;
        bool elevatedCopy;
    };
    const Case cases[] = {
        {L"setup.exe", false, false, script, L"", L"", L"", false},
        {L"\"C:\\Down loads\\setup.exe\"   ", false, false, script, L"", L"", L"", false},
        {L"setup.exe /S", true, false, script, L"", L"", L"", false},
        {L"setup.exe /s /allusers", true, false, all, L"", L"", L"", false},
        {L"setup.exe /CurrentUser", false, false, user, L"", L"", L"", false},
        {L"setup.exe /?", false, true, script, L"", L"", L"", false},
        // The folder is the rest of the line, blanks and all, without its trailing blanks.
        {L"setup.exe /S /D=C:\\Some Folder\\Deep\\Er  ", true, false, script, L"C:\\Some Folder\\Deep\\Er",
         L"", L"", false},
        {L"setup.exe /d=\\\\server\\share\\App", false, false, script, L"\\\\server\\share\\App", L"", L"",
         false},
        // A caller that quotes arguments with blanks, or the folder alone.
        {L"setup.exe /S \"/D=C:\\Some Folder\\X\"", true, false, script, L"C:\\Some Folder\\X", L"", L"",
         false},
        {L"setup.exe /D=\"C:\\Some Folder\\X\"", false, false, script, L"C:\\Some Folder\\X", L"", L"",
         false},
        // Whatever follows /D= belongs to the folder, switches too.
        {L"setup.exe /D=C:\\A /S", false, false, script, L"C:\\A /S", L"", L"", false},
        {L"setup.exe \"/LOG=C:\\a b\\log.txt\" /S", true, false, script, L"", L"C:\\a b\\log.txt", L"",
         false},
        {L"setup.exe --ELEVATED /S /D=C:\\X", true, false, script, L"C:\\X", L"", L"", true},
        // Only the first argument marks a copy, and only in its own spelling.
        {L"setup.exe /S --ELEVATED", true, false, script, L"", L"", L"--ELEVATED", false},
        {L"setup.exe --elevated", false, false, script, L"", L"", L"--elevated", false},
        {L"setup.exe /SILENT", false, false, script, L"", L"", L"/SILENT", false},
        {L"setup.exe /S /X /Y", true, false, script, L"", L"", L"/X", false},
        {L"setup.exe /LOG=", false, false, script, L"", L"", L"/LOG=", false},
        {L"setup.exe /ALLUSERS /CURRENTUSER", false, false, user, L"", L"", L"/CURRENTUSER", false},
        {L"setup.exe /D=Apps\\X", false, false, script, L"Apps\\X", L"", L"/D=Apps\\X", false},
        {L"setup.exe /D=", false, false, script, L"", L"", L"/D=", false},
        {L"setup.exe /UPDATE C:\\X", false, false, script, L"", L"", L"/UPDATE", false},
        {L"setup.exe --UPDATE", false, false, script, L"", L"", L"--UPDATE", false},
        // The update form takes no switches and ignores what follows it.
        {L"setup.exe --update C:\\X /whatever", false, false, script, L"", L"", L"", false},
        {L"setup.exe --ELEVATED --UPDATE \"C:\\Apps\\X\\\\\"", false, false, script, L"", L"", L"", true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(testing::Message() << std::string(row.line, row.line + wcslen(row.line)).c_str());
        CommandLineOptions options = ParseCommandLine(row.line);
        EXPECT_EQ(options.silent, row.silent);
        EXPECT_EQ(options.help, row.help);
        EXPECT_EQ(options.scope, row.scope);
        EXPECT_EQ(Text(options.folder), row.folder);
        EXPECT_EQ(Text(options.logFile), row.logFile);
        EXPECT_EQ(Text(options.badArgument), row.bad);
        EXPECT_EQ(options.elevatedCopy, row.elevatedCopy);
    }
}

// What an elevated copy is given, and what the update form is recognised from: the line after the
// program's name and the marker.
TEST(ParseCommandLine, KeepsTheSwitchesForAnElevatedCopy)
{
    CommandLineOptions options = ParseCommandLine(L"\"C:\\setup.exe\" /S /D=C:\\Some Folder");
    EXPECT_EQ(Text(options.switches), L"/S /D=C:\\Some Folder");

    options = ParseCommandLine(L"setup.exe --ELEVATED --UPDATE \"C:\\Apps\\X\\\\\"");
    EXPECT_EQ(Text(options.switches), L"--UPDATE \"C:\\Apps\\X\\\\\"");
    ASSERT_EQ(options.arguments.Count(), 2);
    EXPECT_EQ(Text(options.arguments.At(0)), L"--UPDATE");
    EXPECT_EQ(Text(options.arguments.At(1)), L"C:\\Apps\\X\\");
}

TEST(InstallationLock, OneInstallerOfAProgramAtATime)
{
    InstallationLock first;
    ASSERT_TRUE(first.Take(Str::FromText(L"Tarnwell Lock Test")));
    // The names of the list of installed programs ignore case, and so does the lock.
    InstallationLock second;
    EXPECT_FALSE(second.Take(Str::FromText(L"tarnwell lock TEST")));
    InstallationLock other;
    EXPECT_TRUE(other.Take(Str::FromText(L"Tarnwell Lock Test 2")));
    EXPECT_EQ(Text(InstallationLockName(Str::FromText(L"A\\b"))), L"Global\\Tarnwell Setup A_B");
}

TEST(InstallationLock, IsFreeAgainWhenItsHolderEnds)
{
    {
        InstallationLock held;
        ASSERT_TRUE(held.Take(Str::FromText(L"Tarnwell Lock Test 3")));
    }
    InstallationLock again;
    EXPECT_TRUE(again.Take(Str::FromText(L"Tarnwell Lock Test 3")));
}
