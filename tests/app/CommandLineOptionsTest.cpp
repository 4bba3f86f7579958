#include "app/CommandLineOptions.h"
#include <gtest/gtest.h>
#include <string>
#include "install/InstallationLock.h"
#include "core/TestTexts.h"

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
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(testing::Message() << std::string(row.line, row.line + wcslen(row.line)).c_str());
        CommandLineOptions options = ParseCommandLine(row.line);
        EXPECT_EQ(options.silent, row.silent);
        EXPECT_EQ(options.help, row.help);
        EXPECT_EQ(options.scope, row.scope);
        EXPECT_EQ(TextOf(options.folder), row.folder);
        EXPECT_EQ(TextOf(options.logFile), row.logFile);
        EXPECT_EQ(TextOf(options.badArgument), row.bad);
        EXPECT_EQ(options.elevatedCopy, row.elevatedCopy);
    }
}

// The update form stands anywhere among the switches; its folder is the one argument after it.
TEST(ParseCommandLine, ReadsTheUpdateFormAmongTheOtherSwitches)
{
    struct Case {
        const wchar_t* line;
        const wchar_t* updateFolder;  // null: no update
        bool silent;
        const wchar_t* logFile;
        bool allowDowngrade;
        bool run = false;
    };
    const Case cases[] = {
        {L"setup.exe --UPDATE \"C:\\Program Files\\Hello\"", L"C:\\Program Files\\Hello", false, L"", false},
        {L"setup.exe /S --UPDATE \"C:\\Program Files\\Hello\" \"/LOG=C:\\l.log\"",
         L"C:\\Program Files\\Hello", true, L"C:\\l.log", false},
        {L"setup.exe --update C:\\X /s /LOG=C:\\l.log", L"C:\\X", true, L"C:\\l.log", false},
        {L"setup.exe /AllowDowngrade ::Update C:\\X", L"C:\\X", false, L"", true},
        {L"setup.exe /allowdowngrade", nullptr, false, L"", true},
        {L"setup.exe /ALLOWDOWNGRADE /S", nullptr, true, L"", true},
        {L"setup.exe /S /RUN", nullptr, true, L"", false, true},
        {L"setup.exe --UPDATE C:\\X /run", L"C:\\X", false, L"", false, true},
        // A trailing separator names the same folder, written as the installation wrote it; a root
        // keeps its own.
        {L"setup.exe --UPDATE C:\\Apps\\Hello\\ /S", L"C:\\Apps\\Hello", true, L"", false},
        {L"setup.exe --UPDATE \"C:\\Program Files\\Hello\\\\\"", L"C:\\Program Files\\Hello", false, L"",
         false},
        // No folder holds a quote: the one after a backslash ends the folder, as the caller meant,
        // rather than taking the rest of the line into it.
        {L"setup.exe --UPDATE \"C:\\Program Files\\Hello\\\" /S", L"C:\\Program Files\\Hello", true, L"",
         false},
        {L"setup.exe --UPDATE C:/Apps/Hello//", L"C:/Apps/Hello", false, L"", false},
        {L"setup.exe --UPDATE \\\\server\\share\\Hello\\", L"\\\\server\\share\\Hello", false, L"", false},
        {L"setup.exe --UPDATE C:\\", L"C:\\", false, L"", false},
        {L"setup.exe --UPDATE D:\\\\", L"D:\\", false, L"", false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(testing::Message() << std::string(row.line, row.line + wcslen(row.line)).c_str());
        CommandLineOptions options = ParseCommandLine(row.line);
        EXPECT_EQ(TextOf(options.badArgument), L"");
        EXPECT_EQ(options.update, row.updateFolder != nullptr);
        EXPECT_EQ(TextOf(options.updateFolder), row.updateFolder ? row.updateFolder : L"");
        EXPECT_EQ(options.silent, row.silent);
        EXPECT_EQ(TextOf(options.logFile), row.logFile);
        EXPECT_EQ(options.allowDowngrade, row.allowDowngrade);
        EXPECT_EQ(options.run, row.run);
        EXPECT_EQ(options.scope, InstallScope::Script);
        EXPECT_EQ(TextOf(options.folder), L"");
    }
}

// A bad update form does nothing: the start names the argument, with the list of switches.
TEST(ParseCommandLine, RefusesTheUpdateFormsThatNameNoSureFolder)
{
    struct Case {
        const wchar_t* line;
        const wchar_t* bad;
    };
    const Case cases[] = {
        // Unquoted, the folder is its first word, and the rest are no switches.
        {L"setup.exe --UPDATE C:\\Program Files (x86)\\App", L"Files"},
        {L"setup.exe /S --UPDATE", L"--UPDATE"},
        {L"setup.exe --UPDATE Apps\\X", L"Apps\\X"},
        {L"setup.exe --UPDATE /S", L"/S"},
        {L"setup.exe --UPDATE \"\"", L"--UPDATE"},
        {L"setup.exe --UPDATE C:", L"C:"},
        {L"setup.exe --UPDATE C:\\X /D=C:\\Y", L"/D=C:\\Y"},
        {L"setup.exe --UPDATE C:\\X /CURRENTUSER", L"/CURRENTUSER"},
        {L"setup.exe --UPDATE C:\\X /allusers", L"/allusers"},
        {L"setup.exe /ALLUSERS --UPDATE C:\\X", L"--UPDATE"},
        {L"setup.exe --UPDATE C:\\X ::update C:\\X", L"::update"},
        {L"setup.exe --UPDATE C:\\X /whatever", L"/whatever"},
        {L"setup.exe -UPDATE C:\\X", L"-UPDATE"},
        {L"setup.exe /UPDATE C:\\X", L"/UPDATE"},
        {L"setup.exe /ALLOWDOWNGRADE=1", L"/ALLOWDOWNGRADE=1"},
        {L"setup.exe /ALLOWSHARED", L"/ALLOWSHARED"},
        {L"setup.exe /RUN=yes", L"/RUN=yes"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(testing::Message() << std::string(row.line, row.line + wcslen(row.line)).c_str());
        EXPECT_EQ(TextOf(ParseCommandLine(row.line).badArgument), row.bad);
    }
}

TEST(ParseCommandLine, ReadsTheSharedFolderSwitchInAnyCaseAndPlace)
{
    for (const wchar_t* line :
         {L"setup.exe /ALLOWSHAREDFOLDER", L"setup.exe /S /allowSharedFolder /D=C:\\Tools\\X",
          L"setup.exe /AllowSharedFolder --UPDATE C:\\X"}) {
        SCOPED_TRACE(testing::Message() << std::string(line, line + wcslen(line)).c_str());
        CommandLineOptions options = ParseCommandLine(line);
        EXPECT_EQ(TextOf(options.badArgument), L"");
        EXPECT_TRUE(options.allowSharedFolder);
        EXPECT_FALSE(options.allowDowngrade);
    }
    EXPECT_FALSE(ParseCommandLine(L"setup.exe /ALLOWDOWNGRADE /S").allowSharedFolder);
}

// What an elevated copy is given: the line after the program's name and the marker, unchanged, so
// that the copy reads the same switches, the update form's folder with its backslashes too.
TEST(ParseCommandLine, KeepsTheSwitchesForAnElevatedCopy)
{
    CommandLineOptions options = ParseCommandLine(L"\"C:\\setup.exe\" /S /D=C:\\Some Folder");
    EXPECT_EQ(TextOf(options.switches), L"/S /D=C:\\Some Folder");

    const wchar_t* update = L"/S --UPDATE \"C:\\Apps\\X\\\\\" \"/LOG=C:\\a b.log\" /ALLOWDOWNGRADE";
    options = ParseCommandLine((std::wstring(L"setup.exe --ELEVATED ") + update).c_str());
    EXPECT_TRUE(options.elevatedCopy);
    EXPECT_EQ(TextOf(options.switches), update);
    EXPECT_EQ(TextOf(options.updateFolder), L"C:\\Apps\\X");
}

TEST(InstallationLock, OneInstallerOfAProgramAtATime)
{
    InstallationLock first;
    ASSERT_TRUE(first.Take(Str::FromText(L"Tarnwell Lock Test"), true));
    // The names of the list of installed programs ignore case, and so does the lock.
    InstallationLock second;
    EXPECT_FALSE(second.Take(Str::FromText(L"tarnwell lock TEST"), true));
    InstallationLock other;
    EXPECT_TRUE(other.Take(Str::FromText(L"Tarnwell Lock Test 2"), true));
    EXPECT_EQ(TextOf(InstallationLockName(Str::FromText(L"A\\b"))), L"Tarnwell Setup A_B");
}

// Let go by its holder, when it ends or before it starts its elevated copy, the lock is the next
// installer's.
TEST(InstallationLock, IsFreeAgainWhenItsHolderLetsGo)
{
    {
        InstallationLock held;
        ASSERT_TRUE(held.Take(Str::FromText(L"Tarnwell Lock Test 3"), true));
    }
    InstallationLock again;
    EXPECT_TRUE(again.Take(Str::FromText(L"Tarnwell Lock Test 3"), true));
    again.Release();
    InstallationLock next;
    EXPECT_TRUE(next.Take(Str::FromText(L"Tarnwell Lock Test 3"), false));
}

// Another user's program makes the session-wide name first, with an access list that lets nobody
// open it: no installation of either kind is blocked by it.
TEST(InstallationLock, ANameMadeByAnotherUserBlocksNothing)
{
    SECURITY_DESCRIPTOR descriptor;
    InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
    ACL nobody;
    InitializeAcl(&nobody, sizeof nobody, ACL_REVISION);
    SetSecurityDescriptorDacl(&descriptor, TRUE, &nobody, FALSE);
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, &descriptor, FALSE};
    HandleOwner squatter(CreateMutexW(&attributes, TRUE, L"Global\\Tarnwell Setup TARNWELL LOCK TEST 4"));
    ASSERT_TRUE(squatter.IsValid());
    for (bool administrators : {true, false}) {
        InstallationLock lock;
        EXPECT_TRUE(lock.Take(Str::FromText(L"Tarnwell Lock Test 4"), administrators)) << administrators;
    }
}
