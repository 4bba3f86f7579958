#include "core/Win32.h"
#include <gtest/gtest.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <string>
#include <vector>
#include "core/AppContext.h"
#include "core/Language.h"
#include "install/InstallChecks.h"
#include "install/InstallFixture.h"
#include "install/InstallTesting.h"
#include "install/UninstallData.h"
#include "settings/InstallContext.h"

// A second installation of the program over the first: what the new version leaves of the old
// one, which versions may replace which, and the checks that stop a run before it writes anything.
using namespace installtest;

namespace {

const wchar_t kEarlierScript[] = L"copy-files=app.exe|bin\\*|docs\\readme.txt\nversion=1.0";

bool MakeLink(const std::wstring& lnk, const std::wstring& target)
{
    IShellLinkW* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link))))
        return false;
    IPersistFile* file = nullptr;
    bool saved = SUCCEEDED(link->SetPath(target.c_str())) &&
                 SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
                 SUCCEEDED(file->Save(lnk.c_str(), TRUE));
    if (file)
        file->Release();
    link->Release();
    return saved;
}

// A program started from its file and held before its first instruction: its image is mapped, as a
// running program's is. It ends with the test whatever happens.
class RunningProgram {
public:
    explicit RunningProgram(const std::wstring& exe)
    {
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        std::wstring line = L"\"" + exe + L"\"";
        if (!CreateProcessW(exe.c_str(), &line[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                            nullptr, &startup, &process))
            process = {};
    }
    ~RunningProgram()
    {
        End();
        if (process.hProcess) {
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        }
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    bool Started() const { return process.hProcess != nullptr; }
    void End()
    {
        if (process.hProcess && WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) {
            TerminateProcess(process.hProcess, 0);
            WaitForSingleObject(process.hProcess, INFINITE);
        }
    }

private:
    PROCESS_INFORMATION process = {};
};

class UpgradeTest : public InstallTest {
protected:
    UninstallData DataFileContent() const { return UninstallData::Read(Str::FromText(DataFile().c_str())); }

    // The program as version 1.0 put it there, through the engine.
    void InstallEarlierVersion()
    {
        Script(kEarlierScript);
        ASSERT_TRUE(Run().completed);
    }

    // Whether anything in the folder is a file moved aside by a replacement.
    bool HoldsAsideFiles() const
    {
        for (const auto& file : State().files)
            if (file.first.size() > 4 && file.first.compare(file.first.size() - 4, 4, L"$old") == 0)
                return true;
        return false;
    }
};

// Version 2 no longer ships docs\readme.txt: the file stays where version 1 put it, and the data
// file goes on listing it with its folder, so that the uninstaller removes both.
TEST_F(UpgradeTest, AReinstallKeepsWhatTheEarlierVersionInstalledListed)
{
    InstallEarlierVersion();
    Script(L"copy-files=app.exe|bin\\*\nversion=2.0");

    ASSERT_TRUE(Run().completed);

    UninstallData data = DataFileContent();
    EXPECT_EQ(
        TextsOf(data.autoDeleteFiles),
        (std::vector<std::wstring>{L"docs\\readme.txt", L"bin\\sub\\b.dll", L"bin\\a.dll", L"app.exe"}));
    EXPECT_EQ(TextsOf(data.autoDeleteDirectories),
              (std::vector<std::wstring>{L"bin\\sub\\", L"docs\\", L"bin\\"}));
    ExpectInstalled(L"docs\\readme.txt");
    EXPECT_EQ(RegistryValues(HKEY_CURRENT_USER, kProgramKey)[L"DisplayVersion"], Stored(L"2.0"));
}

// The earlier data file lies in a folder that others may write: of its lists only the names that
// stay inside the folder are taken over, and never an uninstaller, which is installed once as such.
TEST_F(UpgradeTest, OnlyNamesInsideTheFolderAreTakenOverFromTheEarlierDataFile)
{
    ASSERT_TRUE(CreateDirectoryW(installDir.c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(DataFile(),
                               "auto-delete-files=..\\outside.txt|C:\\abs.txt|_unsetupu.exe|old.txt\r\n"
                               "auto-delete-directories=..\\up\\|old\\\r\n"
                               "name=Tarnwell Engine Test"));
    Script(L"copy-files=app.exe");

    ASSERT_TRUE(Run().completed);

    UninstallData data = DataFileContent();
    EXPECT_EQ(TextsOf(data.autoDeleteFiles), (std::vector<std::wstring>{L"old.txt", L"app.exe"}));
    EXPECT_EQ(TextsOf(data.autoDeleteDirectories), (std::vector<std::wstring>{L"old\\"}));
}

// /D= with several folders that did not exist: the data file tells the uninstaller how many of the
// folders above the installation folder to remove again; a reinstall that made none keeps the count.
TEST_F(UpgradeTest, TheFoldersMadeAboveTheInstallationFolderAreCounted)
{
    installDir = root + L"\\deep\\a b\\Prog";
    gInstall.installDir = Str::FromText(installDir.c_str());
    InstallEarlierVersion();
    EXPECT_EQ(DataFileContent().createdParentFolders, 2);

    ASSERT_TRUE(Run().completed);
    EXPECT_EQ(DataFileContent().createdParentFolders, 2);
}

struct DowngradeCase {
    const wchar_t* installed;
    const wchar_t* installer;
    bool allowDowngrade;
    bool asked;
    int answer;  // the button chosen when asked
    bool installs;
};

// Only a newer registered version makes the older installer ask, and No (the default) leaves the
// newer one exactly as it was, with its own exit code.
TEST_F(UpgradeTest, AnOlderVersionReplacesANewerOneOnlyWhenTheUserSaysSo)
{
    const DowngradeCase cases[] = {
        {L"2.0", L"1.9", false, true, 1, false},      {L"2.0", L"1.9", false, true, 0, true},
        {L"1.10", L"1.9", false, true, 1, false},     {L"1.9", L"1.10", false, false, 0, true},
        {L"2", L"2.0", false, false, 0, true},        {L"2.0", L"1.9", true, false, 0, true},
        {L"2.0 beta", L"1.0", false, true, 1, false}, {L"beta", L"1.0", false, false, 0, true},
        {L"2.0", L"", false, false, 0, true},
    };
    for (const DowngradeCase& row : cases) {
        std::wstring label = std::wstring(row.installed) + L" -> " + row.installer;
        Reset();
        Script((std::wstring(L"copy-files=app.exe\nversion=") + row.installed).c_str());
        ASSERT_TRUE(Run().completed) << label;
        Script((std::wstring(L"copy-files=app.exe|docs\\readme.txt\nversion=") + row.installer).c_str());
        gInstall.allowDowngrade = row.allowDowngrade;
        InstallationState before = State();

        Outcome outcome = Run({{row.answer, nullptr}});
        gInstall.allowDowngrade = false;

        EXPECT_EQ(outcome.completed, row.installs) << label;
        ASSERT_EQ(!outcome.alerts.empty() && !outcome.alerts[0].buttons.empty(), row.asked) << label;
        if (row.asked) {
            EXPECT_EQ(outcome.alerts[0].message, L"Version " + std::wstring(row.installed) +
                                                     L" of Tarnwell Engine Test is installed, "
                                                     L"which is newer than this installer's version " +
                                                     row.installer +
                                                     L".\n\nInstall the older version over it?")
                << label;
            EXPECT_EQ(outcome.alerts[0].buttons, L"&Yes|+-&No") << label;
        }
        if (row.installs) {
            ExpectInstalled(L"docs\\readme.txt");
        } else {
            EXPECT_EQ(AppContext::Current().exitCode, kExitNewerInstalled) << label;
            EXPECT_EQ(outcome.alerts.size(), 1u) << label;
            ExpectState(before);
        }
    }
}

struct SettingsCase {
    const wchar_t* name;
    const wchar_t* exeFile;
    const wchar_t* message;
};

// Whatever starts the engine (the window, a silent run, an update, the elevated copy), a script
// whose names cannot be used stops it before anything is written: here no file named after
// "..\Evil" appears above the installation folder, and no key or shortcut either.
TEST_F(UpgradeTest, AnUnusableScriptStopsEveryRunBeforeAnythingIsWritten)
{
    // clang-format off
    const SettingsCase cases[] = {
        {L"..\\Evil", L"app.exe", L"The program name \"..\\Evil\" in the \"INSTALL.SCRIPT\" file cannot be a file name: it holds a backslash or a slash."},
        {L"Evil.",    L"app.exe", L"The program name \"Evil.\" in the \"INSTALL.SCRIPT\" file cannot be a file name: it ends with a dot or a blank."},
        {L"",         L"app.exe", L"There is no program name in the \"INSTALL.SCRIPT\" file."},
        {L"Evil",     L"",        L"There is no executable file name in the \"INSTALL.SCRIPT\" file."},
    };
    // clang-format on
    for (bool update : {false, true}) {
        for (const SettingsCase& row : cases) {
            gInstall.programName = Str::FromText(row.name);
            gInstall.exeFile = Str::FromText(row.exeFile);
            gInstall.updateMode = update;
            InstallationState before = State();

            Outcome outcome = Run();

            EXPECT_TRUE(outcome.aborted) << row.name;
            ASSERT_EQ(outcome.alerts.size(), 1u) << row.name;
            EXPECT_EQ(outcome.alerts[0].message, row.message);
            EXPECT_EQ(outcome.alerts[0].title, L"Tarnwell");
            EXPECT_EQ(AppContext::Current().exitCode, kExitStartFailed) << row.name;
            ExpectState(before);
            EXPECT_FALSE(Exists(root + L"\\Evil.uns"));
            EXPECT_FALSE(KeyPresent(HKEY_CURRENT_USER, std::wstring(kUninstallKey) + L"\\.."));
            Reset();
        }
    }
}

// An update brings an installation of the program up to date, and none is made where there is
// none: the folder, the data file and its name must be there.
TEST_F(UpgradeTest, AnUpdateOfAFolderWithoutTheProgramWritesNothing)
{
    const char* const dataFiles[] = {nullptr, "", "name=Another Program"};
    for (bool folder : {false, true}) {
        for (const char* content : dataFiles) {
            if (folder) {
                ASSERT_TRUE(CreateDirectoryW(installDir.c_str(), nullptr));
                if (content)
                    ASSERT_TRUE(WriteFileBytes(DataFile(), content));
            } else if (content) {
                continue;
            }
            gInstall.updateMode = true;
            InstallationState before = State();

            Outcome outcome = Run();

            EXPECT_TRUE(outcome.aborted);
            EXPECT_EQ(AppContext::Current().exitCode, kExitNothingToUpdate);
            ASSERT_EQ(outcome.alerts.size(), 1u);
            EXPECT_EQ(
                outcome.alerts[0].message,
                L"The folder\n" + installDir + L"\nholds no installation of Tarnwell Engine Test to update.");
            ExpectState(before);
            EXPECT_EQ(Exists(installDir), folder);
            Reset();
        }
    }
}

// "C:\...\Prog\" names the folder of the installation as well as "C:\...\Prog" does: the data file
// keeps its name and the entry gets the new version.
TEST_F(UpgradeTest, AnUpdateOfTheFolderWithASeparatorRefreshesTheEntry)
{
    InstallEarlierVersion();
    gInstall.installDir = Str::FromText((installDir + L"\\").c_str());
    gInstall.updateMode = true;
    Script(L"copy-files=app.exe\nversion=1.1");

    ASSERT_TRUE(Run().completed);

    EXPECT_EQ(RegistryValues(HKEY_CURRENT_USER, kProgramKey)[L"DisplayVersion"], Stored(L"1.1"));
    EXPECT_EQ(TextOf(DataFileContent().path), installDir);
}

// A running program can be renamed but not deleted: moved aside, it would stay for good. The user
// is asked to close it instead; Cancel leaves the earlier installation exactly as it was, and once
// the program has ended a Retry leaves nothing aside.
TEST_F(UpgradeTest, ARunningProgramIsNotMovedAsideButAskedAbout)
{
    InstallEarlierVersion();
    wchar_t system[MAX_PATH];
    ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
    ASSERT_TRUE(CopyFileW((std::wstring(system) + L"\\cmd.exe").c_str(), In(L"app.exe").c_str(), FALSE));
    RunningProgram program(In(L"app.exe"));
    ASSERT_TRUE(program.Started());
    InstallationState before = State();
    const std::wstring question = L"The file \"" + In(L"app.exe") + L"\"\nis currently in use";

    Outcome outcome = Run({{1, nullptr}});

    EXPECT_TRUE(outcome.aborted);
    ASSERT_EQ(outcome.alerts.size(), 2u);
    EXPECT_EQ(outcome.alerts[0].message.compare(0, question.size(), question), 0)
        << outcome.alerts[0].message;
    ExpectState(before);

    outcome = Run({{0, [&] { program.End(); }}});

    EXPECT_TRUE(outcome.completed);
    ExpectInstalled(L"app.exe");
    EXPECT_FALSE(HoldsAsideFiles());
}

// Windows 8 and later list only what lies below the Start Menu's Programs folder: the shortcut goes
// there, and one that an earlier version put straight into the Start Menu goes away with the next
// installation, or moves with the next update. A rollback puts it back; one of the same name that
// points elsewhere is another program's and stays.
TEST_F(UpgradeTest, AShortcutStraightInTheStartMenuGivesWayToTheOneInPrograms)
{
    InstallEarlierVersion();
    const std::wstring earlier = LinkPath(CSIDL_STARTMENU);
    ASSERT_TRUE(MakeLink(earlier, In(L"app.exe")));

    // The desktop shortcut comes after the Start Menu's: cancelled there, the run is rolled back.
    ASSERT_TRUE(DeleteFileW(LinkPath(CSIDL_DESKTOPDIRECTORY).c_str()));
    ASSERT_TRUE(CreateDirectoryW(LinkPath(CSIDL_DESKTOPDIRECTORY).c_str(), nullptr));
    InstallationState before = State();
    EXPECT_TRUE(Run({{1, nullptr}}).aborted);
    ExpectState(before);
    ASSERT_TRUE(RemoveDirectoryW(LinkPath(CSIDL_DESKTOPDIRECTORY).c_str()));

    ASSERT_TRUE(Run().completed);
    EXPECT_FALSE(Exists(earlier));
    ExpectLink(CSIDL_PROGRAMS);

    ASSERT_TRUE(DeleteFileW(LinkPath(CSIDL_PROGRAMS).c_str()));
    ASSERT_TRUE(MakeLink(earlier, In(L"app.exe")));
    gInstall.updateMode = true;
    ASSERT_TRUE(Run().completed);
    EXPECT_FALSE(Exists(earlier));
    ExpectLink(CSIDL_PROGRAMS);

    gInstall.updateMode = false;
    ASSERT_TRUE(CreateDirectoryW((root + L"\\Elsewhere").c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(root + L"\\Elsewhere\\other.exe", "another program"));
    ASSERT_TRUE(MakeLink(earlier, root + L"\\Elsewhere\\other.exe"));
    ASSERT_TRUE(Run().completed);
    EXPECT_TRUE(Exists(earlier));
}

}  // namespace
