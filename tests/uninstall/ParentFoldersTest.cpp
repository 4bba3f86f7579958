#include "core/Win32.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "uninstall/ParentFolders.h"
#include "uninstall/RemovalRules.h"
#include "uninstall/UninstallTesting.h"

using namespace uninstalltest;

namespace {

// What keeps one of the parents in place, whatever the count says. ProtectedByLongName protects
// the parent under its long name while the folder is named by its short one.
enum class Keeper { None, File, Link, Protected, ProtectedByLongName, InUse };

struct ParentsCase {
    const char* what;
    int32_t count;
    Keeper keeper;
    int32_t kept;     // the parent that the keeper holds, 1 for the innermost
    int32_t removed;  // how many parents go, innermost first
    bool belowRoot;   // the outermost parent lies directly below the drive's root
};

// An installation folder "<top>\a b\c\App", already removed, below three parents that it made.
class ParentFoldersTest : public testing::Test {
protected:
    void SetUp() override { base = ScratchFolder(L"parents"); }
    void TearDown() override { RemoveTree(base); }

    void Check(const ParentsCase& c)
    {
        SCOPED_TRACE(c.what);
        std::wstring top = c.belowRoot ? std::wstring(L"C:\\tarnwell-parents-test") : base + L"\\deep";
        const std::vector<std::wstring> parents = {top + L"\\a b\\c", top + L"\\a b", top};
        for (size_t i = parents.size(); i-- > 0;)
            ASSERT_TRUE(CreateDirectoryW(parents[i].c_str(), nullptr)) << parents[i].c_str();
        std::wstring kept = c.kept > 0 ? parents[size_t(c.kept - 1)] : std::wstring();
        ProtectedFolderList protectedFolders = ProtectedFolders();
        if (c.keeper == Keeper::File)
            PutFile(kept + L"\\notes.txt");
        if (c.keeper == Keeper::Protected || c.keeper == Keeper::ProtectedByLongName)
            protectedFolders.folders.Append(StrOf(kept));
        std::wstring folder = parents[0] + L"\\App";
        if (c.keeper == Keeper::ProtectedByLongName) {
            wchar_t shortName[MAX_PATH + 1] = {};
            ASSERT_NE(GetShortPathNameW(parents[0].c_str(), shortName, MAX_PATH + 1), 0u);
            ASSERT_EQ(std::wstring(shortName).find(L"a b"), std::wstring::npos) << "no short name";
            folder = std::wstring(shortName) + L"\\App";
        }
        if (c.keeper == Keeper::InUse)
            ASSERT_TRUE(SetCurrentDirectoryW(kept.c_str()));
        {
            InjectedLinks links(c.keeper == Keeper::Link ? std::vector<std::wstring>{kept}
                                                         : std::vector<std::wstring>{});
            RemoveCreatedParentFolders(StrOf(folder), c.count, protectedFolders);
        }
        if (c.keeper == Keeper::InUse)
            SetCurrentDirectoryW(base.c_str());
        for (size_t i = 0; i < parents.size(); i++)
            EXPECT_EQ(Exists(parents[i]), int32_t(i) >= c.removed) << parents[i].c_str();
        EXPECT_TRUE(Exists(base));
        if (c.keeper == Keeper::File)
            EXPECT_TRUE(Exists(kept + L"\\notes.txt"));
        RemoveTree(top);
    }

    std::wstring base;
};

}  // namespace

TEST_F(ParentFoldersTest, OnlyTheCountedEmptyPlainFoldersGoInnermostFirst)
{
    const ParentsCase cases[] = {
        {"none made", 0, Keeper::None, 0, 0, false},
        {"two made, both empty", 2, Keeper::None, 0, 2, false},
        {"three made, the middle one holds a file", 3, Keeper::File, 2, 1, false},
        {"more than lie above the folder", 200, Keeper::None, 0, 3, true},
        {"the middle one is a link", 3, Keeper::Link, 2, 1, false},
        {"the middle one is protected", 3, Keeper::Protected, 2, 1, false},
        {"the middle one is protected under its long name", 3, Keeper::ProtectedByLongName, 2, 1, false},
        {"the middle one is in use", 3, Keeper::InUse, 2, 1, false},
        {"the outer one is protected", 3, Keeper::Protected, 3, 2, false},
    };
    for (const ParentsCase& c : cases)
        Check(c);
}

// The data file may spell the folder in its own way: another letter case, slashes, a final
// separator.
TEST_F(ParentFoldersTest, TheFolderMayBeSpelledAnyWay)
{
    std::wstring outer = base + L"\\Deep";
    std::wstring inner = outer + L"\\Inner";
    ASSERT_TRUE(CreateDirectoryW(outer.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(inner.c_str(), nullptr));
    std::wstring spelled = inner + L"\\App\\";
    CharUpperBuffW(&spelled[0], DWORD(spelled.size()));
    std::replace(spelled.begin(), spelled.end(), L'\\', L'/');
    RemoveCreatedParentFolders(StrOf(spelled), 2, ProtectedFolders());
    EXPECT_FALSE(Exists(inner));
    EXPECT_FALSE(Exists(outer));
    EXPECT_TRUE(Exists(base));
}
