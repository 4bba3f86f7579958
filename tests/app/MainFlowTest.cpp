#include "app/MainFlow.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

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

    // "{file}", "{dir}" and "{empty}" stand for the three folders, named as the command line gives
    // them, without a trailing separator.
    Str Expand(const wchar_t* folder) const
    {
        std::wstring name = folder ? folder : L"";
        if (name == L"{file}")
            return Str::FromText((base + L"\\withfile").c_str());
        if (name == L"{dir}")
            return Str::FromText((base + L"\\withdir").c_str());
        if (name == L"{empty}")
            return Str::FromText((base + L"\\empty").c_str());
        return Str::FromText(name.c_str());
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

TEST(DecideStart, ChoosesBetweenRelaunchAndStayingForInstallationsAndUpdates)
{
    constexpr bool admin = true, user = false;
    constexpr bool shared = true, notShared = false;
    constexpr bool found = true, none = false;
    constexpr const wchar_t* noUpdate = nullptr;
    struct Case {
        const char* what;
        bool isAdmin;
        const wchar_t* updateFolder;
        bool preferShared;
        bool perMachineInstalled;
        int32_t version;
        bool relaunch;
    };
    const Case cases[] = {
        {"normal start, administrator", admin, noUpdate, shared, none, 10, false},
        {"normal start, no rights, shared preferred", user, noUpdate, shared, none, 10, true},
        {"no rights, shared not preferred, nothing installed", user, noUpdate, notShared, none, 10, false},
        {"no rights, installed for all users", user, noUpdate, notShared, found, 10, true},
        {"administrator, installed for all users", admin, noUpdate, shared, found, 10, false},
        {"update, administrator, all-users uninstaller present", admin, L"{file}", shared, found, 10, false},
        {"update, no rights, all-users uninstaller present", user, L"{file}", notShared, none, 10, true},
        // An update goes by its folder only, not by the script or the installation of the name.
        {"update, no rights, no uninstaller", user, L"{empty}", shared, found, 10, false},
        {"update, no rights, a directory named like the uninstaller", user, L"{dir}", shared, none, 10,
         false},
        {"update, no rights, a folder that does not exist", user, L"C:\\No\\Such", shared, found, 10, false},
        {"no elevation verb: shared preferred", user, noUpdate, shared, found, 5, false},
        {"no elevation verb: update of an all-users installation", user, L"{file}", shared, none, 5, false},
    };
    UpdateFolders folders;
    for (const Case& c : cases) {
        StartFacts facts{c.isAdmin,
                         c.updateFolder != nullptr,
                         folders.Expand(c.updateFolder),
                         c.preferShared,
                         Str::FromText(L"P"),
                         c.version,
                         c.perMachineInstalled ? Installed : NotInstalled,
                         HasPerMachineUninstaller};
        StartDecision decision = DecideStart(facts);
        EXPECT_EQ(c.relaunch, decision.relaunch) << c.what;
    }
}

// The copy that the elevation started knows that it is one: where the elevation gave it no rights it
// stops instead of starting another copy, endlessly.
TEST(DecideStart, AnElevatedCopyWithoutRightsStopsInsteadOfRelaunching)
{
    struct Case {
        const char* what;
        bool isAdmin;
        const wchar_t* updateFolder;
        bool preferShared;
        bool relaunchWithoutMarker;
        bool rightsMissing;
    };
    const Case cases[] = {
        {"no rights, shared preferred", false, nullptr, true, true, true},
        {"no rights, update of an all-users installation", false, L"{file}", false, true, true},
        {"no rights, shared not preferred", false, nullptr, false, false, false},
        {"administrator", true, nullptr, true, false, false},
    };
    UpdateFolders folders;
    for (const Case& c : cases) {
        for (bool copy : {false, true}) {
            StartFacts facts{c.isAdmin,      c.updateFolder != nullptr, folders.Expand(c.updateFolder),
                             c.preferShared, Str::FromText(L"P"),       10,
                             NotInstalled,   HasPerMachineUninstaller,  copy};
            StartDecision decision = DecideStart(facts);
            EXPECT_EQ(decision.relaunch, c.relaunchWithoutMarker && !copy) << c.what << ", copy " << copy;
            EXPECT_EQ(decision.rightsMissing, c.rightsMissing && copy) << c.what << ", copy " << copy;
        }
    }
}
