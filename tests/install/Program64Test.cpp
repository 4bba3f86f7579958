#include "core/Win32.h"
#include <gtest/gtest.h>
#include <string>
#include "core/Wow64.h"
#include "install/InstallFixture.h"
#include "install/InstallJournal.h"
#include "install/InstallTesting.h"
#include "install/UninstallData.h"
#include "settings/InstallContext.h"

// A 64-bit program's installation for all users: its entry goes to the machine's 64-bit registry
// view and replaces the entry of the program's 32-bit build, and the other way round. These run in
// a 64-bit prefix too (install_tests_win64); on 32-bit Windows both views are the one list.
using namespace installtest;

namespace {

const std::wstring kOld(L"Old", 4);

void WriteKey(REGSAM view, const wchar_t* name, const std::wstring& value)
{
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kProgramKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS | view,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   DWORD(value.size() + 1) * sizeof(wchar_t));
    RegCloseKey(key);
}

class Program64Test : public InstallTest {
protected:
    void SetUp() override
    {
        InstallTest::SetUp();
        gInstall.perUser = false;
    }

    static bool In32BitView() { return KeyPresent(HKEY_LOCAL_MACHINE, kProgramKey); }
    static bool In64BitView() { return KeyPresent(HKEY_LOCAL_MACHINE, kProgramKey, KEY_WOW64_64KEY); }

    ProgramList DataFileList() const
    {
        return UninstallData::Read(Str::FromText(DataFile().c_str())).EntryList();
    }

    // Installs the program's build of the given kind and checks where its entry went.
    void InstallBuild(bool program64Bit)
    {
        gInstall.program64Bit = program64Bit;
        ASSERT_TRUE(Run().completed);
        EXPECT_TRUE(program64Bit ? In64BitView() : In32BitView());
        EXPECT_EQ(program64Bit ? In32BitView() : In64BitView(), !Is64BitWindows());
        EXPECT_EQ(DataFileList(), program64Bit ? ProgramList::Machine64 : ProgramList::Machine32);
    }
};

}  // namespace

// Whichever build ran last owns the one entry of the program, and the data file names its view.
TEST_F(Program64Test, TheEntryFollowsTheBuildThatRanLast)
{
    InstallBuild(true);
    InstallBuild(false);
    InstallBuild(true);
    EXPECT_EQ(RegistryValues(HKEY_LOCAL_MACHINE, kProgramKey, KEY_WOW64_64KEY)[L"DisplayName"],
              std::wstring(kProgram) + L'\0');
}

// The other build's installation in another folder is that installation's: nothing is written.
TEST_F(Program64Test, TheOtherBuildsInstallationElsewhereIsNotTakenOver)
{
    InstallBuild(false);
    RegistryContent before = RegistryValues(HKEY_LOCAL_MACHINE, kProgramKey);
    const std::wstring elsewhere = root + L"\\Elsewhere";
    gInstall.installDir = Str::FromText(elsewhere.c_str());
    gInstall.program64Bit = true;
    Outcome outcome = Run();
    EXPECT_TRUE(outcome.aborted);
    ASSERT_EQ(outcome.alerts.size(), 1u);
    EXPECT_EQ(outcome.alerts[0].message, L"Another program of this name is installed in\n" + installDir +
                                             L"\\\n\nUninstall it first or choose its folder.");
    EXPECT_EQ(RegistryValues(HKEY_LOCAL_MACHINE, kProgramKey), before);
    EXPECT_EQ(In64BitView(), !Is64BitWindows());
    EXPECT_FALSE(Exists(elsewhere));
}

// Only an entry with the command that an installation registers is the other build's; one whose
// data file is gone is replaced, as in the run's own list, and any other stays.
TEST_F(Program64Test, OnlyTheOtherBuildsOwnEntryIsReplaced)
{
    const std::wstring gone = L"C:\\Gone Tarnwell Test\\";
    const struct {
        std::wstring command;
        bool replaced;
    } cases[] = {
        {L"\"" + gone + L"_unsetup.exe\" \"" + gone + kProgram + L".uns\"", true},
        {L"\"" + gone + L"_UNSETUP.EXE\" \"" + gone + kProgram + L".UNS\"", true},
        {L"MsiExec.exe /X{12345678-1234-1234-1234-123456789012}", false},
        {L"\"" + gone + L"other.exe\" \"" + gone + kProgram + L".uns\"", false},
        {L"\"" + gone + L"_unsetup.exe\" \"" + gone + L"Another.uns\"", false},
        {L"\"C:\\Elsewhere\\_unsetup.exe\" \"" + gone + kProgram + L".uns\"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.command));
        Reset();
        gInstall.perUser = false;
        WriteKey(0, L"UninstallString", c.command);
        WriteKey(0, L"Publisher", L"Old");
        gInstall.program64Bit = true;
        ASSERT_TRUE(Run().completed);
        EXPECT_TRUE(In64BitView());
        if (Is64BitWindows()) {
            EXPECT_EQ(In32BitView(), !c.replaced);
            if (!c.replaced)
                EXPECT_EQ(RegistryValues(HKEY_LOCAL_MACHINE, kProgramKey)[L"Publisher"], kOld);
        }
    }
}

// A run for all users saves and puts back the keys of both views; a killed run's journal names
// either one, and the next run for all users finishes it.
TEST_F(Program64Test, TheJournalPutsBackTheKeysOfBothViews)
{
    ASSERT_TRUE(CreateDirectoryW(installDir.c_str(), nullptr));
    WriteKey(0, L"Publisher", L"Old");
    {
        InstallJournal journal(Str::FromText(installDir.c_str()), false);
        journal.SaveKey(ProgramList::Machine32, Str::FromText(kProgramKey.c_str()));
        journal.SaveKey(ProgramList::Machine64, Str::FromText(kProgramKey.c_str()));
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, kProgramKey.c_str());
        WriteKey(KEY_WOW64_64KEY, L"DisplayName", L"New");
        ASSERT_TRUE(journal.RollBack());
    }
    EXPECT_EQ(RegistryValues(HKEY_LOCAL_MACHINE, kProgramKey), (RegistryContent{{L"Publisher", kOld}}));
    EXPECT_EQ(In64BitView(), !Is64BitWindows());

    RegDeleteKeyW(HKEY_LOCAL_MACHINE, kProgramKey.c_str());
    {
        InstallJournal killed(Str::FromText(installDir.c_str()), false);
        killed.SaveKey(ProgramList::Machine64, Str::FromText(kProgramKey.c_str()));
        WriteKey(KEY_WOW64_64KEY, L"DisplayName", L"New");
    }
    EXPECT_TRUE(InstallJournal::Recover(Str::FromText(installDir.c_str()), Str::FromText(kProgram), false));
    EXPECT_FALSE(In64BitView());
    EXPECT_FALSE(In32BitView());
    EXPECT_FALSE(Exists(JournalOf(installDir, false)));
}
