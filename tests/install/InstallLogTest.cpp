/*
 * Checks the text log that a run of the installer appends to. One fixture opens, writes and closes
 * the log directly in a folder of its own below the temporary one, and catches the errors that
 * refuse a path. Two table tests need no fixture: one judges paths by their form, the other looks
 * up button labels. The last test runs whole installations with a log open and reads it back
 * without the times, which differ from run to run. The log is state shared by the whole process,
 * so a test has to close it before the next one opens its own.
 */
#include "core/Win32.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include "core/Error.h"
#include "install/InstallFixture.h"
#include "install/InstallLog.h"
#include "install/InstallTesting.h"
#include "install/InstallTexts.h"

// What the log of a run holds, and where it may be written: the log's path is chosen by the user
// whose installer an elevated copy runs, so the log reaches a new file or an earlier log of its own,
// and nothing else.
using namespace installtest;

namespace {

class InstallLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = TempFolder() + L"\\tarnwell-log-tests";
        // When the folder is already there this call fails, and the tests go on with the folder as
        // it is.
        CreateDirectoryW(root.c_str(), nullptr);
    }
    void TearDown() override
    {
        // The log is closed first, since an open file can keep itself and its folder from being
        // removed. RemoveDirectoryW takes an empty folder only: a test that makes a file of
        // another name has to add it to the list below.
        InstallLog::Close();
        for (const wchar_t* name : {L"\\setup.log", L"\\second name.log", L"\\win.ini", L"\\empty.txt"})
            DeleteFileW((root + name).c_str());
        RemoveDirectoryW((root + L"\\folder.log").c_str());
        RemoveDirectoryW(root.c_str());
    }

    // The reason the log was refused for, or "" when it opened.
    std::wstring Refusal(const std::wstring& path)
    {
        try {
            InstallLog::Open(Str::FromText(path.c_str()));
        } catch (const ComposedError& error) {
            return error.Text();
        } catch (const Error& error) {
            // This text holds neither the path nor a reason, so such an error fails the checks
            // that search for both.
            return L"error " + std::to_wstring(error.Code());
        }
        // An accepted path leaves the log open; it is closed here so that the next call starts
        // without one.
        InstallLog::Close();
        return L"";
    }

    std::wstring root;
};

// Both the parent and its elevated copy open the same file: the copy continues the parent's log,
// and a later run continues both.
TEST_F(InstallLogTest, ContinuesAnEarlierLogOfItsOwn)
{
    const std::wstring log = root + L"\\setup.log";
    InstallLog::Open(Str::FromText(log.c_str()));
    InstallLog::Write(L"start", L"parent");
    InstallLog::Close();
    InstallLog::Open(Str::FromText(log.c_str()));
    InstallLog::Write(L"start", L"copy");
    InstallLog::Close();
    std::string text = ReadFileBytes(log);
    // The time takes 20 characters and "start: parent" with its line end 15, so the first entry
    // fills 0 to 34. The second starts at 35 and its text at 35 + 20 = 55.
    EXPECT_EQ(text.substr(20, 15), "start: parent\r\n") << text;
    EXPECT_EQ(text.substr(55), "start: copy\r\n") << text;
}

TEST_F(InstallLogTest, RefusesWhatIsNoLogOfItsOwnAndLeavesItAsItWas)
{
    const std::string iniText = "[fonts]\r\n";
    ASSERT_TRUE(WriteFileBytes(root + L"\\win.ini", iniText));
    ASSERT_TRUE(WriteFileBytes(root + L"\\empty.txt", ""));
    ASSERT_TRUE(CreateDirectoryW((root + L"\\folder.log").c_str(), nullptr));
    // An earlier log with a second name: what it is beside this name nobody knows.
    const std::string earlier = "2024-03-01 09:05:07 start: setup.exe\r\n";
    // The content has the form of a genuine entry, so the second name is the one thing left to
    // refuse it for.
    ASSERT_TRUE(WriteFileBytes(root + L"\\setup.log", earlier));
    ASSERT_TRUE(
        CreateHardLinkW((root + L"\\second name.log").c_str(), (root + L"\\setup.log").c_str(), nullptr));
    const struct {
        std::wstring path;
        UiText reason;
    } cases[] = {
        {root + L"\\win.ini", kLogIsForeign},
        {root + L"\\empty.txt", kLogIsForeign},
        {root + L"\\folder.log", kLogIsFolder},
        {root + L"\\second name.log", kLogIsLink},
        {L"NUL", kLogIsDevice},
        {root + L"\\con.txt", kLogIsDevice},
        {root + L"\\COM1", kLogIsDevice},
        {L"\\\\.\\pipe\\tarnwell-log", kLogIsDevice},
        {L"//./NUL", kLogIsDevice},
        {L"\\\\?\\GLOBALROOT\\Device\\Null", kLogIsDevice},
        {L"\\??\\C:\\windows\\win.ini", kLogIsDevice},
    };
    for (const auto& row : cases) {
        std::wstring refusal = Refusal(row.path);
        EXPECT_NE(refusal.find(row.path), std::wstring::npos) << refusal;
        EXPECT_NE(refusal.find(row.reason.Text()), std::wstring::npos) << refusal;
        EXPECT_FALSE(InstallLog::IsOpen());
    }
    // A refusal must come before anything is truncated or appended. Reading setup.log covers
    // "second name.log" too, as both names share one content.
    EXPECT_EQ(ReadFileBytes(root + L"\\win.ini"), iniText);
    EXPECT_EQ(ReadFileBytes(root + L"\\empty.txt"), "");
    EXPECT_EQ(ReadFileBytes(root + L"\\setup.log"), earlier);
}

TEST(CheckLogPathForm, PassesFilesOnDrivesAndSharesOnly)
{
    const struct {
        const wchar_t* path;
        LogFault fault;
    } cases[] = {
        {L"C:\\logs\\setup.log", LogFault::None},
        {L"setup.log", LogFault::None},
        {L"C:\\logs\\console.log", LogFault::None},
        {L"C:\\nul\\setup.log", LogFault::None},
        {L"\\\\server\\share\\setup.log", LogFault::None},
        {L"\\\\?\\C:\\logs\\setup.log", LogFault::None},
        {L"\\\\?\\UNC\\server\\share\\setup.log", LogFault::None},
        {L"C:\\logs\\nul", LogFault::Device},
        {L"C:\\logs\\Aux.log", LogFault::Device},
        {L"C:\\logs\\lpt9 .txt", LogFault::Device},
        {L"C:nul", LogFault::Device},
        {L"\\\\.\\C:", LogFault::Device},
        {L"\\\\.\\PhysicalDrive0", LogFault::Device},
        {L"\\\\?\\GLOBALROOT\\Device\\HarddiskVolume1\\x.log", LogFault::Device},
        {L"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\x.log", LogFault::Device},
        {L"\\\\?\\pipe\\x", LogFault::Device},
        {L"\\??\\C:\\x.log", LogFault::Device},
    };
    for (const auto& row : cases)
        EXPECT_EQ(CheckLogPathForm(Str::FromText(row.path)), row.fault) << TextOf(Str::FromText(row.path));
}

TEST(ButtonLabel, NamesTheChosenButton)
{
    struct Case {
        const wchar_t* buttons;
        int position;
        const wchar_t* label;
    };
    // Positions count from 0 between the bars, and a leading + or - is not part of the label:
    // position 2 of "A|B|-C" gives "C". A position outside the list gives "(none)".
    const Case cases[] = {
        {L"+Retry|-Cancel", 0, L"Retry"},
        {L"+Retry|-Cancel", 1, L"Cancel"},
        {L"+Retry|-Cancel", 2, L"(none)"},
        {L"+Retry|-Cancel", -1, L"(none)"},
        {L"+OK", 0, L"OK"},
        {L"A|B|-C", 2, L"C"},
    };
    for (const Case& row : cases)
        EXPECT_EQ(TextOf(ButtonLabel(row.buttons, row.position)), row.label)
            << row.buttons << " " << row.position;
}

// Every entry starts with its local time, "2024-03-01 09:05:07 ".
bool StartsWithTime(const std::string& line)
{
    const char* shape = "dddd-dd-dd dd:dd:dd ";
    if (line.size() < 20)
        return false;
    for (size_t i = 0; i < 20; i++) {
        bool fits = shape[i] == 'd' ? line[i] >= '0' && line[i] <= '9' : line[i] == shape[i];
        if (!fits)
            return false;
    }
    return true;
}

// Each entry with its time cut off; the further lines of a text as they stand.
std::string LogWithoutTimes(const std::wstring& path)
{
    std::string text = ReadFileBytes(path);
    std::string result;
    size_t start = 0;
    while (start < text.size()) {
        // Without a further line end the count becomes huge and substr stops at the end of the
        // text, which takes the last line whole.
        size_t end = text.find("\r\n", start);
        std::string line = text.substr(start, end - start);
        if (line.compare(0, 4, "    ") != 0)
            EXPECT_TRUE(StartsWithTime(line)) << line;
        // The smaller of 20 and the length keeps substr from throwing on a line too short to hold
        // a time.
        result +=
            (line.compare(0, 4, "    ") == 0 ? line : line.substr(std::min<size_t>(20, line.size()))) + "\n";
        start = end == std::string::npos ? text.size() : end + 2;
    }
    return result;
}

TEST_F(InstallTest, LogHoldsStatusLinesQuestionsAnswersAndTheCauseOfAFailure)
{
    const std::wstring log = root + L"\\install.log";
    InstallLog::Open(Str::FromText(log.c_str()));
    InstallLog::Write(L"start", L"setup.exe");
    ASSERT_TRUE(CreateDirectoryW(installDir.c_str(), nullptr));
    {
        // The file is held for the first run only. The block's end lets it go, so the second run
        // gets past app.exe and reaches corrupt.dat.
        HeldFile held(In(L"app.exe"));
        ASSERT_TRUE(held.IsOpen());
        Run({{1, nullptr}});
    }
    InstallLog::Close();
    // The path is narrowed character by character, which keeps it intact only while it is plain
    // ASCII.
    const std::string inUse =
        "The file \"" + std::string(installDir.begin(), installDir.end()) + "\\app.exe\"";
    // clang-format off
    EXPECT_EQ(LogWithoutTimes(log),
              "start: setup.exe\n"
              "status: Initializing setup, please wait.\n"
              "status: Creating directory...\n"
              "status: Copying files...\n"
              "question: " + inUse + "\n"
              "    is currently in use, or you do not have write access to the directory.\n"
              "    \n"
              "    Please close all programs and press the Retry button "
              "or cancel installation by pressing the Cancel button.\n"
              "answer: Cancel\n"
              "status: Cleaning after a failed installation\n"
              "message: The installation was cancelled. Everything that it had done has been undone.\n");
    // clang-format on

    // Appended to, as an elevated copy does: the error that the rollback never shows is there.
    InstallLog::Open(Str::FromText(log.c_str()));
    Script(L"copy-files=app.exe|corrupt.dat");
    Run();
    InstallLog::Close();
    std::string text = LogWithoutTimes(log);
    // Found at 0, the first run's entries still begin the log: the second opening appended and did
    // not start over.
    EXPECT_EQ(text.find("start: setup.exe\nstatus: Initializing"), 0u);
    EXPECT_NE(text.find("error: Corrupted file \"corrupt.dat\". (code -300)\n"), std::string::npos) << text;
    // Nothing is written while no log is open.
    Run();
    EXPECT_EQ(LogWithoutTimes(log), text);
}
}  // namespace
