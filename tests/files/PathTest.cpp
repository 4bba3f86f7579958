#include "core/Win32.h"
#include "files/Path.h"
#include <gtest/gtest.h>
#include <string>
#include "core/TestTexts.h"

namespace {

struct PathCase {
    const wchar_t* path;
    const wchar_t* expected;
};

}  // namespace

TEST(NormalizePath, FoldsDotsAndDoubledSeparatorsWithinTheRoot)
{
    const PathCase cases[] = {
        {L"C:\\A\\B\\..\\C", L"C:\\A\\C"},
        {L"C:\\A\\..\\..\\B", L"C:\\B"},
        {L"C:/A//B/./C", L"C:\\A\\B\\C"},
        {L"c:\\A\\.\\.\\B\\", L"c:\\A\\B\\"},
        // Only complete "\.\" and "\..\" are folded.
        {L"C:\\A\\B\\..", L"C:\\A\\B\\.."},
        {L"C:\\A\\.", L"C:\\A\\."},
        {L"C:\\A\\..x\\", L"C:\\A\\..x\\"},
        {L"..\\A\\.\\B", L"..\\A\\B"},
        // The root is never changed, so a ".." right behind it is not seen.
        {L"C:\\..\\", L"C:\\..\\"},
        {L"\\\\server\\share\\..\\x", L"\\\\server\\x"},
        {L"\\\\?\\UNC\\server\\share\\..\\..\\..\\x", L"\\\\?\\UNC\\x"},
        {L"\\\\?\\unc\\server\\..\\..\\x", L"\\\\?\\unc\\x"},
        {L"\\\\.\\pipe\\..\\..\\x", L"\\\\.\\x"},
        {L"\\\\?\\C:\\A\\..\\B", L"\\\\?\\C:\\B"},
        // A relative folder climbs to a single backslash, which ends the walks over parents.
        {L"A\\..\\", L"\\"},
        {L"", L""},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(c.expected, TextOf(NormalizePath(c.path))) << "path " << c.path;
}

TEST(ParentFolder, ClimbsOneLevelAndEndsWithABackslash)
{
    const PathCase cases[] = {
        {L"C:\\A", L"C:\\"},    {L"C:\\A\\B\\", L"C:\\A\\"}, {L"C:/A/B", L"C:\\A\\"},
        {L"C:\\", L"C:\\..\\"}, {L"a\\b\\", L"a\\"},         {L"a\\", L"\\"},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(c.expected, TextOf(ParentFolder(Str::FromText(c.path)))) << "path " << c.path;
}

TEST(FolderOf, KeepsUpToTheLastSeparatorOrColon)
{
    const PathCase cases[] = {
        {L"C:\\A\\file.txt", L"C:\\A\\"},
        {L"C:/A/file.txt", L"C:/A/"},
        {L"C:file", L"C:"},
        {L"C:\\A\\B", L"C:\\A\\"},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(c.expected, TextOf(FolderOf(Str::FromText(c.path)))) << "path " << c.path;

    Str none = FolderOf(Str::FromText(L"file.txt"));
    EXPECT_FALSE(none.IsNull());
    EXPECT_EQ(0, none.Length());
    EXPECT_TRUE(FolderOf(Str()).IsNull());
    EXPECT_TRUE(FolderOf(Str::FromText(L"")).IsNull());

    Str folder = Str::FromText(L"C:\\A\\");
    EXPECT_EQ(folder.RawBlock(), FolderOf(folder).RawBlock());
}

TEST(WithTrailingSeparator, AddsABackslashOnlyWhenNeitherSeparatorEnds)
{
    for (const wchar_t* ends : {L"C:\\A/", L"C:\\A\\", L"\\"}) {
        Str path = Str::FromText(ends);
        EXPECT_EQ(path.RawBlock(), WithTrailingSeparator(path).RawBlock()) << "path " << ends;
    }
    EXPECT_EQ(L"C:\\A\\", TextOf(WithTrailingSeparator(Str::FromText(L"C:\\A"))));
    EXPECT_EQ(L"\\", TextOf(WithTrailingSeparator(Str())));
}

// A null or empty suffix matches the text it is tried on here, but a null text does not end with
// ".exe". A text shorter than the suffix, such as "xe", is simply no match.
TEST(EndsWithIgnoreCase, ComparesTheTailIgnoringCase)
{
    struct Case {
        const wchar_t* text;
        const wchar_t* suffix;
        bool expected;
    };
    const Case cases[] = {
        {L"PATH\\", L"\\", true},      {L"setup.EXE", L".exe", true}, {L".exe", L".EXE", true},
        {L"anything", nullptr, true},  {L"anything", L"", true},      {L"xe", L".exe", false},
        {L"setup.exe", L".ex", false}, {nullptr, L".exe", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, EndsWithIgnoreCase(c.text, c.suffix))
            << "text " << (c.text ? c.text : L"(null)") << ", suffix " << (c.suffix ? c.suffix : L"(null)");
}

TEST(LocalAppDataFolder, IsAnExistingFolderWithABackslash)
{
    Str folder = LocalAppDataFolder();
    // An assertion that ends the test, because the next lines index the last two characters.
    // Together they demand exactly one backslash at the end.
    ASSERT_GT(folder.Length(), 3);
    EXPECT_EQ(L'\\', folder.Text()[folder.Length() - 1]);
    EXPECT_NE(L'\\', folder.Text()[folder.Length() - 2]);
    DWORD attributes = GetFileAttributesW(folder.Text());
    // INVALID_FILE_ATTRIBUTES has all bits set and would pass the directory check below, so it is
    // ruled out first.
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, attributes);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
}
