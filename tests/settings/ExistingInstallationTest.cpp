/*
 * Checks against the real registry that a program counts as installed only through an uninstall
 * key under HKEY_LOCAL_MACHINE. TestKey makes such a key for one scope and deletes it at the end,
 * so the test can ask before, during and after. Writing the machine-wide key needs administrator
 * rights.
 */
#include "settings/ExistingInstallation.h"
#include <gtest/gtest.h>
#include <string>

namespace {

std::wstring W(const Str& text)
{
    return std::wstring(text.Text(), size_t(text.Length()));
}

// An uninstall key of the test's own, deleted again at the end.
class TestKey {
public:
    TestKey(HKEY root, const std::wstring& path) : root(root), path(path)
    {
        HKEY key;
        created = RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) ==
                  ERROR_SUCCESS;
        // Closing the handle leaves the key in place; it stays until the destructor deletes it.
        if (created)
            RegCloseKey(key);
    }
    TestKey(const TestKey&) = delete;
    TestKey& operator=(const TestKey&) = delete;
    ~TestKey() { RegDeleteKeyW(root, path.c_str()); }

    bool created;

private:
    HKEY root;
    std::wstring path;
};

}  // namespace

TEST(ExistingInstallation, OnlyAnEntryForAllUsersCounts)
{
    Str name = Str::FromText((L"Tarnwell Test " + std::to_wstring(GetCurrentProcessId())).c_str());
    std::wstring path = W(UninstallKeyPath(name));
    EXPECT_EQ(path, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + W(name));
    EXPECT_FALSE(PerMachineInstallationExists(name));
    {
        // This scope ends before the machine-wide key is made, so each answer rests on one key
        // alone.
        TestKey perUser(HKEY_CURRENT_USER, path);
        ASSERT_TRUE(perUser.created);
        EXPECT_FALSE(PerMachineInstallationExists(name));
    }
    {
        TestKey perMachine(HKEY_LOCAL_MACHINE, path);
        ASSERT_TRUE(perMachine.created);
        EXPECT_TRUE(PerMachineInstallationExists(name));
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, Str::FromText((path + L"\\missing\\deeper").c_str())));
    }
    EXPECT_FALSE(PerMachineInstallationExists(name));
}

// Without a name the path would be the list of installed programs itself.
TEST(ExistingInstallation, AProgramWithoutNameIsNotInstalled)
{
    // The path for an empty name does exist, so the false below cannot come from a missing key:
    // the empty name itself has to be refused.
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, UninstallKeyPath(Str())));
    EXPECT_FALSE(PerMachineInstallationExists(Str()));
}
