#include "core/Win32.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "core/Error.h"
#include "core/ErrorMessage.h"
#include "install/InstallFixture.h"
#include "install/InstallJournal.h"
#include "files/AccessList.h"
#include "install/DestinationRule.h"
#include "settings/TestKeys.h"

using namespace installtest;

namespace {

uint64_t FileSize(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return 0;
    return uint64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
}

// The message of what Recover raised; empty when it raised nothing.
std::wstring RecoverMessage(const std::wstring& folder)
{
    try {
        InstallJournal::Recover(StrOf(folder), StrOf(kProgram), true);
    } catch (const Error& error) {
        EXPECT_EQ(error.Code(), ComposedError(L"").Code());
        return TextOf(ErrorMessage(error));
    }
    return std::wstring();
}

class InstallJournalTest : public InstallTest {
protected:
    std::wstring Journal() const { return JournalOf(installDir); }
};

// The journal of a killed run names paths that cannot be files: their deletion is done, and the
// journal does not stop every later run.
TEST_F(InstallJournalTest, APathThatCannotExistCountsAsGone)
{
    ASSERT_TRUE(CreateDirectoryW(installDir.c_str(), nullptr));
    std::string folder(installDir.begin(), installDir.end());
    for (const std::string& name : {std::string("a\"b.txt"), std::string("c|d.txt"), std::string(300, 'n')}) {
        ASSERT_TRUE(WriteFileBytes(Journal(), "new\t" + folder + "\\" + name + "\r\n"));
        EXPECT_EQ(RecoverMessage(installDir), L"") << name;
        EXPECT_FALSE(Exists(Journal())) << name;
    }
}

// A name that the journal could not give back as it is, or that would change a record's shape, is
// refused before its step: the file is neither moved nor recorded.
TEST_F(InstallJournalTest, ANameThatCannotBeRecordedIsRefusedBeforeItsStep)
{
    ASSERT_TRUE(CreateDirectoryW(installDir.c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(In(L"kept.txt"), "the earlier file"));
    InstallJournal journal(StrOf(installDir), true);
    const std::wstring unwritable[] = {In(L"half\xD800.txt"), In(L"low\xDC00.txt"), In(L"tab\tkept.txt"),
                                       In(L"line\r\nnew\tC:\\outside.txt")};
    for (const std::wstring& path : unwritable) {
        int32_t code = 0;
        try {
            journal.ClearForNewFile(StrOf(path));
        } catch (const Error& error) {
            code = error.Code();
        }
        EXPECT_EQ(code, ERROR_INVALID_NAME) << testing::PrintToString(path);
    }
    // A whole pair is a character like any other.
    journal.ClearForNewFile(StrOf(In(L"pair\xD83D\xDE00.txt")));
    journal.ClearForNewFile(StrOf(In(L"kept.txt")));
    ASSERT_TRUE(WriteFileBytes(In(L"kept.txt"), "the new file"));
    ASSERT_TRUE(journal.RollBack());
    EXPECT_EQ(ReadFileBytes(In(L"kept.txt")), "the earlier file");
    EXPECT_EQ(test::Listing(installDir), std::vector<std::wstring>{L"kept.txt"});
}

// A step that cannot be undone now leaves the journal, and the message says which journal and which
// file stopped it; once the file is free, the next run finishes.
TEST_F(InstallJournalTest, AnUnfinishedJournalIsNamedWithItsFile)
{
    ASSERT_TRUE(CreateDirectoryW(installDir.c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(In(L"app.exe"), "the earlier program"));
    {
        InstallJournal killed(StrOf(installDir), true);
        killed.ClearForNewFile(StrOf(In(L"app.exe")));
        ASSERT_TRUE(WriteFileBytes(In(L"app.exe"), "the killed run's"));
    }
    HANDLE held = CreateFileW(In(L"app.exe").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::wstring message = RecoverMessage(installDir);
    CloseHandle(held);

    EXPECT_NE(message.find(Journal()), std::wstring::npos) << message;
    EXPECT_NE(message.find(In(L"app.exe")), std::wstring::npos) << message;
    EXPECT_TRUE(Exists(Journal()));
    EXPECT_EQ(RecoverMessage(installDir), L"");
    EXPECT_EQ(ReadFileBytes(In(L"app.exe")), "the earlier program");
    EXPECT_FALSE(Exists(Journal()));
}

// A killed run moved the running uninstaller aside: everything else is put back at once, the journal
// stays for the copy that runs from elsewhere, and that one puts the uninstaller's file back too.
TEST_F(InstallJournalTest, TheRunningProgramsOwnFileIsLeftForARunFromElsewhere)
{
    ASSERT_TRUE(CreateDirectoryW(installDir.c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(In(L"_unsetupu.exe"), "the earlier uninstaller"));
    ASSERT_TRUE(WriteFileBytes(In(L"app.exe"), "the earlier program"));
    {
        InstallJournal killed(StrOf(installDir), true);
        for (const wchar_t* name : {L"_unsetupu.exe", L"app.exe"}) {
            killed.ClearForNewFile(StrOf(In(name)));
            ASSERT_TRUE(WriteFileBytes(In(name), "the killed run's"));
        }
    }
    EXPECT_FALSE(
        InstallJournal::Recover(StrOf(installDir), StrOf(kProgram), true, StrOf(In(L"_UNSETUPU.EXE"))));
    EXPECT_EQ(ReadFileBytes(In(L"app.exe")), "the earlier program");
    EXPECT_EQ(ReadFileBytes(In(L"_unsetupu.exe")), "the killed run's");
    EXPECT_TRUE(Exists(Journal()));

    EXPECT_TRUE(InstallJournal::Recover(StrOf(installDir), StrOf(kProgram), true,
                                        StrOf(L"C:\\elsewhere\\_unsetupu.exe")));
    EXPECT_EQ(ReadFileBytes(In(L"_unsetupu.exe")), "the earlier uninstaller");
    EXPECT_EQ(test::Listing(installDir), (std::vector<std::wstring>{L"_unsetupu.exe", L"app.exe"}));
}

// The uninstaller that the registered command starts is there, whole, at every moment of its
// replacement: its new file is written beside it and moved over it in one move. A run killed at any
// of those moments is undone to the earlier file, its bytes, time and attributes.
TEST_F(InstallJournalTest, AFileKeptInPlaceIsWholeAtEveryMoment)
{
    enum class Killed { BeforeTheWrite, DuringTheWrite, AfterTheMove };
    ASSERT_TRUE(CreateDirectoryW(installDir.c_str(), nullptr));
    const std::wstring uninstaller = In(L"_unsetupu.exe");
    ASSERT_TRUE(WriteFileBytes(uninstaller, "the earlier uninstaller"));
    ASSERT_TRUE(SetFileAttributesW(uninstaller.c_str(), FILE_ATTRIBUTE_READONLY));
    InstallationState before = State();
    // The killed run, up to the moment.
    auto runUntil = [&](Killed moment) {
        InstallJournal killed(StrOf(installDir), true);
        Str written = killed.ClearBeside(StrOf(uninstaller));
        EXPECT_NE(TextOf(written), uninstaller);
        EXPECT_EQ(ReadFileBytes(uninstaller), "the earlier uninstaller");
        if (moment == Killed::BeforeTheWrite)
            return;
        ASSERT_TRUE(WriteFileBytes(TextOf(written), "the new uninst"));
        EXPECT_EQ(ReadFileBytes(uninstaller), "the earlier uninstaller");
        if (moment == Killed::DuringTheWrite)
            return;
        ASSERT_TRUE(WriteFileBytes(TextOf(written), "the new uninstaller"));
        killed.PutInPlace(written, StrOf(uninstaller));
        EXPECT_EQ(ReadFileBytes(uninstaller), "the new uninstaller");
    };
    for (Killed moment : {Killed::BeforeTheWrite, Killed::DuringTheWrite, Killed::AfterTheMove}) {
        SCOPED_TRACE(int(moment));
        runUntil(moment);
        EXPECT_EQ(RecoverMessage(installDir), L"");
        ExpectState(before);
    }
    // A run that goes on keeps the new file and nothing else.
    InstallJournal journal(StrOf(installDir), true);
    Str written = journal.ClearBeside(StrOf(uninstaller));
    ASSERT_TRUE(WriteFileBytes(TextOf(written), "the new uninstaller"));
    journal.PutInPlace(written, StrOf(uninstaller));
    journal.Commit();
    EXPECT_EQ(ReadFileBytes(uninstaller), "the new uninstaller");
    EXPECT_EQ(test::Listing(installDir), std::vector<std::wstring>{L"_unsetupu.exe"});
}

// A journal that no run of this program in this folder could have written, planted where a run
// with more rights will look, does nothing at all, and the message names the journal and the record.
TEST_F(InstallJournalTest, APlantedJournalIsRefusedWhole)
{
    ASSERT_TRUE(CreateDirectoryW(installDir.c_str(), nullptr));
    const std::wstring outside = root + L"\\outside.txt";
    ASSERT_TRUE(WriteFileBytes(outside, "someone else's"));
    ASSERT_TRUE(WriteFileBytes(In(L"app.exe"), "the program"));
    const std::string folder = Utf8Of(installDir);
    const std::string uninstall = Utf8Of(kUninstallKey);
    const std::string own = "new\t" + folder + "\\app.exe\r\n";
    const std::string planted[] = {
        "new\t" + Utf8Of(outside),
        "new\t" + folder + "\\..\\outside.txt",
        "new\t" + folder + "\\app.exe:stream",
        "kept\t" + folder + "\\app.exe\t" + Utf8Of(outside),
        "kept\t" + folder + "\\app.exe\t" + folder + "\\app.exe.0123456789ABCDEF$old",
        "key\tHKCU\tSoftware\\Microsoft\\Windows\\CurrentVersion\\Run\t-",
        "key\tHKCU\t" + uninstall + "\\Another Program\t-",
        "key\tHKLM\t" + Utf8Of(kProgramKey) + "\t-",
        "key\tHKLM64\t" + Utf8Of(kProgramKey) + "\t-",
        "key\thkcu\t" + Utf8Of(kProgramKey) + "\t-",
        "key\tHKCU\t" + Utf8Of(kProgramKey) + "\t+01000000,41,zz",
        "new\t" + Utf8Of(SpecialFolder(CSIDL_PROGRAMS)) + "\\Another Program.lnk",
        "new\t" + Utf8Of(LinkPath(CSIDL_COMMON_PROGRAMS)),
        "folder\t" + Utf8Of(root) + "\\Other",
        "path\tHKCU\t" + Utf8Of(root) + "\tnew",
        "path\tHKLM\t" + folder + "\\bin\tnew",
        "path\tHKCU\t" + folder + "\\bin\tmaybe",
        "regkey\tHKCU\tSoftware\\Classes\\.exe",
        "regkey\tHKCU\tSoftware\\Classes\\Other.File\\shell",
        "regkey\tHKCU\tSoftware\\Classes\\.abc\\shell",
        "value\tHKCU\tSoftware\\Microsoft\\Windows\\CurrentVersion\\Run\t-41",
        "value\tHKCU\tSoftware\\Classes\\.abc\t+01000000,,4100;01000000,,4100",
        "value\tHKCU\tSoftware\\Classes\\.abc\t-4",
        "unknown",
    };
    for (const std::string& record : planted) {
        ASSERT_TRUE(WriteFileBytes(Journal(), own + record + "\r\n"));
        std::wstring message = RecoverMessage(installDir);
        EXPECT_NE(message.find(Journal()), std::wstring::npos) << message;
        EXPECT_NE(message.find(std::wstring(record.begin(), record.end())), std::wstring::npos) << message;
        EXPECT_EQ(ReadFileBytes(outside), "someone else's") << record;
        EXPECT_EQ(ReadFileBytes(In(L"app.exe")), "the program") << record;
    }
    // The program's own shortcut and key in the folders and the hive of its kind are its run's.
    ASSERT_TRUE(WriteFileBytes(LinkPath(CSIDL_PROGRAMS), "the killed run's link"));
    // clang-format off
    const std::string records = own +
        "new\t" + Utf8Of(LinkPath(CSIDL_PROGRAMS)) + "\r\n"
        "key\tHKCU\t" + Utf8Of(kProgramKey) + "\t-\r\n"
        "regkey\tHKCU\tSoftware\\Classes\\.abc\r\n"
        "value\tHKCU\tSoftware\\Classes\\TarnwellEngineTest.File\\shell\\open\\command\t-\r\n"
        "path\tHKCU\t" + folder + "\\bin\told\r\n";
    // clang-format on
    ASSERT_TRUE(WriteFileBytes(Journal(), records));
    EXPECT_EQ(RecoverMessage(installDir), L"");
    EXPECT_FALSE(Exists(In(L"app.exe")));
    EXPECT_FALSE(Exists(LinkPath(CSIDL_PROGRAMS)));
    EXPECT_FALSE(Exists(Journal()));
}

std::wstring gLinked;

DWORD LinkedFolder(const wchar_t* path)
{
    return _wcsicmp(path, gLinked.c_str()) == 0 ? FILE_ATTRIBUTE_REPARSE_POINT : 0;
}

// A link or junction inside the folder that leads elsewhere: no step goes through it, and the
// message names the file; the journal stays until the link is gone.
TEST_F(InstallJournalTest, NoStepGoesThroughALink)
{
    ASSERT_TRUE(CreateDirectoryW(installDir.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(In(L"linked").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(In(L"linked\\deep").c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(In(L"linked\\deep\\victim.txt"), "behind the link"));
    ASSERT_TRUE(WriteFileBytes(In(L"app.exe"), "the killed run's"));
    ASSERT_TRUE(WriteFileBytes(Journal(), "new\t" + Utf8Of(In(L"app.exe")) + "\r\nnew\t" +
                                              Utf8Of(In(L"linked\\deep\\victim.txt")) + "\r\n"));
    gLinked = In(L"linked");
    gWayAttributes = LinkedFolder;
    std::wstring message = RecoverMessage(installDir);
    gWayAttributes = nullptr;

    EXPECT_NE(message.find(In(L"linked\\deep\\victim.txt")), std::wstring::npos) << message;
    EXPECT_NE(message.find(L"link"), std::wstring::npos) << message;
    EXPECT_EQ(ReadFileBytes(In(L"linked\\deep\\victim.txt")), "behind the link");
    EXPECT_TRUE(Exists(Journal()));
    EXPECT_EQ(RecoverMessage(installDir), L"");
    EXPECT_FALSE(Exists(In(L"linked\\deep\\victim.txt")));
    EXPECT_FALSE(Exists(In(L"app.exe")));
}

// The journal is found again under every spelling of its folder, before the folder is made as after,
// and no two folders share one; each kind of installation keeps it in its own place.
TEST_F(InstallJournalTest, AFoldersJournalIsFoundUnderEverySpellingOfTheFolder)
{
    Str before = JournalNameFor(StrOf(installDir));
    ASSERT_TRUE(CreateDirectoryW(installDir.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(In(L"sub").c_str(), nullptr));
    std::wstring upper = installDir;
    for (wchar_t& c : upper)
        c = wchar_t(towupper(c));
    for (const std::wstring& spelling : {installDir, upper, installDir + L"\\", In(L"sub\\..")})
        EXPECT_EQ(TextOf(JournalNameFor(StrOf(spelling))), TextOf(before)) << spelling;
    for (const std::wstring& other : {In(L"sub"), installDir + L"2", root})
        EXPECT_NE(TextOf(JournalNameFor(StrOf(other))), TextOf(before)) << other;

    EXPECT_EQ(JournalOf(installDir, false),
              SpecialFolder(CSIDL_COMMON_APPDATA) + L"\\Tarnwell\\Journals\\" + TextOf(before));
    EXPECT_EQ(JournalOf(installDir, true),
              SpecialFolder(CSIDL_LOCAL_APPDATA) + L"\\Tarnwell\\Journals\\" + TextOf(before));
}

// A journal where the old installers kept theirs, in the installation folder, is anybody's who may
// write the folder: it is neither read nor carried out, and it stops nothing.
TEST_F(InstallJournalTest, AJournalInTheInstallationFolderIsNoJournal)
{
    ASSERT_TRUE(CreateDirectoryW(installDir.c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(In(L"app.exe"), "the program"));
    const std::string planted = "new\t" + Utf8Of(In(L"app.exe")) + "\r\n";
    ASSERT_TRUE(WriteFileBytes(In(L"_install.journal"), planted));
    for (bool perUser : {true, false})
        EXPECT_TRUE(InstallJournal::Recover(StrOf(installDir), StrOf(kProgram), perUser));
    EXPECT_EQ(ReadFileBytes(In(L"app.exe")), "the program");
    EXPECT_EQ(ReadFileBytes(In(L"_install.journal")), planted);
}

std::wstring gUntrusted;
const wchar_t* gUntrustedDescriptor = nullptr;

const wchar_t* UntrustedPlace(const wchar_t* path)
{
    return _wcsicmp(path, gUntrusted.c_str()) == 0 ? gUntrustedDescriptor : nullptr;
}

uint32_t LinkedPlace(const wchar_t* path)
{
    DWORD attributes = GetFileAttributesW(path);
    return _wcsicmp(path, gUntrusted.c_str()) == 0 ? attributes | FILE_ATTRIBUTE_REPARSE_POINT : attributes;
}

// A place that someone else may change, or that is reached through a link, is not used: a journal in
// it is not carried out, no run starts one there, and the message names the place and the reason.
TEST_F(InstallJournalTest, AJournalPlaceThatOthersMayChangeIsRefused)
{
    ASSERT_TRUE(CreateDirectoryW(installDir.c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(In(L"app.exe"), "the program"));
    struct Row {
        bool perUser;
        const wchar_t* folder;      // below the shell's folder
        const wchar_t* descriptor;  // null: a link instead
        const wchar_t* reason;
    } rows[] = {
        {false, L"\\Tarnwell\\Journals", L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;0x116;;;BU)", L"Other users"},
        {false, L"\\Tarnwell", L"O:BUD:P(A;OICI;FA;;;BA)", L"Other users"},
        {true, L"\\Tarnwell\\Journals", L"O:BAD:P(A;OICI;FA;;;WD)", L"Other users"},
        {false, L"\\Tarnwell", nullptr, L"a link or a junction"},
        {true, L"", nullptr, L"a link or a junction"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(row.folder)));
        std::wstring journal = JournalOf(installDir, row.perUser);
        ASSERT_TRUE(WriteFileBytes(journal, "new\t" + Utf8Of(In(L"app.exe")) + "\r\n"));
        gUntrusted = SpecialFolder(row.perUser ? CSIDL_LOCAL_APPDATA : CSIDL_COMMON_APPDATA) + row.folder;
        gUntrustedDescriptor = row.descriptor;
        gFolderDescriptor = UntrustedPlace;
        if (!row.descriptor)
            gQueryAttributes = LinkedPlace;
        std::wstring message;
        try {
            InstallJournal::Recover(StrOf(installDir), StrOf(kProgram), row.perUser);
        } catch (const Error& error) {
            message = TextOf(ErrorMessage(error));
        }
        int32_t started = 0;
        try {
            InstallJournal refused(StrOf(installDir), row.perUser);
        } catch (const Error& error) {
            started = error.Code();
        }
        gFolderDescriptor = nullptr;
        gQueryAttributes = [](const wchar_t* path) -> uint32_t { return GetFileAttributesW(path); };

        EXPECT_NE(message.find(gUntrusted), std::wstring::npos) << message;
        EXPECT_NE(message.find(row.reason), std::wstring::npos) << message;
        EXPECT_EQ(started, ComposedError(L"").Code());
        EXPECT_EQ(ReadFileBytes(In(L"app.exe")), "the program");
        EXPECT_TRUE(Exists(journal));
        DeleteFileW(journal.c_str());
    }
}

// Bytes added behind the journal's records, as a run that wrote them and no more would leave them.
void AppendToJournal(const std::wstring& installDir, const std::string& bytes)
{
    HANDLE file = CreateFileW(JournalOf(installDir).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(file);
    EXPECT_EQ(written, bytes.size());
}

// A run ended half-way: its steps are taken as a killed installer leaves them, the journal with a
// last record that the end tore. The next run of an installer for the folder undoes them first.
void TakeStepsOfAKilledRun(const std::wstring& installDir, const std::wstring& keyPath)
{
    InstallJournal journal(Str::FromText(installDir.c_str()), true);
    Str app = Str::FromText((installDir + L"\\app.exe").c_str());
    Str fresh = Str::FromText((installDir + L"\\fresh.txt").c_str());
    ASSERT_TRUE(journal.MakeFolder(Str::FromText((installDir + L"\\bin").c_str())));
    journal.ClearForNewFile(app);
    ASSERT_TRUE(WriteFileBytes(installDir + L"\\app.exe", "the killed run's program"));
    journal.ClearForNewFile(fresh);
    ASSERT_TRUE(WriteFileBytes(installDir + L"\\fresh.txt", "new"));
    journal.SaveKey(ProgramList::CurrentUser, Str::FromText(keyPath.c_str()));
    ASSERT_TRUE(
        WriteKeyTexts(HKEY_CURRENT_USER, keyPath, {{L"Publisher", L"New"}, {L"DisplayName", L"New"}}));
}

void LeaveKilledRun(const std::wstring& installDir, const std::wstring& keyPath)
{
    TakeStepsOfAKilledRun(installDir, keyPath);
    AppendToJournal(installDir, "kept\tC:\\torn");
}

TEST_F(InstallJournalTest, AKilledRunIsUndoneByTheNextOne)
{
    ASSERT_TRUE(CreateDirectoryW(installDir.c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(In(L"app.exe"), "the earlier program"));
    SetTime(In(L"app.exe"), testpayload::kBaseTime - testpayload::kHour);
    ASSERT_TRUE(SetFileAttributesW(In(L"app.exe").c_str(), FILE_ATTRIBUTE_HIDDEN));
    WriteEarlierKey(L"\"" + In(L"_unsetupu.exe") + L"\" \"" + DataFile() + L"\"");
    InstallationState before = State();

    // Undone by the journal alone, as an uninstaller does it.
    LeaveKilledRun(installDir, kProgramKey);
    InstallJournal::Recover(Str::FromText(installDir.c_str()), Str::FromText(kProgram), true);
    ExpectState(before);

    // Undone by the next installation, which then fails on its own and undoes itself too: had it
    // not finished the killed run first, its rollback would keep that run's files as the earlier ones.
    LeaveKilledRun(installDir, kProgramKey);
    Script(L"copy-files=app.exe|missing.dll");
    Outcome outcome = Run();
    EXPECT_TRUE(outcome.aborted);
    ExpectState(before);

    // Nothing to do without a journal.
    InstallJournal::Recover(Str::FromText(installDir.c_str()), Str::FromText(kProgram), true);
    ExpectState(before);
}

// A second installer for the folder while the first one runs: the first one's journal is not a killed
// run's, and nothing of it is undone.
TEST_F(InstallJournalTest, TheJournalOfARunningInstallationIsLeftAlone)
{
    ASSERT_TRUE(CreateDirectoryW(installDir.c_str(), nullptr));
    InstallJournal running(Str::FromText(installDir.c_str()), true);
    running.ClearForNewFile(Str::FromText(In(L"app.exe").c_str()));
    ASSERT_TRUE(WriteFileBytes(In(L"app.exe"), "the running installation's"));

    int32_t code = 0;
    try {
        InstallJournal::Recover(Str::FromText(installDir.c_str()), Str::FromText(kProgram), true);
    } catch (const Error& error) {
        code = error.Code();
    }
    EXPECT_EQ(code, ComposedError(L"").Code());
    EXPECT_EQ(ReadFileBytes(In(L"app.exe")), "the running installation's");
    EXPECT_TRUE(running.RollBack());
    EXPECT_FALSE(Exists(In(L"app.exe")));
}

// A run that completed and was ended while it deleted what it had moved aside: the next run only
// finishes the deletion.
TEST_F(InstallJournalTest, ACompletedRunIsKeptByTheNextOne)
{
    ASSERT_TRUE(CreateDirectoryW(installDir.c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(In(L"app.exe"), "the earlier program"));
    {
        InstallJournal journal(Str::FromText(installDir.c_str()), true);
        journal.ClearForNewFile(Str::FromText(In(L"app.exe").c_str()));
        ASSERT_TRUE(WriteFileBytes(In(L"app.exe"), "the new program"));
    }
    AppendToJournal(installDir, "done\r\n");

    InstallJournal::Recover(Str::FromText(installDir.c_str()), Str::FromText(kProgram), true);

    EXPECT_EQ(test::Listing(installDir), std::vector<std::wstring>{L"app.exe"});
    EXPECT_EQ(ReadFileBytes(In(L"app.exe")), "the new program");
}

// The small drive of the full-disk entry of ctest, filled to the last byte once the journal has its
// first page: every record then goes into that page, and the test decides which one does not fit. The
// user's local application data, and with it the journals' place, lies on that drive meanwhile.
class FullDiskJournalTest : public InstallJournalTest {
protected:
    void SetUp() override
    {
        InstallJournalTest::SetUp();
        root = installDir = kFullDriveFolder;
        ASSERT_TRUE(CreateDirectoryW(installDir.c_str(), nullptr));
        ASSERT_EQ(
            RegOpenKeyExW(HKEY_CURRENT_USER, kShellFolders, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &folders),
            ERROR_SUCCESS);
        wchar_t earlier[MAX_PATH] = {};
        DWORD bytes = sizeof earlier;
        if (RegQueryValueExW(folders, kLocalAppData, nullptr, nullptr, reinterpret_cast<BYTE*>(earlier),
                             &bytes) == ERROR_SUCCESS)
            earlierLocalAppData = earlier;
        SetLocalAppData(kAppData);
        ASSERT_TRUE(CreateDirectoryW(kAppData, nullptr));
        ASSERT_EQ(Journal().rfind(kAppData, 0), 0u);
    }

    void TearDown() override
    {
        SetLocalAppData(earlierLocalAppData);
        RegCloseKey(folders);
        InstallJournalTest::TearDown();
        RemoveTree(kAppData);
    }

    void SetLocalAppData(const std::wstring& path)
    {
        RegSetValueExW(folders, kLocalAppData, 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                       DWORD((path.size() + 1) * sizeof(wchar_t)));
    }

    static constexpr const wchar_t* kShellFolders =
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
    static constexpr const wchar_t* kLocalAppData = L"Local AppData";
    static constexpr const wchar_t* kAppData = L"T:\\AppData";
    HKEY folders = nullptr;
    std::wstring earlierLocalAppData;

    // A run that replaced the program and made bin, then met the full disk with a record that
    // leaves room bytes free in the journal's page.
    void ReplaceTheProgramAndFill(InstallJournal& journal, uint64_t room)
    {
        journal.ClearForNewFile(StrOf(In(L"app.exe")));
        ASSERT_TRUE(WriteFileBytes(In(L"app.exe"), "the new program"));
        ASSERT_TRUE(journal.MakeFolder(StrOf(In(L"bin"))));
        ASSERT_TRUE(FillDriveLeaving(0));
        journal.ClearForNewFile(NameLeaving(room));
    }

    // A new file's record in the made folder bin that leaves room bytes free in the journal's page.
    Str NameLeaving(uint64_t room) const
    {
        uint64_t free = kPage - FileSize(Journal()) % kPage;
        const std::wstring frame = L"new\t" + In(L"bin\\") + L"\r\n";
        return StrOf(In(L"bin\\") + std::wstring(size_t(free - room - frame.size()), L'x'));
    }
};

// A record that the full disk takes only in part is cut back to its start: Retry once there is room
// writes it whole on a line of its own, and a run killed after that is undone by the next one.
TEST_F(FullDiskJournalTest, ARecordThatDoesNotFitIsAbsent)
{
    ASSERT_TRUE(WriteFileBytes(In(L"app.exe"), "the earlier program"));
    InstallationState before = State();
    {
        InstallJournal killed(StrOf(installDir), true);
        ReplaceTheProgramAndFill(killed, 3);
        uint64_t whole = FileSize(Journal());
        ASSERT_EQ(whole % kPage, kPage - 3);

        Str tooLong = StrOf(In(L"bin\\fresh.txt"));
        int32_t code = 0;
        try {
            killed.ClearForNewFile(tooLong);
        } catch (const Error& error) {
            code = error.Code();
        }
        EXPECT_TRUE(code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL) << code;
        EXPECT_EQ(FileSize(Journal()), whole);

        DeleteFileW(kFiller);
        killed.ClearForNewFile(tooLong);
        ASSERT_TRUE(WriteFileBytes(In(L"bin\\fresh.txt"), "new"));
    }
    EXPECT_EQ(RecoverMessage(installDir), L"");
    ExpectState(before);
}

// The mark of a completed run does not fit: nothing that was moved aside is deleted, and the run is
// rolled back as a failed one.
TEST_F(FullDiskJournalTest, ARunWhoseMarkDoesNotFitIsNotComplete)
{
    ASSERT_TRUE(WriteFileBytes(In(L"app.exe"), "the earlier program"));
    InstallationState before = State();
    InstallJournal journal(StrOf(installDir), true);
    ReplaceTheProgramAndFill(journal, 3);

    EXPECT_THROW(journal.Commit(), Error);
    std::vector<std::wstring> listing = test::Listing(installDir);
    EXPECT_EQ(listing.size(), 3u) << "the earlier program moved aside, the new one and bin";
    EXPECT_TRUE(Exists(Journal()));
    DeleteFileW(kFiller);
    EXPECT_TRUE(journal.RollBack());
    ExpectState(before);
}

}  // namespace
