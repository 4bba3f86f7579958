#include "core/Win32.h"
#include <gtest/gtest.h>
#include <string>
#include "install/UninstallRegistration.h"
#include "core/TestTexts.h"

namespace {

TEST(BuildUninstallData, SixLinesWithoutDeleteLists)
{
    Str text = BuildUninstallData(StrOf(L"C:\\Apps\\X"), StrArrayOf({L"a.exe", L"data\\b.dat"}),
                                  StrArrayOf({L"data\\"}), Str(), Str(), Str(), StrOf(L"a.exe"), StrOf(L"X"),
                                  ProgramList::Machine32);
    EXPECT_EQ(TextOf(text),
              L"path=C:\\Apps\\X\n"
              L"auto-delete-files=data\\b.dat|a.exe\n"
              L"auto-delete-directories=data\\\n"
              L"exe-file=a.exe\n"
              L"name=X\n"
              L"language=pl");
}

TEST(BuildUninstallData, DeleteListsParentsAndPerUserLine)
{
    Str text = BuildUninstallData(StrOf(L"D:\\P\\"), StrArrayOf({L"p.exe", L"x\\y\\z", L"x\\w"}),
                                  StrArrayOf({L"x\\", L"x\\y\\"}), StrOf(L"*.log|a|b"), StrOf(L"cfg.ini"),
                                  StrOf(L"cache\\"), StrOf(L"p.exe"), StrOf(L"P"), ProgramList::CurrentUser,
                                  2, kEnglish);
    EXPECT_EQ(TextOf(text),
              L"path=D:\\P\\\n"
              L"auto-delete-files=x\\w|x\\y\\z|p.exe\n"
              L"auto-delete-directories=x\\y\\|x\\\n"
              L"delete-files=*.log|a|b\n"
              L"ask-delete-files=cfg.ini\n"
              L"delete-directories=cache\\\n"
              L"exe-file=p.exe\n"
              L"name=P\n"
              L"language=en\n"
              L"created-parent-folders=2\n"
              L"private-install=1");
}

TEST(BuildUninstallData, EachDeleteLineOnItsOwnAndEmptyLists)
{
    Str text = BuildUninstallData(StrOf(L"C:\\X"), StrArrayOf({}), StrArray(), Str(), StrOf(L"ask"), Str(),
                                  StrOf(L"x.exe"), StrOf(L"X"), ProgramList::Machine32);
    EXPECT_EQ(TextOf(text),
              L"path=C:\\X\nauto-delete-files=\nauto-delete-directories=\nask-delete-files=ask\n"
              L"exe-file=x.exe\nname=X\nlanguage=pl");
}

// The uninstaller of a 64-bit program's installation for all users finds its entry in the
// machine's 64-bit view; the line comes last, after the lines that every data file has.
TEST(BuildUninstallData, The64BitViewHasALineOfItsOwn)
{
    Str text = BuildUninstallData(StrOf(L"C:\\X"), StrArrayOf({L"x.exe"}), StrArray(), Str(), Str(), Str(),
                                  StrOf(L"x.exe"), StrOf(L"X"), ProgramList::Machine64, 1);
    EXPECT_EQ(TextOf(text),
              L"path=C:\\X\nauto-delete-files=x.exe\nauto-delete-directories=\nexe-file=x.exe\nname=X\n"
              L"language=pl\ncreated-parent-folders=1\nregistry-view=64");
}

// The additions come last, each line only when there is something to take back, and read back as
// they were written.
TEST(BuildUninstallData, AdditionsLinesAfterTheOthers)
{
    SystemAdditions additions;
    additions.pathEntry = StrOf(L"C:\\X\\bin");
    additions.pathValueMade = true;
    additions.fileTypes = StrArrayOf({L".abc", L".abd"});
    additions.madeTypeKeys = StrArrayOf({L".abd\\OpenWithProgids"});
    const wchar_t kBase[] =
        L"path=C:\\X\nauto-delete-files=\nauto-delete-directories=\nexe-file=x.exe\nname=X\n"
        L"language=pl";
    Str text =
        BuildUninstallData(StrOf(L"C:\\X"), StrArrayOf({}), StrArray(), Str(), Str(), Str(), StrOf(L"x.exe"),
                           StrOf(L"X"), ProgramList::Machine32, 0, kPolish, additions);
    EXPECT_EQ(TextOf(text), std::wstring(kBase) +
                                L"\npath-entry=C:\\X\\bin\npath-value-made=1\nfile-types=.abc|.abd\n"
                                L"file-type-keys=.abd\\OpenWithProgids");
    UninstallData read = UninstallData::Parse(text);
    EXPECT_EQ(TextOf(read.additions.pathEntry), L"C:\\X\\bin");
    EXPECT_TRUE(read.additions.pathValueMade);
    ASSERT_EQ(read.additions.fileTypes.Count(), 2);
    ASSERT_EQ(read.additions.madeTypeKeys.Count(), 1);
    EXPECT_EQ(TextOf(read.additions.madeTypeKeys.At(0)), L".abd\\OpenWithProgids");

    additions.pathValueMade = false;
    additions.madeTypeKeys = StrArray();
    text = BuildUninstallData(StrOf(L"C:\\X"), StrArrayOf({}), StrArray(), Str(), Str(), Str(),
                              StrOf(L"x.exe"), StrOf(L"X"), ProgramList::Machine32, 0, kPolish, additions);
    EXPECT_EQ(TextOf(text), std::wstring(kBase) + L"\npath-entry=C:\\X\\bin\nfile-types=.abc|.abd");
    EXPECT_EQ(TextOf(BuildUninstallData(StrOf(L"C:\\X"), StrArrayOf({}), StrArray(), Str(), Str(), Str(),
                                        StrOf(L"x.exe"), StrOf(L"X"), ProgramList::Machine32, 0, kPolish,
                                        SystemAdditions())),
              kBase);
}

}  // namespace
