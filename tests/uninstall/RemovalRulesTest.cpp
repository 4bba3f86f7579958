#include "core/Win32.h"
#include <knownfolders.h>
#include <gtest/gtest.h>
#include <string>
#include "uninstall/RemovalRules.h"
#include "uninstall/UninstallTesting.h"

using namespace uninstalltest;

namespace {

ProtectedFolderList NoProtectedFolders()
{
    ProtectedFolderList none;
    none.folders.Create();
    none.trees.Create();
    return none;
}

// Sets only the path and the name; a test that needs item lists creates and fills them itself. The
// name has a default because an empty one is a fault of its own (NoName) and would get in the way
// of the folder cases.
UninstallData Data(const wchar_t* path, const wchar_t* name = L"X")
{
    UninstallData data;
    data.path = Str::FromText(path);
    data.name = Str::FromText(name);
    return data;
}

}  // namespace

// Items are relative to the installation folder, and what is allowed depends on their kind: a
// final separator suits a folder but not a file or a pattern, and a star is accepted only in the
// last part of a pattern.
TEST(RemovalRules, ItemsMustNameSomethingInsideTheFolder)
{
    struct Case {
        const wchar_t* item;
        ItemKind kind;
        bool safe;
    };
    const Case cases[] = {
        {L"a.exe", ItemKind::File, true},
        {L"bin\\sub\\a.dll", ItemKind::File, true},
        {L"bin/a.dll", ItemKind::File, true},
        {L"", ItemKind::File, false},
        {L"..\\..\\x.txt", ItemKind::File, false},
        {L"bin\\..\\..\\x.txt", ItemKind::File, false},
        {L"\\x.txt", ItemKind::File, false},
        {L"C:\\x.txt", ItemKind::File, false},
        {L"C:x.txt", ItemKind::File, false},
        {L"bin\\", ItemKind::File, false},
        {L"*.log", ItemKind::File, false},
        {L"x.txt:stream", ItemKind::File, false},
        {L"data\\", ItemKind::Folder, true},
        {L"data\\sub", ItemKind::Folder, true},
        {L"\\", ItemKind::Folder, false},
        {L"..\\", ItemKind::Folder, false},
        {L"data\\\\", ItemKind::Folder, false},
        {L"*\\", ItemKind::Folder, false},
        {L"*.log", ItemKind::Pattern, true},
        {L"logs\\*", ItemKind::Pattern, true},
        {L"logs\\run*.txt", ItemKind::Pattern, true},
        {L"logs\\plain.txt", ItemKind::Pattern, true},
        {L"*\\x.log", ItemKind::Pattern, false},
        {L"..\\*", ItemKind::Pattern, false},
        {L"logs\\", ItemKind::Pattern, false},
        {L"*.", ItemKind::Pattern, false},
        {L"?.log", ItemKind::Pattern, false},
        {L"\\\\server\\share\\*", ItemKind::Pattern, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSafeItem(Str::FromText(c.item), c.kind), c.safe) << "item \"" << c.item << "\"";
}

TEST(RemovalRules, DeleteFilesPatterns)
{
    struct Case {
        const wchar_t* name;
        const wchar_t* pattern;
        bool matches;
    };
    // The pattern has to cover the whole name, so run.log.bak does not fit *.log. For axxbyyb
    // against a*b, stopping the star at the first b would leave yyb over; the match has to go on
    // to the last b. The star may also stand for nothing, as in .log, and letter case is ignored
    // beyond ASCII too.
    const Case cases[] = {
        {L"run.log", L"*.log", true},
        {L"RUN.LOG", L"*.log", true},
        {L".log", L"*.log", true},
        {L"run.log.bak", L"*.log", false},
        {L"run.lo", L"*.log", false},
        {L"anything", L"*", true},
        {L"readme.txt", L"readme.txt", true},
        {L"readme.txt.old", L"readme.txt", false},
        {L"ab", L"a*b", true},
        {L"axxbyyb", L"a*b", true},
        {L"axxbyy", L"a*b", false},
        {L"zażółć.txt", L"ZAŻÓŁĆ*", true},
    };
    for (const Case& c : cases) {
        // The lengths are passed beside the texts and leave out the terminating zero.
        EXPECT_EQ(MatchesFilePattern(c.name, int32_t(wcslen(c.name)), c.pattern, int32_t(wcslen(c.pattern))),
                  c.matches)
            << "\"" << c.name << "\" against \"" << c.pattern << "\"";
    }
}

TEST(RemovalRules, EveryPartOfTheDataFileIsChecked)
{
    const ProtectedFolderList none = NoProtectedFolders();
    const Str dataFile = Str::FromText(L"C:\\Apps\\X\\X.uns");
    EXPECT_TRUE(CheckUninstallData(Data(L"C:\\Apps\\X"), dataFile, none).Passed());
    EXPECT_TRUE(CheckUninstallData(Data(L"c:\\apps\\x\\"), dataFile, none).Passed());

    EXPECT_EQ(CheckUninstallData(Data(L"C:\\Apps\\X", L""), dataFile, none).fault, DataFault::NoName);
    EXPECT_EQ(CheckUninstallData(Data(L"C:\\Apps\\X", L"..\\X"), dataFile, none).fault, DataFault::BadName);
    EXPECT_EQ(CheckUninstallData(Data(L"C:\\Apps\\X", L"Start\\X"), dataFile, none).fault,
              DataFault::BadName);
    EXPECT_EQ(CheckUninstallData(Data(L"C:\\"), Str::FromText(L"C:\\X.uns"), none).fault,
              DataFault::FolderIsRoot);
    EXPECT_EQ(CheckUninstallData(Data(L"C:\\Apps"), dataFile, none).fault, DataFault::DataFileElsewhere);
    EXPECT_EQ(CheckUninstallData(Data(L"C:\\Apps\\X\\sub"), dataFile, none).fault,
              DataFault::DataFileElsewhere);

    struct ListCase {
        StrArray UninstallData::*list;
        const wchar_t* badItem;
    };
    const ListCase lists[] = {
        {&UninstallData::autoDeleteFiles, L"..\\..\\boot.ini"},
        {&UninstallData::autoDeleteDirectories, L"..\\"},
        {&UninstallData::deleteFiles, L"..\\*"},
        {&UninstallData::askDeleteFiles, L"C:\\Users\\*"},
        {&UninstallData::deleteDirectories, L"\\"},
    };
    for (const ListCase& c : lists) {
        UninstallData data = Data(L"C:\\Apps\\X");
        (data.*c.list).Create();
        (data.*c.list).Append(L"fine.txt");
        (data.*c.list).Append(c.badItem);
        DataCheck check = CheckUninstallData(data, dataFile, none);
        EXPECT_EQ(check.fault, DataFault::BadItem) << c.badItem;
        EXPECT_EQ(TextOf(check.subject), c.badItem);
    }
}

TEST(RemovalRules, TheSystemsOwnFoldersAreProtected)
{
    wchar_t windows[MAX_PATH] = {};
    GetWindowsDirectoryW(windows, MAX_PATH);
    const std::wstring programFiles = SpecialFolder(CSIDL_PROGRAM_FILES);
    const std::wstring profile = SpecialFolder(CSIDL_PROFILE);
    const std::wstring profiles = profile.substr(0, profile.rfind(L'\\'));
    wchar_t shortProgramFiles[MAX_PATH] = {};
    GetShortPathNameW(programFiles.c_str(), shortProgramFiles, MAX_PATH);
    ASSERT_NE(std::wstring(shortProgramFiles), programFiles)
        << "the test needs a short name of Program Files";

    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    wchar_t* downloads = nullptr;
    ASSERT_TRUE(
        SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Downloads, KF_FLAG_DONT_VERIFY, nullptr, &downloads)));
    const std::wstring downloadsFolder = downloads;
    CoTaskMemFree(downloads);
    std::wstring temporary = temp;
    temporary.pop_back();

    // The user's own folders, where a data file put beside the user's files would delete them.
    for (const std::wstring& folder :
         {std::wstring(windows), programFiles, profile, profiles, std::wstring(shortProgramFiles),
          SpecialFolder(CSIDL_LOCAL_APPDATA), downloadsFolder, temporary, SpecialFolder(CSIDL_MYPICTURES),
          SpecialFolder(CSIDL_MYMUSIC), SpecialFolder(CSIDL_MYVIDEO), SpecialFolder(CSIDL_FAVORITES),
          SpecialFolder(CSIDL_PERSONAL), SpecialFolder(CSIDL_PROGRAM_FILESX86)}) {
        UninstallData data = Data(folder.c_str());
        DataCheck check = CheckInstallation(data, StrOf(folder + L"\\X.uns"));
        EXPECT_EQ(check.fault, DataFault::ProtectedFolder) << folder.c_str();
    }
    std::wstring below = programFiles + L"\\Example";
    EXPECT_TRUE(CheckInstallation(Data(below.c_str()), StrOf(below + L"\\X.uns")).Passed());

    // On 64-bit Windows this 32-bit program's Program Files is "Program Files (x86)"; the native
    // one, and the native system folder beside SysWOW64, are protected as well.
    BOOL wow64 = FALSE;
    IsWow64Process(GetCurrentProcess(), &wow64);
    if (!wow64)
        return;
    wchar_t native[MAX_PATH] = {};
    ASSERT_NE(0u, GetEnvironmentVariableW(L"ProgramW6432", native, MAX_PATH));
    ASSERT_NE(std::wstring(native), programFiles);
    wchar_t wow64System[MAX_PATH] = {};
    ASSERT_NE(0u, GetSystemWow64DirectoryW(wow64System, MAX_PATH));
    for (const std::wstring& folder : {std::wstring(native), std::wstring(wow64System)}) {
        DataCheck check = CheckInstallation(Data(folder.c_str()), StrOf(folder + L"\\X.uns"));
        EXPECT_EQ(check.fault, DataFault::ProtectedFolder) << folder.c_str();
    }
    std::wstring nativeBelow = std::wstring(native) + L"\\Example";
    EXPECT_TRUE(CheckInstallation(Data(nativeBelow.c_str()), StrOf(nativeBelow + L"\\X.uns")).Passed());
}

// Whatever the installer refuses to install into, the uninstaller refuses to remove from, for the
// same kind of installation.
TEST(RemovalRules, TheFoldersThatTheInstallerRefusesAreRefused)
{
    const std::wstring base = ScratchFolder(L"refused");
    for (const std::wstring& link : test::InjectedLinksBelow(base))
        ASSERT_TRUE(CreateDirectoryW(link.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((base + L"\\behind\\App").c_str(), nullptr));
    {
        InjectedLinks links(test::InjectedLinksBelow(base));
        for (const test::RefusedFolder& row : test::RefusedFolders(base)) {
            for (bool privateInstall : {false, true}) {
                UninstallData data = Data(row.path.c_str());
                data.privateInstall = privateInstall;
                DataCheck check = CheckInstallation(data, StrOf(row.path + L"\\X.uns"));
                DataFault expected =
                    row.allUsersOnly && privateInstall ? DataFault::None : DataFaultOf(row.fault);
                EXPECT_EQ(check.fault, expected) << row.path.c_str() << (privateInstall ? " private" : "");
            }
        }
    }
    RemoveTree(base);
}
