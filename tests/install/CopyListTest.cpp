/*
 * Runs tables of cases through the functions that turn a copy list and an archive's names into the
 * names to copy, the folders they need and their prefixed paths. S and ArrayOf turn a row's plain
 * strings into the program's own types, and NamesOf turns a result back into a vector, so one
 * EXPECT_EQ checks contents, order and spelling.
 */
#include "core/Win32.h"
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <vector>
#include "install/InstallSequence.h"

namespace {

using Names = std::vector<std::wstring>;

StrArray ArrayOf(const Names& names)
{
    StrArray array;
    array.Create();
    for (const std::wstring& name : names)
        array.Append(name.c_str(), int32_t(name.size()));
    return array;
}

Names NamesOf(const StrArray& array)
{
    Names names;
    for (int32_t i = 0; i < array.Count(); i++) {
        // The length comes from the string itself, so a name is compared in full even past an
        // embedded null character.
        Str name = array.At(i);
        names.emplace_back(name.Text(), size_t(name.Length()));
    }
    return names;
}

Str S(const wchar_t* text)
{
    return Str::FromText(text);
}

// In archive order, as ListNames gives them.
const Names kArchive = {L"install.script", L"licence.txt", L"_unsetup.exe",    L"_unsetupu.exe",
                        L"a.exe",          L"bin\\a.dll",  L"bin\\sub\\b.dll", L"binary.dat",
                        L"notes.TXT",      L"readme.txt",  L"readme.doc",      L"docs\\x.txt"};

struct CopyCase {
    const wchar_t* copyList;
    Names expected;
};

TEST(BuildCopyList, SelectsEntriesInOrderOfFirstAppearance)
{
    // The first spelling wins and later duplicates drop out whatever their case: in
    // README.TXT|*.txt|a.exe the pattern adds licence.txt, notes.TXT and docs\x.txt, but not
    // readme.txt. Empty pieces between bars vanish, while a leading blank stays part of the name.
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
    StrArray archive = ArrayOf(kArchive);
    for (const CopyCase& c : cases)
        EXPECT_EQ(NamesOf(BuildCopyList(archive, S(c.copyList))), c.expected) << c.copyList;
}

struct MatchCase {
    const wchar_t* name;
    const wchar_t* pattern;
    bool matches;
};

TEST(MatchPattern, FollowsStarsAndIgnoresCase)
{
    // Backslash, slash and colon all count as separators. For a\b\c.txt against a*c.txt the star
    // meets the backslash, stands for nothing, and c then fails against that backslash; in
    // docs\x.txt the star starts at d and may run on to .txt.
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
        EXPECT_EQ(MatchPattern(S(c.name), S(c.pattern)), c.matches) << c.name << L" ~ " << c.pattern;
}

TEST(FilterNames, KeepsTheOrderOfTheNames)
{
    EXPECT_EQ(NamesOf(FilterNames(ArrayOf({L"b.txt", L"a.doc", L"a.txt"}), S(L"*.txt"))),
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
    // The failure message reads front(), so every row needs at least one name, even when it
    // expects no folders.
    for (const DirectoryCase& c : cases)
        EXPECT_EQ(NamesOf(BuildDirectoryList(ArrayOf(c.names))), c.expected) << c.names.front();
}

TEST(PrefixAll, JoinsWithOneSeparator)
{
    const Names names = {L"a.exe", L"bin\\"};
    // A backslash is added only where the folder does not already end in a separator, and a final
    // slash counts as one.
    EXPECT_EQ(NamesOf(PrefixAll(S(L"C:\\Apps\\X"), ArrayOf(names))),
              (Names{L"C:\\Apps\\X\\a.exe", L"C:\\Apps\\X\\bin\\"}));
    EXPECT_EQ(NamesOf(PrefixAll(S(L"C:\\Apps\\X\\"), ArrayOf(names))),
              (Names{L"C:\\Apps\\X\\a.exe", L"C:\\Apps\\X\\bin\\"}));
    EXPECT_EQ(NamesOf(PrefixAll(S(L"C:/Apps/X/"), ArrayOf(names))),
              (Names{L"C:/Apps/X/a.exe", L"C:/Apps/X/bin\\"}));
}

}  // namespace
