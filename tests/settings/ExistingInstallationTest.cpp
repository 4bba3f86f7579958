#include "settings/ExistingInstallation.h"
#include <gtest/gtest.h>
#include <string>
#include "core/Wow64.h"
#include "core/TestTexts.h"

namespace {

// An uninstall key of the test's own in one registry view, deleted again at the end.
class TestKey {
public:
    TestKey(HKEY root, const std::wstring& path, REGSAM view = 0) : root(root), path(path), view(view)
    {
        HKEY key;
        created = RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_WRITE | view, nullptr, &key,
                                  nullptr) == ERROR_SUCCESS;
        if (created)
            RegCloseKey(key);
    }
    TestKey(const TestKey&) = delete;
    TestKey& operator=(const TestKey&) = delete;
    ~TestKey() { RegDeleteKeyExW(root, path.c_str(), view, 0); }

    bool created;

private:
    HKEY root;
    std::wstring path;
    REGSAM view;
};

Str TestName()
{
    return Str::FromText((L"Tarnwell Test " + std::to_wstring(GetCurrentProcessId())).c_str());
}

}  // namespace

TEST(ExistingInstallation, OnlyAnEntryForAllUsersCounts)
{
    Str name = TestName();
    std::wstring path = TextOf(UninstallKeyPath(name));
    EXPECT_EQ(path, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + TextOf(name));
    EXPECT_FALSE(PerMachineInstallationExists(name, ProgramList::Machine32));
    {
        TestKey perUser(HKEY_CURRENT_USER, path);
        ASSERT_TRUE(perUser.created);
        EXPECT_FALSE(PerMachineInstallationExists(name, ProgramList::Machine32));
        EXPECT_TRUE(KeyExists(ProgramList::CurrentUser, UninstallKeyPath(name)));
    }
    {
        TestKey perMachine(HKEY_LOCAL_MACHINE, path);
        ASSERT_TRUE(perMachine.created);
        EXPECT_TRUE(PerMachineInstallationExists(name, ProgramList::Machine32));
        EXPECT_FALSE(KeyExists(ProgramList::Machine32, Str::FromText((path + L"\\missing\\deeper").c_str())));
    }
    EXPECT_FALSE(PerMachineInstallationExists(name, ProgramList::Machine32));
}

// 64-bit Windows keeps the machine's list twice, and each view holds only its own entries; on
// 32-bit Windows both name the one list.
TEST(ExistingInstallation, EachViewOfTheMachinesListHoldsItsOwnEntries)
{
    Str name = TestName();
    std::wstring path = TextOf(UninstallKeyPath(name));
    TestKey native(HKEY_LOCAL_MACHINE, path, KEY_WOW64_64KEY);
    ASSERT_TRUE(native.created);
    EXPECT_TRUE(PerMachineInstallationExists(name, ProgramList::Machine64));
    EXPECT_EQ(PerMachineInstallationExists(name, ProgramList::Machine32), !Is64BitWindows());
    EXPECT_EQ(ListExists(ProgramList::Machine64), Is64BitWindows());
    EXPECT_TRUE(ListExists(ProgramList::Machine32));
    EXPECT_TRUE(ListExists(ProgramList::CurrentUser));
}

// Which list holds an installation's entry, and which other one its build of the other kind uses.
TEST(ExistingInstallation, TheListOfAnInstallationFollowsItsScopeAndKind)
{
    const struct {
        bool perUser;
        bool program64Bit;
        ProgramList list;
        bool hasOther;  // on 64-bit Windows
        ProgramList other;
    } cases[] = {
        {true, false, ProgramList::CurrentUser, false, ProgramList::CurrentUser},
        {true, true, ProgramList::CurrentUser, false, ProgramList::CurrentUser},
        {false, false, ProgramList::Machine32, true, ProgramList::Machine64},
        {false, true, ProgramList::Machine64, true, ProgramList::Machine32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "per user " << c.perUser << ", 64-bit " << c.program64Bit);
        ProgramList list = EntryList(c.perUser, c.program64Bit);
        EXPECT_EQ(list, c.list);
        EXPECT_EQ(HiveOf(list), c.perUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE);
        EXPECT_EQ(ViewOf(list), list == ProgramList::Machine64 ? REGSAM(KEY_WOW64_64KEY) : REGSAM(0));
        ProgramList other = list;
        bool hasOther = OtherMachineList(list, other);
        EXPECT_EQ(hasOther, c.hasOther && Is64BitWindows());
        if (hasOther)
            EXPECT_EQ(other, c.other);
    }
}

// Without a name the path would be the list of installed programs itself.
TEST(ExistingInstallation, AProgramWithoutNameIsNotInstalled)
{
    EXPECT_TRUE(KeyExists(ProgramList::Machine32, UninstallKeyPath(Str())));
    EXPECT_FALSE(PerMachineInstallationExists(Str(), ProgramList::Machine32));
}
