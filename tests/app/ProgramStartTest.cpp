#include "app/ProgramStart.h"
#include <objbase.h>
#include <gtest/gtest.h>
#include "core/AppContext.h"
#include "core/Error.h"
#include "settings/InstallContext.h"

// One row per way a run ends: the program never starts elevated, and the parent starts it only for
// a copy that installed and was asked to.
TEST(DecideProgramStart, StartsOnlyUnelevatedAfterAnInstallationThatAskedForIt)
{
    constexpr bool wanted = true, notWanted = false;
    constexpr bool copy = true, own = false;
    constexpr bool admin = true, user = false;
    struct Case {
        const char* what;
        bool wanted;
        bool elevatedCopy;
        bool isAdmin;
        int32_t exitCode;
        ProgramStart start;
    };
    const Case cases[] = {
        {"a user's run installed and asked", wanted, own, user, kExitInstalled, ProgramStart::Here},
        {"a user's run installed, not asked", notWanted, own, user, kExitInstalled, ProgramStart::None},
        {"a user's run that failed", wanted, own, user, kExitFailed, ProgramStart::None},
        {"a user's run that was cancelled", wanted, own, user, kExitOther, ProgramStart::None},
        {"the elevated copy leaves it to its parent", wanted, copy, admin, kExitInstalled,
         ProgramStart::ByParent},
        {"the elevated copy, not asked", notWanted, copy, admin, kExitInstalled, ProgramStart::None},
        {"the elevated copy that failed", wanted, copy, admin, kExitFailed, ProgramStart::None},
        {"a run started with administrator rights", wanted, own, admin, kExitInstalled,
         ProgramStart::ThroughDesktop},
        {"a run with administrator rights, not asked", notWanted, own, admin, kExitInstalled,
         ProgramStart::None},
        {"a run with administrator rights that failed", wanted, own, admin, kExitFailed, ProgramStart::None},
        // The parent never asks itself, silent or not: the copy did.
        {"the parent of a copy that asked", notWanted, own, user, kExitInstalledStartProgram,
         ProgramStart::FromCopysEntry},
        {"the parent of a copy that installed without asking", notWanted, own, user, kExitInstalled,
         ProgramStart::None},
        {"the parent of a copy that failed", notWanted, own, user, kExitFailed, ProgramStart::None},
        // An elevated process never takes the code as its copy's: it could only have set it itself.
        {"a copy that sees the parent's code", wanted, copy, admin, kExitInstalledStartProgram,
         ProgramStart::None},
    };
    for (const Case& c : cases) {
        ProgramStart start = DecideProgramStart({c.wanted, c.elevatedCopy, c.isAdmin, c.exitCode});
        EXPECT_EQ(int(c.start), int(start)) << c.what;
    }
}

// The entry decides what starts: without one, or with a program file that is not there, nothing
// does and the failure names it, started with the run's own rights or through the desktop.
TEST(StartRegisteredProgram, RefusesAMissingEntryOrProgramFile)
{
    const wchar_t* keyPath = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TarnwellStartTest";
    gInstall.programName = Str::FromText(L"TarnwellStartTest");
    RegDeleteKeyW(HKEY_CURRENT_USER, keyPath);
    EXPECT_THROW(StartRegisteredProgram(ProgramList::CurrentUser, ProgramStart::Here), WinError);

    HKEY key;
    ASSERT_EQ(
        RegCreateKeyExW(HKEY_CURRENT_USER, keyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    const wchar_t command[] = L"\"C:\\NoSuch\\_unsetupu.exe\" \"C:\\NoSuch\\TarnwellStartTest.uns\"";
    const wchar_t icon[] = L"C:\\NoSuch\\program.exe";
    RegSetValueExW(key, L"UninstallString", 0, REG_SZ, reinterpret_cast<const BYTE*>(command),
                   sizeof command);
    EXPECT_THROW(StartRegisteredProgram(ProgramList::CurrentUser, ProgramStart::Here), WinError)
        << "no DisplayIcon";
    RegSetValueExW(key, L"DisplayIcon", 0, REG_SZ, reinterpret_cast<const BYTE*>(icon), sizeof icon);
    // The desktop's shell would tell a missing file in a message of its own, to nobody who waits.
    CoInitialize(nullptr);
    for (ProgramStart start : {ProgramStart::Here, ProgramStart::ThroughDesktop}) {
        try {
            StartRegisteredProgram(ProgramList::CurrentUser, start);
            ADD_FAILURE() << "a missing program file was started, way " << int(start);
        } catch (const WinError& error) {
            EXPECT_STREQ(icon, error.Text()) << int(start);
        }
    }
    CoUninitialize();
    RegCloseKey(key);
    RegDeleteKeyW(HKEY_CURRENT_USER, keyPath);
    gInstall.programName.Release();
}
