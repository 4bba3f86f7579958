/*
 * Runs the uninstaller against real files, registry keys and shortcuts in a scratch folder and
 * checks what went and what stayed. The fixture builds one installation per test, for one user or
 * for all users, and describes it in a vector of data file lines. A test typically changes a line,
 * calls WriteData, runs the uninstaller with recorded answers and then looks at the system. A
 * finished removal deletes the data file too, so it has to be written again before another run. A
 * derived fixture adds a PATH entry and file types, and saves the real PATH so that it can be put
 * back.
 */
#include "core/Win32.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "install/InstallJournal.h"
#include "install/JournalPlace.h"
#include "install/Shortcuts.h"
#include "uninstall/Uninstaller.h"
#include "uninstall/UninstallTesting.h"

using namespace uninstalltest;

namespace {

// Serves as the registry key's name, the shortcuts' file name and the name line of the data file;
// the three must agree for the uninstaller to find them.
const wchar_t kName[] = L"Tarnwell Uninstall Test";

void PutUtf8File(const std::wstring& path, const std::wstring& text)
{
    PutFile(path, Utf8Of(text));
}

// An installation as the installer leaves it, with what the program and its user added later,
// in a scratch folder beside a file that no uninstallation may touch.
class UninstallerTest : public testing::TestWithParam<bool> {
protected:
    // The order matters: the paths come first, then the files, then the data file and the key and
    // shortcuts that refer to them.
    void SetUp() override
    {
        perUser = GetParam();
        base = ScratchFolder(perUser ? L"per-user" : L"all-users");
        folder = base + L"\\Example";
        CreateDirectoryW(folder.c_str(), nullptr);
        dataFile = In(L"Example.uns");
        self = In(L"_unsetupu.exe");
        outside = base + L"\\outside.txt";
        PutFile(outside);
        for (const wchar_t* file :
             {L"app.exe", L"readme.txt", L"bin\\a.dll", L"bin\\sub\\b.dll", L"_unsetupu.exe",
              L"logs\\run.log", L"logs\\old.LOG", L"logs\\keep.txt", L"x.tmp", L"saves\\game.sav",
              L"cache\\index.bin", L"cache\\deep\\blob.bin", L"bin\\user-note.txt"})
            PutFile(In(file));
        // Tests replace single lines by index (0 is the path, 1 the listed files, 3 the patterns,
        // 4 the user's files, 5 the whole folders, 7 the name), so new lines belong at the end.
        lines = {L"path=" + folder,
                 L"auto-delete-files=bin\\sub\\b.dll|bin\\a.dll|readme.txt|app.exe",
                 L"auto-delete-directories=bin\\sub\\|bin\\",
                 L"delete-files=logs\\*.log|*.tmp",
                 L"ask-delete-files=saves\\*.sav",
                 L"delete-directories=cache\\",
                 L"exe-file=app.exe",
                 std::wstring(L"name=") + kName};
        // Present for one scope only, so whatever is appended later has a different index in each
        // scope and is best counted from the end.
        if (perUser)
            lines.push_back(L"private-install=1");
        WriteData();
        // The command has the form "folder\_unsetupu.exe" "folder\Example.uns", each path in its
        // own quotes because paths may hold spaces.
        RegisterProgram(Hive(), kName, L"\"" + self + L"\" \"" + dataFile + L"\"", In(L"app.exe"));
        for (const std::wstring& lnk : Shortcuts())
            ASSERT_TRUE(MakeShortcut(lnk, In(L"app.exe")));
    }

    // The key and the shortcuts live outside the scratch folder, so they are deleted one by one.
    // googletest calls this after a failed test too, and deleting what is already gone does no
    // harm.
    void TearDown() override
    {
        DeleteKey(Hive(), kName);
        for (const std::wstring& lnk : Shortcuts())
            DeleteFileW(lnk.c_str());
        RemoveTree(base);
    }

    std::wstring In(const std::wstring& relative) const { return folder + L"\\" + relative; }
    // The all-users scope writes to HKEY_LOCAL_MACHINE, so these tests need the rights for that.
    HKEY Hive() const { return perUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE; }
    // Where the installer puts the shortcuts, and where earlier versions put the Start Menu's.
    std::vector<std::wstring> Shortcuts() const
    {
        // Begins with the separator because the folder path is put directly in front of it.
        std::wstring lnk = std::wstring(L"\\") + kName + L".lnk";
        std::vector<std::wstring> shortcuts;
        for (int csidl : {StartMenuFolder(perUser), EarlierStartMenuFolder(perUser), DesktopFolder(perUser)})
            shortcuts.push_back(SpecialFolder(csidl) + lnk);
        return shortcuts;
    }

    // A change to lines has no effect until this is called. It replaces the data file on disk, or
    // makes it again after a run has removed it.
    void WriteData()
    {
        std::wstring text;
        // The separator goes in front of every line but the first, so "a" and "b" become "a\r\nb"
        // with no line break at the end.
        for (const std::wstring& line : lines)
            text += (text.empty() ? L"" : L"\r\n") + line;
        PutUtf8File(dataFile, text);
    }

    // The uninstaller's own path is a parameter because the test program is the running process;
    // tests pass other spellings or another place to see which file is spared.
    UninstallResult Run(const std::wstring& selfPath)
    {
        return RunUninstall(StrOf(dataFile), StrOf(selfPath), answers);
    }

    // Looks at one file for each kind of list, as well as the data file, the key and the
    // shortcuts, so a removal that began by any of these ways shows up.
    void ExpectUntouched()
    {
        for (const wchar_t* file : {L"app.exe", L"bin\\sub\\b.dll", L"logs\\run.log", L"saves\\game.sav",
                                    L"cache\\deep\\blob.bin", L"Example.uns"})
            EXPECT_TRUE(Exists(In(file))) << file;
        EXPECT_TRUE(Exists(outside));
        EXPECT_TRUE(KeyPresent(Hive(), kName));
        for (const std::wstring& lnk : Shortcuts())
            EXPECT_TRUE(Exists(lnk));
    }

    bool perUser = false;
    std::wstring base, folder, dataFile, self, outside;
    std::vector<std::wstring> lines;
    RecordedAnswers answers;
};

// Every test of the fixture runs twice, as PerUser and as AllUsers, and the parameter decides the
// hive, the shell folders and the private-install line.
INSTANTIATE_TEST_SUITE_P(Scopes, UninstallerTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "PerUser" : "AllUsers";
                         });

}  // namespace

TEST_P(UninstallerTest, RemovesWhatTheInstallationMadeAndKeepsWhatItDidNot)
{
    UninstallResult result = Run(self);

    EXPECT_EQ(result.outcome, UninstallOutcome::Removed);
    EXPECT_EQ(result.remaining.Count(), 0);
    EXPECT_EQ(result.ExitCode(), 0);
    // The whole log is compared, so an unexpected question about a locked file or a refusal would
    // fail the test as well.
    EXPECT_EQ(answers.log,
              (std::vector<std::wstring>{std::wstring(L"confirm ") + kName, L"user files saves\\game.sav"}));
    EXPECT_FALSE(KeyPresent(Hive(), kName));
    for (const std::wstring& lnk : Shortcuts())
        EXPECT_FALSE(Exists(lnk)) << lnk.c_str();
    // bin\sub goes because its one file was listed, old.LOG shows that patterns ignore letter
    // case, and cache goes with files that no list names.
    for (const wchar_t* gone : {L"app.exe", L"readme.txt", L"bin\\a.dll", L"bin\\sub", L"logs\\run.log",
                                L"logs\\old.LOG", L"x.tmp", L"cache", L"Example.uns"})
        EXPECT_FALSE(Exists(In(gone))) << gone;
    // The user's note keeps its folder; the user's saved game was kept by the answer; the running
    // uninstaller is left for its own removal.
    for (const wchar_t* kept :
         {L"bin\\user-note.txt", L"logs\\keep.txt", L"saves\\game.sav", L"_unsetupu.exe"})
        EXPECT_TRUE(Exists(In(kept))) << kept;
    EXPECT_TRUE(Exists(outside));
}

// An update killed half-way had replaced the data file by its own, which lists a file of the new
// version only, and had made that file: the uninstaller first puts the earlier installation back,
// and then removes what its data file lists.
TEST_P(UninstallerTest, AKilledUpdateIsRolledBackBeforeTheRemoval)
{
    {
        // The journal object ends with this block, so the run below meets only what it left on
        // disk, as after a killed process.
        InstallJournal journal(StrOf(folder), true);
        // ClearForNewFile comes before each write of the same path, so the earlier file is already
        // aside when the new one takes its name.
        journal.ClearForNewFile(StrOf(dataFile));
        PutFile(dataFile, "path=" + std::string(folder.begin(), folder.end()) +
                              "\r\nauto-delete-files=fresh.txt|app.exe\r\nauto-delete-directories=\r\n"
                              "exe-file=app.exe\r\nname=Tarnwell Uninstall Test");
        journal.ClearForNewFile(StrOf(In(L"fresh.txt")));
        PutFile(In(L"fresh.txt"));
    }

    UninstallResult result = Run(self);

    EXPECT_EQ(result.outcome, UninstallOutcome::Removed);
    // readme.txt and bin\a.dll are listed in the earlier data file alone, so their absence shows
    // that it was restored. fresh.txt is missing from that list, so its absence shows the
    // rollback.
    for (const wchar_t* gone : {L"app.exe", L"readme.txt", L"bin\\a.dll", L"fresh.txt", L"Example.uns"})
        EXPECT_FALSE(Exists(In(gone))) << gone;
    EXPECT_FALSE(Exists(JournalPathFor(StrOf(folder), true).Text()));
    WIN32_FIND_DATAW found;
    // Searches the top of the installation folder for files whose names end in $old; the search
    // also fails, as wanted, if the folder itself is gone.
    HANDLE find = FindFirstFileW(In(L"*$old").c_str(), &found);
    EXPECT_EQ(find, INVALID_HANDLE_VALUE) << "moved aside and left: " << found.cFileName;
    if (find != INVALID_HANDLE_VALUE)
        FindClose(find);
}

TEST_P(UninstallerTest, UserFilesGoOnlyWhenTheUserSaysSoAndKeepTheirFolder)
{
    // cache\index.bin is now both a user's file and inside a folder to delete whole, and the
    // user's answer must win. saves\none.sav does not exist, so the question must not mention it.
    lines[4] = L"ask-delete-files=saves\\*.sav|cache\\index.bin|saves\\none.sav";
    WriteData();
    UninstallResult kept = Run(self);
    EXPECT_EQ(answers.log.back(), L"user files saves\\game.sav cache\\index.bin");
    EXPECT_EQ(kept.ExitCode(), 0);
    EXPECT_TRUE(Exists(In(L"cache\\index.bin")));
    // The rest of cache still goes; only the file that was asked about holds the folder.
    EXPECT_FALSE(Exists(In(L"cache\\deep")));
    EXPECT_TRUE(Exists(In(L"saves\\game.sav")));

    // The first run removed the data file. The second one finds the files kept before and is now
    // told to delete them.
    WriteData();
    answers.removeUserFiles = true;
    Run(self);
    EXPECT_FALSE(Exists(In(L"cache")));
    EXPECT_FALSE(Exists(In(L"saves"))) << "the folder of the deleted user files stays behind empty";
}

// Named in the lists, in another letter case or by its short name, the running uninstaller is still
// itself and stays for its own removal.
TEST_P(UninstallerTest, TheUninstallerSparesItselfUnderAnyOfItsNames)
{
    wchar_t shortName[MAX_PATH + 1] = {};
    // The file must exist for the system to know its short name; zero means failure. On a volume
    // without short names the long path comes back, and the test still holds.
    ASSERT_NE(GetShortPathNameW(self.c_str(), shortName, MAX_PATH + 1), 0u);
    std::wstring shortForm = shortName;
    // Takes the part behind the last separator: C:\T\_UNSET~1.EXE would give _UNSET~1.EXE, as the
    // lists hold names relative to the folder.
    std::wstring listedShort = shortForm.substr(shortForm.find_last_of(L'\\') + 1);
    lines[1] = L"auto-delete-files=_UNSETUPU.EXE|" + listedShort + L"|app.exe";
    // The running program is given once by its long and once by its short path, while the list
    // holds both forms each time. The first round removes app.exe and the data file, so both are
    // put back.
    for (const std::wstring& selfPath : {self, shortForm}) {
        SCOPED_TRACE(testing::PrintToString(selfPath));
        PutFile(In(L"app.exe"));
        WriteData();
        UninstallResult result = Run(selfPath);
        EXPECT_EQ(result.remaining.Count(), 0);
        EXPECT_TRUE(Exists(In(L"_unsetupu.exe")));
        EXPECT_FALSE(Exists(In(L"app.exe")));
    }
}

TEST_P(UninstallerTest, TheFolderGoesWhenNothingIsLeftInIt)
{
    // Deletes by hand what an ordinary run keeps, so that nothing is left to hold the folder.
    for (const wchar_t* file :
         {L"bin\\user-note.txt", L"logs\\keep.txt", L"saves\\game.sav", L"_unsetupu.exe"})
        DeleteFileW(In(file).c_str());
    // logs and saves are listed too, since an empty subfolder would be enough to keep the
    // installation folder.
    lines[5] = L"delete-directories=cache\\|logs\\|saves\\";
    WriteData();
    // Nothing exists at this path; it merely tells the uninstaller that it does not run from the
    // folder it removes.
    UninstallResult result = Run(base + L"\\elsewhere\\_unsetupu.exe");
    EXPECT_EQ(result.ExitCode(), 0);
    EXPECT_FALSE(Exists(folder));
    EXPECT_TRUE(Exists(outside));
}

TEST_P(UninstallerTest, AFileInUseIsRetriedOrSkippedAndReported)
{
    // The retry round comes first and deletes app.exe and the data file, so each round starts by
    // writing them again.
    for (bool retry : {true, false}) {
        SCOPED_TRACE(retry ? "retry" : "skip");
        WriteData();
        PutFile(In(L"app.exe"));
        // Without FILE_SHARE_DELETE in the sharing mode, deleting the file fails for as long as
        // this handle is open.
        HANDLE open = CreateFileW(In(L"app.exe").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(open, INVALID_HANDLE_VALUE);
        answers.log.clear();
        answers.retry = retry;
        // Retrying after the program has closed the file succeeds.
        answers.onLocked = [&] {
            if (retry)
                CloseHandle(open);
        };
        UninstallResult result = Run(self);
        // The handle is closed once in either round: by onLocked when retrying, here when
        // skipping, where it must stay open until the run is over.
        if (!retry)
            CloseHandle(open);
        // One question per file: after a successful retry or a skip it is not asked again.
        EXPECT_EQ(std::count(answers.log.begin(), answers.log.end(), L"locked " + In(L"app.exe")), 1);
        EXPECT_EQ(Exists(In(L"app.exe")), !retry);
        EXPECT_EQ(result.remaining.Count(), retry ? 0 : 1);
        if (!retry)
            EXPECT_EQ(TextOf(result.remaining.At(0)), In(L"app.exe"));
        // A file left behind turns the exit code into 1 even though the removal went on to its
        // end.
        EXPECT_EQ(result.ExitCode(), retry ? 0 : 1);
        EXPECT_FALSE(Exists(In(L"readme.txt"))) << "the rest goes on after the question";
    }
}

TEST_P(UninstallerTest, NoRemovesNothing)
{
    answers.confirm = false;
    UninstallResult result = Run(self);
    EXPECT_EQ(result.outcome, UninstallOutcome::Cancelled);
    EXPECT_EQ(result.ExitCode(), 1);
    ExpectUntouched();
}

// Key and shortcuts carry this program's name but point into another folder, so the name alone
// must not be enough to delete them.
TEST_P(UninstallerTest, TheKeyAndShortcutsOfAnotherInstallationStay)
{
    std::wstring other = base + L"\\Other";
    // Writes over the values that SetUp registered; the folder Other is never made, as only the
    // paths count.
    RegisterProgram(Hive(), kName, L"\"" + other + L"\\_unsetupu.exe\" \"" + other + L"\\Example.uns\"",
                    other);
    for (const std::wstring& lnk : Shortcuts())
        ASSERT_TRUE(MakeShortcut(lnk, other + L"\\app.exe"));
    UninstallResult result = Run(self);
    EXPECT_EQ(result.ExitCode(), 0);
    EXPECT_TRUE(KeyPresent(Hive(), kName));
    for (const std::wstring& lnk : Shortcuts())
        EXPECT_TRUE(Exists(lnk));
    EXPECT_FALSE(Exists(In(L"app.exe")));
}

TEST_P(UninstallerTest, AHostileDataFileRemovesNothing)
{
    wchar_t windows[MAX_PATH] = {};
    // Asks the system for its folder, so the case holds wherever Windows is installed.
    GetWindowsDirectoryW(windows, MAX_PATH);
    // One bad line for the data file: the index of the line it replaces, its text, and the fault
    // that the check must report.
    struct Case {
        size_t line;
        std::wstring text;
        DataFault fault;
    };
    const Case cases[] = {
        {0, L"path=C:\\", DataFault::FolderIsRoot},
        {0, L"path=" + std::wstring(windows), DataFault::ProtectedFolder},
        {0, L"path=" + base, DataFault::DataFileElsewhere},
        {1, L"auto-delete-files=app.exe|..\\outside.txt", DataFault::BadItem},
        {3, L"delete-files=..\\..\\*", DataFault::BadItem},
        {5, L"delete-directories=bin\\..\\..\\", DataFault::BadItem},
        {7, L"name=..\\..\\Example", DataFault::BadName},
    };
    for (const Case& c : cases) {
        // The copy brings the good lines back once the bad file is written, so each case has
        // exactly one fault.
        std::vector<std::wstring> saved = lines;
        lines[c.line] = c.text;
        WriteData();
        lines = saved;
        answers.log.clear();
        UninstallResult result = Run(self);
        EXPECT_EQ(result.outcome, UninstallOutcome::Refused) << c.text.c_str();
        EXPECT_EQ(result.ExitCode(), 1);
        // A single entry means that the refusal came before any question, even the first
        // confirmation.
        ASSERT_EQ(answers.log.size(), 1u);
        // The prefix is 10 characters for a one-digit fault: 8 for "refused " with its space, 1
        // digit and 1 space. The subject behind it is not compared, and a fault numbered 10 or
        // more would need a longer prefix.
        EXPECT_EQ(answers.log[0].substr(0, 10), L"refused " + std::to_wstring(int(c.fault)) + L" ")
            << c.text.c_str();
        ExpectUntouched();
    }
}

TEST_P(UninstallerTest, AnUnreadableDataFileIsReported)
{
    DeleteFileW(dataFile.c_str());
    UninstallResult result = Run(self);
    EXPECT_EQ(result.outcome, UninstallOutcome::Unreadable);
    EXPECT_EQ(result.ExitCode(), 1);
    // 2 is the system's ERROR_FILE_NOT_FOUND, passed on as the error's code.
    EXPECT_EQ(answers.log, std::vector<std::wstring>{L"unreadable 2"});
    EXPECT_TRUE(Exists(In(L"app.exe")));
}

// What the system shows as a link is removed as a link and never entered, wherever it is met: as
// a listed folder (named with its final separator), inside a listed folder, on the way to a listed
// file, and as the installation folder itself. The injected links are real folders, so whatever
// the uninstaller deletes behind them shows.
TEST_P(UninstallerTest, LinksAreNeverFollowed)
{
    // These files lie behind the coming links and match what the data file deletes, so they
    // survive only if the links are not entered.
    PutFile(In(L"cache\\deep\\kept.bin"));
    PutFile(In(L"logs\\linked\\kept.log"));
    lines[3] = L"delete-files=logs\\linked\\*.log|*.tmp";
    lines[5] = L"delete-directories=cache\\|bin\\sub\\";
    WriteData();
    {
        // The links are in place for this run alone; the checks after the block look at the real
        // folders again.
        InjectedLinks links({In(L"cache\\deep"), In(L"logs\\linked"), In(L"bin\\sub")});
        Run(self);
    }
    for (const wchar_t* kept :
         {L"cache\\deep\\blob.bin", L"cache\\deep\\kept.bin", L"logs\\linked\\kept.log", L"bin\\sub\\b.dll"})
        EXPECT_TRUE(Exists(In(kept))) << kept;
    // Ordinary items beside the links must still go, which shows that the run did its work and did
    // not simply refuse.
    EXPECT_FALSE(Exists(In(L"cache\\index.bin")));
    EXPECT_FALSE(Exists(In(L"x.tmp")));

    // The first run deleted app.exe, so it is put back to show that the refused runs leave it
    // alone.
    PutFile(In(L"app.exe"));
    // A final separator can make the system look through a link instead of at it, so both
    // spellings of the path must be refused.
    for (const std::wstring& path : {folder, folder + L"\\"}) {
        lines[0] = L"path=" + path;
        WriteData();
        answers.log.clear();
        InjectedLinks links({folder});
        UninstallResult result = Run(self);
        EXPECT_EQ(result.outcome, UninstallOutcome::Refused) << path.c_str();
        ASSERT_EQ(answers.log.size(), 1u);
        EXPECT_EQ(answers.log[0].substr(0, 10),
                  L"refused " + std::to_wstring(int(DataFault::FolderIsLink)) + L" ");
        EXPECT_TRUE(Exists(In(L"app.exe")));
    }
}

// A Polish name in the program and in its folder: the shortcuts point into the folder with every
// letter, so they go with the rest.
TEST(Uninstaller, PolishNamesLeaveNothing)
{
    // The letters go beyond any one Western code page, so a step that narrowed the text would
    // damage the paths and leave something behind.
    const std::wstring name = L"Księgowość Łódź";
    const std::wstring base = ScratchFolder(L"polish");
    const std::wstring folder = base + L"\\Zażółć " + name;
    const std::wstring exe = folder + L"\\Gęślą jaźń.exe";
    const std::wstring dataFile = folder + L"\\" + name + L".uns";
    CreateDirectoryW(folder.c_str(), nullptr);
    PutFile(exe);
    std::wstring text = L"path=" + folder +
                        L"\r\nauto-delete-files=Gęślą jaźń.exe\r\nexe-file=Gęślą jaźń.exe\r\nname=" + name +
                        L"\r\nprivate-install=1";
    PutUtf8File(dataFile, text);
    RegisterProgram(HKEY_CURRENT_USER, name, L"\"" + folder + L"\\_unsetupu.exe\" \"" + dataFile + L"\"",
                    exe);
    std::vector<std::wstring> shortcuts;
    // private-install=1 makes this a per-user installation, so its shortcuts belong in the user's
    // own Start Menu and desktop.
    for (int csidl : {CSIDL_PROGRAMS, CSIDL_DESKTOPDIRECTORY}) {
        shortcuts.push_back(SpecialFolder(csidl) + L"\\" + name + L".lnk");
        ASSERT_TRUE(MakeShortcut(shortcuts.back(), exe));
    }
    RecordedAnswers answers;
    // The uninstaller's path is outside the folder, so the folder itself can go.
    UninstallResult result = RunUninstall(StrOf(dataFile), StrOf(base + L"\\_unsetupu.exe"), answers);
    EXPECT_EQ(result.ExitCode(), 0);
    for (const std::wstring& lnk : shortcuts) {
        EXPECT_FALSE(Exists(lnk));
        // There is no fixture to clean up here, so the shortcuts, and the key below, are deleted
        // again in case a check failed.
        DeleteFileW(lnk.c_str());
    }
    EXPECT_FALSE(KeyPresent(HKEY_CURRENT_USER, name));
    EXPECT_FALSE(Exists(folder));
    DeleteKey(HKEY_CURRENT_USER, name);
    RemoveTree(base);
}

// An uninstaller that runs from elsewhere removes the installation folder itself, and with it the
// parents that the data file counts, as far as they are empty.
TEST(Uninstaller, TheParentsThatTheInstallationMadeGoWithItsFolder)
{
    const std::wstring base = ScratchFolder(L"parents-of-installation");
    const std::wstring outer = base + L"\\deep";
    const std::wstring inner = outer + L"\\a b";
    const std::wstring folder = inner + L"\\App";
    const std::wstring dataFile = folder + L"\\App.uns";
    // Keeps base from ever being empty, so a count that reaches this far must stop here.
    PutFile(base + L"\\notes.txt");
    struct Case {
        const wchar_t* count;
        bool innerGoes;
        bool outerGoes;
    };
    // The parents from the inside out are "a b", "deep" and base. No count removes none of them, 1
    // removes "a b", and 3 removes "a b" and "deep" but stops at base, which holds notes.txt.
    const Case cases[] = {{L"", false, false}, {L"1", true, false}, {L"3", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.count)));
        // Makes the folder and its parents again, since the round before may have removed them.
        PutFile(folder + L"\\app.exe");
        PutUtf8File(dataFile, L"path=" + folder +
                                  L"\r\nauto-delete-files=app.exe\r\nname=Tarnwell Parents Test\r\n"
                                  L"private-install=1\r\ncreated-parent-folders=" +
                                  c.count);
        RecordedAnswers answers;
        UninstallResult result = RunUninstall(StrOf(dataFile), StrOf(base + L"\\_unsetupu.exe"), answers);
        EXPECT_EQ(result.ExitCode(), 0);
        EXPECT_FALSE(Exists(folder));
        EXPECT_EQ(Exists(inner), !c.innerGoes);
        EXPECT_EQ(Exists(outer), !c.outerGoes);
        EXPECT_TRUE(Exists(base + L"\\notes.txt"));
    }
    RemoveTree(base);
}

namespace {

// A text value of a key, or absent (empty type).
struct KeyText {
    DWORD type = 0;
    std::wstring text;
    bool operator==(const KeyText& other) const { return type == other.type && text == other.text; }
};

KeyText ReadKeyText(HKEY hive, const std::wstring& keyPath, const wchar_t* name)
{
    KeyText value;
    HKEY key;
    if (RegOpenKeyExW(hive, keyPath.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return value;
    wchar_t data[4096] = {};
    // Holds back one character of the zeroed buffer, so the text always ends in a null.
    DWORD bytes = sizeof data - sizeof(wchar_t);
    if (RegQueryValueExW(key, name, nullptr, &value.type, reinterpret_cast<BYTE*>(data), &bytes) ==
        ERROR_SUCCESS)
        value.text.assign(data, bytes / sizeof(wchar_t));
    RegCloseKey(key);
    return value;
}

void WriteKeyText(HKEY hive, const std::wstring& keyPath, const wchar_t* name, const KeyText& value)
{
    HKEY key;
    // A failed assertion leaves this helper but not its caller; googletest still marks the test as
    // failed.
    ASSERT_EQ(RegCreateKeyExW(hive, keyPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // An absent value is put back by deleting it, which lets TearDown restore a Path that did not
    // exist before.
    if (value.type == 0)
        RegDeleteValueW(key, name);
    else
        RegSetValueExW(key, name, 0, value.type, reinterpret_cast<const BYTE*>(value.text.data()),
                       DWORD(value.text.size() * sizeof(wchar_t)));
    RegCloseKey(key);
}

bool RegistryKeyPresent(HKEY hive, const std::wstring& keyPath)
{
    HKEY key;
    if (RegOpenKeyExW(hive, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

std::wstring Terminated(const std::wstring& text)
{
    // Built from a count and a character because a literal L"\0" would be read as an empty string
    // and add nothing.
    return text + std::wstring(1, L'\0');
}

const std::wstring kClasses = L"Software\\Classes\\";
const std::wstring kProgId = L"TarnwellUninstallTest.File";

// The installation had appended its bin folder to PATH and registered .abc, whose key was there,
// and .abd, whose key it made; the user has added to both since.
class UninstallAdditionsTest : public UninstallerTest {
protected:
    void SetUp() override
    {
        // Must come first: it sets the scope and the folder that everything below uses, and fills
        // the lines that are added to.
        UninstallerTest::SetUp();
        environment = Hive() == HKEY_LOCAL_MACHINE
                          ? L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment"
                          : L"Environment";
        // Read before the next step overwrites the real Path, since TearDown relies on this copy.
        savedPath = ReadKeyText(Hive(), environment, L"Path");
        // The installation's entry stands between two others, so its removal has to join them
        // correctly.
        WriteKeyText(Hive(), environment, L"Path",
                     {REG_EXPAND_SZ, Terminated(L"C:\\before;" + In(L"bin") + L";C:\\added-since")});
        const std::wstring command = L"\"" + In(L"app.exe") + L"\" \"%1\"";
        WriteKeyText(Hive(), kClasses + kProgId + L"\\shell\\open\\command", L"",
                     {REG_SZ, Terminated(command)});
        for (const wchar_t* type : {L".abc", L".abd"}) {
            WriteKeyText(Hive(), kClasses + type, L"", {REG_SZ, Terminated(kProgId)});
            WriteKeyText(Hive(), kClasses + type + L"\\OpenWithProgids", kProgId.c_str(), {REG_NONE, L""});
        }
        WriteKeyText(Hive(), kClasses + L".abc\\OpenWithProgids", L"Other.File", {REG_NONE, L""});
        // A test finds these three lines by counting from the end, so keep their order and add
        // nothing behind them without adjusting it.
        lines.push_back(L"path-entry=" + In(L"bin"));
        lines.push_back(L"file-types=.abc|.abd");
        lines.push_back(L"file-type-keys=.abd");
        WriteData();
    }

    void TearDown() override
    {
        // The real Path comes back first, whatever the test did to it.
        WriteKeyText(Hive(), environment, L"Path", savedPath);
        for (const std::wstring& name : {kProgId, std::wstring(L".abc"), std::wstring(L".abd")})
            RegDeleteTreeW(Hive(), (kClasses + name).c_str());
        UninstallerTest::TearDown();
    }

    std::wstring environment;
    KeyText savedPath;
};

INSTANTIATE_TEST_SUITE_P(Scopes, UninstallAdditionsTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "PerUser" : "AllUsers";
                         });

}  // namespace

TEST_P(UninstallAdditionsTest, TakesBackItsPathEntryAndFileTypesAndNothingElse)
{
    UninstallResult result = Run(self);
    EXPECT_EQ(result.remaining.Count(), 0);
    // Taking the middle entry out takes one semicolon with it, and the value stays REG_EXPAND_SZ,
    // so variables in other entries keep working.
    EXPECT_EQ(ReadKeyText(Hive(), environment, L"Path"),
              (KeyText{REG_EXPAND_SZ, Terminated(L"C:\\before;C:\\added-since")}));
    EXPECT_FALSE(RegistryKeyPresent(Hive(), kClasses + kProgId));
    // The key that was there stays with what others put in it; the one the installation made goes.
    EXPECT_EQ(ReadKeyText(Hive(), kClasses + L".abc", L"").type, 0u);
    EXPECT_EQ(ReadKeyText(Hive(), kClasses + L".abc\\OpenWithProgids", kProgId.c_str()).type, 0u);
    EXPECT_EQ(ReadKeyText(Hive(), kClasses + L".abc\\OpenWithProgids", L"Other.File").type, DWORD(REG_NONE));
    EXPECT_FALSE(RegistryKeyPresent(Hive(), kClasses + L".abd"));
}

// The data file is anybody's to write: a PATH entry outside the folder and a ProgID that starts a
// program elsewhere stay.
TEST_P(UninstallAdditionsTest, LeavesWhatIsNotTheInstallationsOwn)
{
    // The Path as SetUp left it, to be found unchanged after the run.
    const KeyText path = ReadKeyText(Hive(), environment, L"Path");
    // The third line from the end is the path-entry line in both scopes: index 9 of 12 per user, 8
    // of 11 for all users. C:\before really is in the Path, so it stays because it lies outside
    // the folder, not because it was not found.
    lines[lines.size() - 3] = L"path-entry=C:\\before";
    WriteData();
    const std::wstring elsewhere = L"\"C:\\Elsewhere\\app.exe\" \"%1\"";
    // Replaces the command that SetUp wrote, so the ProgID no longer starts anything in the
    // installation folder.
    WriteKeyText(Hive(), kClasses + kProgId + L"\\shell\\open\\command", L"",
                 {REG_SZ, Terminated(elsewhere)});
    UninstallResult result = Run(self);
    EXPECT_EQ(result.outcome, UninstallOutcome::Removed);
    EXPECT_EQ(ReadKeyText(Hive(), environment, L"Path"), path);
    EXPECT_EQ(ReadKeyText(Hive(), kClasses + kProgId + L"\\shell\\open\\command", L"").text,
              Terminated(elsewhere));
    // .abd is listed as a key the installation made, yet it keeps its ProgID because that ProgID
    // now belongs to another program.
    EXPECT_EQ(ReadKeyText(Hive(), kClasses + L".abd", L"").text, Terminated(kProgId));
}
