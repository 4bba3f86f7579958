/*
 * Checks how a start of the installer is decided: carry on with the window, run an update, or
 * relaunch with administrator rights. Each table row becomes a StartFacts, DecideStart turns it
 * into a decision, and the fields of that decision are compared with the row. The lookup of an
 * installed program is replaced by stubs, but the search for an uninstaller is the real one and
 * needs real folders on disk. Parameters meant for the relaunched copy are split again by Windows,
 * so the tests compare what the copy would receive.
 */
#include "app/MainFlow.h"
#include <gtest/gtest.h>
#include <shellapi.h>
#include <string>
#include <vector>

namespace {

// Gives back the arguments that a process started with these parameters would see, without the
// program itself.
std::vector<std::wstring> SplitAsTheCopyWould(const Str& parameters)
{
    // CommandLineToArgvW reads the first item by simpler quoting rules than the rest, so a program
    // path has to stand in front. Without it "--UPDATE" would be taken for the program and dropped
    // by the loop, which starts at 1.
    std::wstring line = L"C:\\Downloads\\setup.exe " + std::wstring(parameters.Text(), parameters.Length());
    int count = 0;
    LPWSTR* items = CommandLineToArgvW(line.c_str(), &count);
    std::vector<std::wstring> arguments;
    for (int i = 1; i < count; i++)
        arguments.emplace_back(items[i]);
    // The pointers and the texts share one block, so this single call frees them all; the vector
    // already has its own copies.
    LocalFree(items);
    return arguments;
}

// Three folders for the update rows: one holding the all-users uninstaller, one holding a
// directory of that name, one holding nothing.
class UpdateFolders {
public:
    // The process id in the name keeps two test runs at the same time out of each other's folders.
    // GetTempPathW ends its result with a backslash, so the name can follow directly.
    UpdateFolders()
    {
        wchar_t temp[MAX_PATH + 1];
        GetTempPathW(MAX_PATH + 1, temp);
        base = std::wstring(temp) + L"tarnwell-mainflow-" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(base.c_str(), nullptr);
        for (const wchar_t* name : {L"\\withfile", L"\\withdir", L"\\empty"})
            CreateDirectoryW((base + name).c_str(), nullptr);
        // An empty file is enough. It is opened without sharing, so it has to be closed before the
        // destructor can delete it.
        HANDLE file = CreateFileW((base + L"\\withfile\\_unsetup.exe").c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, 0, nullptr);
        CloseHandle(file);
        // A check that merely asks whether the path exists would take this directory for the
        // uninstaller.
        CreateDirectoryW((base + L"\\withdir\\_unsetup.exe").c_str(), nullptr);
    }
    // RemoveDirectoryW removes only empty directories, hence the order: contents first, then the
    // three folders, then the base.
    ~UpdateFolders()
    {
        DeleteFileW((base + L"\\withfile\\_unsetup.exe").c_str());
        RemoveDirectoryW((base + L"\\withdir\\_unsetup.exe").c_str());
        for (const wchar_t* name : {L"\\withfile", L"\\withdir", L"\\empty"})
            RemoveDirectoryW((base + name).c_str());
        RemoveDirectoryW(base.c_str());
    }

    // "{file}", "{dir}" and "{empty}" stand for the three folders.
    std::wstring Expand(const std::wstring& argument) const
    {
        // Two of the folders end with a backslash and "{dir}" does not, so both spellings pass
        // through DecideStart. Any other argument is returned unchanged.
        if (argument == L"{file}")
            return base + L"\\withfile\\";
        if (argument == L"{dir}")
            return base + L"\\withdir";
        if (argument == L"{empty}")
            return base + L"\\empty\\";
        return argument;
    }

    // Has no trailing backslash; the names added to it bring their own.
    std::wstring base;
};

// Stands in for the lookup of an all-users installation, so that the result does not depend on
// what the machine has installed.
bool Installed(const Str&)
{
    return true;
}

// The counterpart for rows where nothing is installed for all users.
bool NotInstalled(const Str&)
{
    return false;
}

}  // namespace

// Every row is checked for both flags; the folder and the parameters are checked where the row
// expects them.
TEST(DecideStart, ChoosesBetweenUpdateRelaunchAndWindow)
{
    // Names for the flag columns, so that the rows can be read without counting positions.
    constexpr bool admin = true, user = false;
    constexpr bool shared = true, notShared = false;
    constexpr bool found = true, none = false;
    struct Case {
        const char* what;
        bool isAdmin;
        std::vector<std::wstring> arguments;
        bool preferShared;
        bool perMachineInstalled;
        int32_t version;
        bool update;
        bool relaunch;
    };
    // Without rights, a plain start relaunches when shared is preferred or an all-users
    // installation is found. An update looks at its own folder instead: the "{empty}" row has
    // found set and still stays, while the "{file}" row has none and relaunches. With version 5
    // neither kind relaunches, although the same facts with 10 would.
    const Case cases[] = {
        {"normal start, administrator", admin, {}, shared, none, 10, false, false},
        {"normal start, no rights, shared preferred", user, {}, shared, none, 10, false, true},
        {"no rights, shared not preferred, nothing installed", user, {}, notShared, none, 10, false, false},
        {"no rights, installed for all users", user, {}, notShared, found, 10, false, true},
        {"administrator, installed for all users", admin, {}, shared, found, 10, false, false},
        {"update in mixed case, administrator",
         admin,
         {L"--UpDaTe", L"C:\\Apps\\X\\"},
         shared,
         found,
         10,
         true,
         false},
        {"update, no rights, all-users uninstaller present",
         user,
         {L"--update", L"{file}"},
         shared,
         none,
         10,
         true,
         true},
        {"update, no rights, no uninstaller",
         user,
         {L"::UPDATE", L"{empty}"},
         shared,
         found,
         10,
         true,
         false},
        {"update, no rights, a directory named like the uninstaller",
         user,
         {L"--UPDATE", L"{dir}"},
         shared,
         none,
         10,
         true,
         false},
        {"the switch alone", user, {L"--UPDATE"}, notShared, none, 10, false, false},
        {"slash switch", user, {L"/UPDATE", L"{file}"}, notShared, none, 10, false, false},
        {"single dash switch", user, {L"-UPDATE", L"{file}"}, notShared, none, 10, false, false},
        {"further arguments are ignored",
         admin,
         {L"--UPDATE", L"C:\\A", L"extra"},
         shared,
         none,
         10,
         true,
         false},
        {"no elevation verb: shared preferred", user, {}, shared, found, 5, false, false},
        {"no elevation verb: update of an all-users installation",
         user,
         {L"--UPDATE", L"{file}"},
         shared,
         none,
         5,
         true,
         false},
    };
    UpdateFolders folders;
    for (const Case& c : cases) {
        // Filled by position, so the order has to follow the fields of StartFacts. The last field,
        // which marks an elevated copy, is left at its default here.
        StartFacts facts{c.isAdmin,
                         {},
                         c.preferShared,
                         Str::FromText(L"P"),
                         c.version,
                         c.perMachineInstalled ? Installed : NotInstalled,
                         HasPerMachineUninstaller};
        // Gives a row without arguments an empty list of its own instead of a null one, as
        // SplitCommandLine does for a bare program name.
        facts.arguments.Create();
        for (const std::wstring& argument : c.arguments)
            facts.arguments.Append(folders.Expand(argument).c_str());

        StartDecision decision = DecideStart(facts);
        EXPECT_EQ(c.update, decision.update) << c.what;
        EXPECT_EQ(c.relaunch, decision.relaunch) << c.what;
        // The rows that expect an update have a second argument; reading arguments[1] in a row
        // without arguments would run past the end of the vector.
        if (c.update) {
            std::wstring folder = folders.Expand(c.arguments[1]);
            EXPECT_EQ(folder, decision.updateFolder.Text()) << c.what;
            if (c.relaunch) {
                // The switch is written anew, not passed on: the row says "--update" and the copy
                // receives "--UPDATE". The folder has to arrive exactly as it was given.
                EXPECT_EQ((std::vector<std::wstring>{L"--UPDATE", folder}),
                          SplitAsTheCopyWould(decision.relaunchParameters))
                    << c.what;
            }
        } else if (c.relaunch) {
            EXPECT_TRUE(decision.relaunchParameters.IsNull())
                << c.what << ": a plain relaunch has no parameters";
        }
    }
}

// The copy that the elevation started knows that it is one: where the elevation gave it no rights it
// stops instead of starting another copy, endlessly.
TEST(DecideStart, AnElevatedCopyWithoutRightsStopsInsteadOfRelaunching)
{
    // The last two fields describe different passes: relaunchWithoutMarker the one with copy
    // false, rightsMissing the one with copy true.
    struct Case {
        const char* what;
        bool isAdmin;
        std::vector<std::wstring> arguments;
        bool preferShared;
        bool relaunchWithoutMarker;
        bool rightsMissing;
    };
    const Case cases[] = {
        {"no rights, shared preferred", false, {}, true, true, true},
        {"no rights, update of an all-users installation",
         false,
         {L"--UPDATE", L"{file}"},
         false,
         true,
         true},
        {"no rights, shared not preferred", false, {}, false, false, false},
        {"administrator", true, {}, true, false, false},
    };
    UpdateFolders folders;
    for (const Case& c : cases) {
        // Each row runs twice. The first gives relaunch true and rightsMissing false as a normal
        // start, then relaunch false and rightsMissing true as a copy. Rows that need no elevation
        // give false for both in either pass.
        for (bool copy : {false, true}) {
            // Nothing counts as installed here, so the need for rights comes from preferShared or,
            // in the update row, from the uninstaller in the folder.
            StartFacts facts{c.isAdmin, {},           c.preferShared,           Str::FromText(L"P"),
                             10,        NotInstalled, HasPerMachineUninstaller, copy};
            facts.arguments.Create();
            for (const std::wstring& argument : c.arguments)
                facts.arguments.Append(folders.Expand(argument).c_str());
            StartDecision decision = DecideStart(facts);
            EXPECT_EQ(decision.relaunch, c.relaunchWithoutMarker && !copy) << c.what << ", copy " << copy;
            EXPECT_EQ(decision.rightsMissing, c.rightsMissing && copy) << c.what << ", copy " << copy;
        }
    }
}

// The exact line is compared as well as its split form, so a failure shows whether the spelling or
// the meaning changed.
TEST(BuildUpdateLine, GivesTheCopyTheFolderUnchanged)
{
    struct Case {
        const wchar_t* folder;
        const wchar_t* line;
    };
    // Backslashes are doubled only in front of a quote. One at the end of the folder becomes two,
    // because the closing quote follows, and two become four; those in the middle stay single. In
    // the last row the backslash before the inner quote is doubled and the quote gets one more,
    // three in all.
    const Case cases[] = {
        {L"C:\\Apps\\X\\", L"--UPDATE \"C:\\Apps\\X\\\\\""},
        {L"C:\\Apps\\X", L"--UPDATE \"C:\\Apps\\X\""},
        {L"D:\\", L"--UPDATE \"D:\\\\\""},
        {L"C:\\Program Files\\My App\\\\", L"--UPDATE \"C:\\Program Files\\My App\\\\\\\\\""},
        {L"C:\\odd\\\"name", L"--UPDATE \"C:\\odd\\\\\\\"name\""},
    };
    for (const Case& c : cases) {
        Str line = BuildUpdateLine(Str::FromText(c.folder));
        EXPECT_STREQ(c.line, line.Text());
        EXPECT_EQ((std::vector<std::wstring>{L"--UPDATE", c.folder}), SplitAsTheCopyWould(line))
            << line.Text();
    }
}
