#include "core/Win32.h"
#include <gtest/gtest.h>
#include <string>
#include "core/Error.h"
#include "install/UninstallData.h"
#include "uninstall/UninstallTesting.h"

using namespace uninstalltest;

namespace {

std::wstring Items(const StrArray& items)
{
    std::wstring joined;
    for (int32_t i = 0; i < items.Count(); i++)
        joined += (i ? L"|" : L"") + TextOf(items.At(i));
    return joined;
}

}  // namespace

TEST(UninstallData, ReadsEveryKeyWithEitherLineEnd)
{
    for (const wchar_t* end : {L"\r\n", L"\n"}) {
        std::wstring e = end;
        UninstallData data = UninstallData::Parse(
            StrOf(L"path=C:\\Apps\\X" + e + L"auto-delete-files=data\\b.dat|a.exe" + e +
                  L"auto-delete-directories=data\\" + e + L"delete-files=*.log|cache\\*.tmp" + e +
                  L"ask-delete-files=saves\\*.sav" + e + L"delete-directories=cache\\" + e +
                  L"exe-file=a.exe" + e + L"name=X" + e + L"private-install=1"));
        EXPECT_EQ(TextOf(data.path), L"C:\\Apps\\X");
        EXPECT_EQ(Items(data.autoDeleteFiles), L"data\\b.dat|a.exe");
        EXPECT_EQ(Items(data.autoDeleteDirectories), L"data\\");
        EXPECT_EQ(Items(data.deleteFiles), L"*.log|cache\\*.tmp");
        EXPECT_EQ(Items(data.askDeleteFiles), L"saves\\*.sav");
        EXPECT_EQ(Items(data.deleteDirectories), L"cache\\");
        EXPECT_EQ(TextOf(data.exeFile), L"a.exe");
        EXPECT_EQ(TextOf(data.name), L"X");
        EXPECT_TRUE(data.privateInstall);
    }
}

TEST(UninstallData, MissingKeysStayEmpty)
{
    UninstallData data =
        UninstallData::Parse(StrOf(L"name=X\r\nauto-delete-files=\r\nno equals sign\r\nsomething=else"));
    EXPECT_EQ(TextOf(data.name), L"X");
    EXPECT_TRUE(data.path.IsEmpty());
    EXPECT_TRUE(data.exeFile.IsEmpty());
    EXPECT_EQ(data.autoDeleteFiles.Count(), 0);
    EXPECT_EQ(data.deleteDirectories.Count(), 0);
    EXPECT_FALSE(data.privateInstall);
}

TEST(UninstallData, ValuesKeepTheirEqualsSignsAndListsLoseEmptyItems)
{
    UninstallData data = UninstallData::Parse(
        StrOf(L"name=a=b=\r\npath=C:\\x=y\r\nauto-delete-files=|a||b c|\r\nprivate-install=yes"));
    EXPECT_EQ(TextOf(data.name), L"a=b=");
    EXPECT_EQ(TextOf(data.path), L"C:\\x=y");
    EXPECT_EQ(Items(data.autoDeleteFiles), L"a|b c");
    EXPECT_FALSE(data.privateInstall) << "only the installer's own \"1\" marks a per-user installation";
}

// The list of the uninstall entry: the user's, or the machine's in the view that the data file
// names; only the installer's own values count.
TEST(UninstallData, TheLinesOfScopeAndViewNameTheEntrysList)
{
    const struct {
        const wchar_t* lines;
        ProgramList list;
    } cases[] = {
        {L"name=X", ProgramList::Machine32},
        {L"registry-view=64", ProgramList::Machine64},
        {L"registry-view=32", ProgramList::Machine32},
        {L"registry-view=64 ", ProgramList::Machine32},
        {L"Registry-View=64", ProgramList::Machine32},
        {L"private-install=1", ProgramList::CurrentUser},
        {L"private-install=1\r\nregistry-view=64", ProgramList::CurrentUser},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        EXPECT_EQ(UninstallData::Parse(StrOf(c.lines)).EntryList(), c.list);
    }
}

// The count decides how far above the installation folder the uninstaller looks: whatever is
// not a plain small number is none.
TEST(UninstallData, CreatedParentFoldersIsAPlainSmallNumber)
{
    struct Case {
        const wchar_t* line;
        int32_t count;
    };
    const Case cases[] = {
        {L"created-parent-folders=3", 3},    {L"created-parent-folders=0", 0},
        {L"created-parent-folders=007", 7},  {L"created-parent-folders=255", 255},
        {L"created-parent-folders=256", 0},  {L"created-parent-folders=4294967299", 0},
        {L"created-parent-folders=-1", 0},   {L"created-parent-folders=+2", 0},
        {L"created-parent-folders= 2", 0},   {L"created-parent-folders=2 ", 0},
        {L"created-parent-folders=0x10", 0}, {L"created-parent-folders=", 0},
        {L"Created-Parent-Folders=2", 0},    {L"", 0},
    };
    for (const Case& c : cases) {
        UninstallData data =
            UninstallData::Parse(StrOf(L"name=X\r\n" + std::wstring(c.line) + L"\r\npath=C:\\X"));
        EXPECT_EQ(data.createdParentFolders, c.count) << c.line;
    }
}

TEST(UninstallData, ReadDecodesUtf8AfterAByteOrderMark)
{
    std::wstring folder = ScratchFolder(L"data-file");
    std::wstring file = folder + L"\\Zażółć.uns";
    PutFile(file,
            "\xEF\xBB\xBFpath=C:\\Programy\\Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87\r\n"
            "name=Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87");
    UninstallData data = UninstallData::Read(StrOf(file));
    EXPECT_EQ(TextOf(data.path), L"C:\\Programy\\Zażółć");
    EXPECT_EQ(TextOf(data.name), L"Zażółć");

    try {
        UninstallData::Read(StrOf(folder + L"\\missing.uns"));
        FAIL() << "a missing data file was read";
    } catch (const Error& error) {
        EXPECT_EQ(error.Code(), ERROR_FILE_NOT_FOUND);
    }
    RemoveTree(folder);
}
