#include "core/Win32.h"
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <vector>
#include "install/CopyLists.h"
#include "core/TestTexts.h"

namespace {

using Names = std::vector<std::wstring>;

// In archive order, as ListNames gives them.
const Names kArchive = {L"install.script", L"licence.txt", L"_unsetup.exe",    L"_unsetupu.exe",
                        L"a.exe",          L"bin\\a.dll",  L"bin\\sub\\b.dll", L"binary.dat",
                        L"notes.TXT",      L"readme.txt",  L"readme.doc",      L"docs\\x.txt"};

struct CopyCase {
    const wchar_t* copyFiles;
    Names expected;
};

TEST(BuildCopyList, SelectsEntriesInOrderOfFirstAppearance)
{
    const CopyCase cases[] = {
        {L"A.exe|a.exe|A.EXE", {L"A.exe"}},
        {L"|a.exe||readme.txt|", {L"a.exe", L"readme.txt"}},
        {L"", {}},
        {L"|||", {}},
        {L"*", kArchive},
        {L"bin\\*", {L"bin\\a.dll", L"bin\\sub\\b.dll"}},
        {L"*.txt", {L"licence.txt", L"notes.TXT", L"readme.txt", L"docs\\x.txt"}},
        // Taken literally, though several names begin with it, and not looked up.
        {L"read", {L"read"}},
        {L"missing.dll", {L"missing.dll"}},
        {L"README.TXT|*.txt|a.exe", {L"README.TXT", L"licence.txt", L"notes.TXT", L"docs\\x.txt", L"a.exe"}},
        {L" a.exe", {L" a.exe"}},
    };
    StrArray archive = StrArrayOf(kArchive);
    for (const CopyCase& c : cases)
        EXPECT_EQ(TextsOf(BuildCopyList(archive, StrOf(c.copyFiles))), c.expected) << c.copyFiles;
}

struct MatchCase {
    const wchar_t* name;
    const wchar_t* pattern;
    bool matches;
};

TEST(MatchPattern, FollowsStarsAndIgnoresCase)
{
    const MatchCase cases[] = {
        {L"readme.txt", L"*.txt", true},
        {L"notes.TXT", L"*.txt", true},
        {L"readme.doc", L"*.txt", false},
        {L"bin\\sub\\b.dll", L"bin\\*", true},
        {L"binary.dat", L"bin\\*", false},
        // A used-up pattern accepts the rest of the name.
        {L"readme.txt", L"read", true},
        {L"rea", L"read", false},
        {L"", L"*", true},
        {L"", L"", true},
        {L"abc", L"a*b*c", true},
        {L"ab", L"a*c", false},
        // A star facing a separator stands for nothing.
        {L"\\x.txt", L"*\\x.txt", true},
        {L"\\ab", L"*b", false},
        {L"/x", L"*x", false},
        {L"c:x", L"c*x", false},
        {L"c:x", L"c*:x", true},
        {L"a\\b\\c.txt", L"a*c.txt", false},
        // Once past the first character, a star runs over separators too.
        {L"docs\\x.txt", L"*.txt", true},
        // Upper-case mapping beyond ASCII.
        {L"\u0141\u00d3D\u0179.txt", L"\u0142\u00f3d\u017a*", true},
        {L"\u0141\u00d3D\u0179.txt", L"lodz*", false},
    };
    for (const MatchCase& c : cases)
        EXPECT_EQ(MatchPattern(StrOf(c.name), StrOf(c.pattern)), c.matches) << c.name << L" ~ " << c.pattern;
}

TEST(FilterNames, KeepsTheOrderOfTheNames)
{
    EXPECT_EQ(TextsOf(FilterNames(StrArrayOf({L"b.txt", L"a.doc", L"a.txt"}), StrOf(L"*.txt"))),
              (Names{L"b.txt", L"a.txt"}));
}

struct DirectoryCase {
    Names names;
    Names expected;
};

TEST(BuildDirectoryList, ListsEveryFolderOnceParentsFirst)
{
    const DirectoryCase cases[] = {
        {{L"bin\\a.dll", L"bin\\sub\\b.dll", L"c.txt"}, {L"bin\\", L"bin\\sub\\"}},
        // Equal lengths keep their order of first appearance.
        {{L"x\\y\\z\\f", L"a\\b"}, {L"x\\", L"a\\", L"x\\y\\", L"x\\y\\z\\"}},
        {{L"Data\\a", L"DATA\\b", L"data\\sub\\c"}, {L"Data\\", L"data\\sub\\"}},
        {{L"c.txt", L"d.txt"}, {}},
        {{L"bin/a.dll"}, {L"bin/"}},
        // Names that lead out of the folder get no folders; the copy refuses them later.
        {{L"..\\escape\\x", L"c:\\x\\y", L"\\\\server\\share\\x", L"ok\\x"}, {L"ok\\"}},
    };
    for (const DirectoryCase& c : cases)
        EXPECT_EQ(TextsOf(BuildDirectoryList(StrArrayOf(c.names))), c.expected) << c.names.front();
}

TEST(PrefixAll, JoinsWithOneSeparator)
{
    const Names names = {L"a.exe", L"bin\\"};
    EXPECT_EQ(TextsOf(PrefixAll(StrOf(L"C:\\Apps\\X"), StrArrayOf(names))),
              (Names{L"C:\\Apps\\X\\a.exe", L"C:\\Apps\\X\\bin\\"}));
    EXPECT_EQ(TextsOf(PrefixAll(StrOf(L"C:\\Apps\\X\\"), StrArrayOf(names))),
              (Names{L"C:\\Apps\\X\\a.exe", L"C:\\Apps\\X\\bin\\"}));
    EXPECT_EQ(TextsOf(PrefixAll(StrOf(L"C:/Apps/X/"), StrArrayOf(names))),
              (Names{L"C:/Apps/X/a.exe", L"C:/Apps/X/bin\\"}));
}

struct UniteCase {
    Names first;
    Names second;
    Names expected;
};

// The data file's lists: this run's names first, then those of the earlier installation that it
// no longer ships, each name once whatever its case.
TEST(UniteLists, KeepsFirstThenAddsWhatItLacks)
{
    const UniteCase cases[] = {
        {{L"a.exe", L"bin\\b.dll"},
         {L"old.dll", L"A.EXE", L"bin\\B.dll"},
         {L"a.exe", L"bin\\b.dll", L"old.dll"}},
        {{}, {L"x", L"X", L"y"}, {L"x", L"y"}},
        {{L"a", L"A"}, {}, {L"a"}},
        {{}, {}, {}},
    };
    for (const UniteCase& c : cases)
        EXPECT_EQ(TextsOf(UniteLists(StrArrayOf(c.first), StrArrayOf(c.second))), c.expected);
}

TEST(SortShortestFirst, KeepsTheOrderOfEqualLengths)
{
    StrArray folders = StrArrayOf({L"bin\\sub\\", L"old\\", L"bin\\", L"doc\\", L"a\\b\\c\\"});
    SortShortestFirst(folders);
    EXPECT_EQ(TextsOf(folders), (Names{L"old\\", L"bin\\", L"doc\\", L"a\\b\\c\\", L"bin\\sub\\"}));
}

}  // namespace
