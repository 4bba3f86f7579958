#include "core/Win32.h"
#include <gtest/gtest.h>
#include <aclapi.h>
#include <sddl.h>
#include <functional>
#include <string>
#include "core/AppContext.h"
#include "files/AccessList.h"
#include "install/DestinationRule.h"
#include "install/InstallFixture.h"
#include "install/RefusedFolders.h"
#include "settings/InstallContext.h"
#include "settings/TestKeys.h"

// The folder an installation goes into: the rule that the installer and the uninstaller share, and
// the engine refusing what it refuses before anything is written.
using namespace installtest;

namespace {

ProtectedFolderList Protected(std::initializer_list<const wchar_t*> folders,
                              std::initializer_list<const wchar_t*> trees)
{
    ProtectedFolderList list;
    list.folders.Create();
    list.trees.Create();
    for (const wchar_t* folder : folders)
        list.folders.Append(folder);
    for (const wchar_t* tree : trees)
        list.trees.Append(tree);
    return list;
}

// The reasons as the refusal shows them, a sentence to a line.
// clang-format off
const wchar_t* ReasonOf(FolderFault fault)
{
    switch (fault) {
        case FolderFault::Form:
            return L"It is not a plain full path: a relative path, a device path, \"\\\\?\\\" or \"\\\\.\\\", a \".\" or \"..\" part, or a name that ends with a dot or a blank.";
        case FolderFault::Root:
            return L"It is the root of a drive or of a network share.";
        case FolderFault::Protected:
            return L"It is the Windows folder or lies in it, it is a Program Files folder, a user's profile or one of its folders, or it holds one of them.";
        case FolderFault::Link:
            return L"It is a symbolic link or a junction, or lies behind one.";
        default:
            return L"";
    }
}
// clang-format on

}  // namespace

TEST(DestinationRule, FolderForms)
{
    const ProtectedFolderList protectedFolders =
        Protected({L"C:\\Program Files", L"C:\\Users\\ann"}, {L"C:\\Windows"});
    struct Case {
        const wchar_t* path;
        FolderFault fault;
    };
    const Case cases[] = {
        {L"C:\\Apps\\X", FolderFault::None},
        {L"C:\\Apps\\X\\", FolderFault::None},
        {L"c:/Apps/X", FolderFault::None},
        {L"C:\\Program Files\\X", FolderFault::None},
        {L"C:\\Program FilesX", FolderFault::None},
        {L"C:\\WindowsX\\Y", FolderFault::None},
        {L"C:\\Users\\ann\\AppData\\Local\\X", FolderFault::None},
        {L"\\\\server\\share\\X", FolderFault::None},
        {L"", FolderFault::NoFolder},
        {L"Apps\\X", FolderFault::Form},
        {L"\\Apps\\X", FolderFault::Form},
        {L"C:", FolderFault::Form},
        {L"C:Apps\\X", FolderFault::Form},
        {L"C:\\Apps\\..\\Windows", FolderFault::Form},
        {L"C:\\Apps\\.\\X", FolderFault::Form},
        {L"C:\\Apps\\\\X", FolderFault::Form},
        {L"C:\\Apps\\X.", FolderFault::Form},
        {L"C:\\Apps \\X", FolderFault::Form},
        {L"C:\\Apps\\NUL", FolderFault::Form},
        {L"C:\\Apps\\X*", FolderFault::Form},
        {L"\\\\?\\C:\\Apps\\X", FolderFault::Form},
        {L"\\\\.\\C:\\Apps\\X", FolderFault::Form},
        {L"C:\\", FolderFault::Root},
        {L"d:/", FolderFault::Root},
        {L"\\\\server\\share", FolderFault::Root},
        {L"\\\\server\\share\\", FolderFault::Root},
        {L"C:\\Windows", FolderFault::Protected},
        {L"c:\\WINDOWS\\", FolderFault::Protected},
        {L"C:\\Windows\\System32\\X", FolderFault::Protected},
        {L"C:/Program Files", FolderFault::Protected},
        {L"C:\\Users\\ann", FolderFault::Protected},
        {L"C:\\Users", FolderFault::Protected},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckInstallFolder(Str::FromText(c.path), protectedFolders), c.fault)
            << "path \"" << c.path << "\"";
}

// A folder still to be made below a short name lies where its long form says.
TEST(DestinationRule, ShortNamesOnTheWayAreReadInTheirLongForm)
{
    const std::wstring programFiles = test::ShellFolder(CSIDL_PROGRAM_FILES);
    wchar_t shortForm[MAX_PATH] = {};
    ASSERT_NE(GetShortPathNameW(programFiles.c_str(), shortForm, MAX_PATH), 0u);
    ASSERT_NE(std::wstring(shortForm), programFiles) << "the test needs a short name of Program Files";
    const ProtectedFolderList protectedFolders = Protected({}, {programFiles.c_str()});
    const std::wstring below = std::wstring(shortForm) + L"\\Tarnwell Not Made\\X";
    EXPECT_EQ(CheckInstallFolder(Str::FromText(below.c_str()), protectedFolders), FolderFault::None);
    EXPECT_EQ(CheckInstallationFolder(Str::FromText(below.c_str()), true, protectedFolders),
              FolderFault::Protected);
}

class DestinationTest : public InstallTest {};

// Every refused folder stops the run with its own message and code, for either kind of
// installation and for an update, before the folder, the data file or the entry are made.
TEST_F(DestinationTest, ARefusedFolderStopsTheRunBeforeAnythingIsWritten)
{
    for (const std::wstring& link : test::InjectedLinksBelow(root))
        ASSERT_TRUE(CreateDirectoryW(link.c_str(), nullptr));
    test::InjectedLinks links(test::InjectedLinksBelow(root));
    for (const test::RefusedFolder& row : test::RefusedFolders(root)) {
        for (bool perUser : {false, true}) {
            for (bool update : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << row.path.c_str() << (perUser ? " for the user" : " for all")
                             << (update ? ", updated" : ""));
                gInstall.installDir = Str::FromText(row.path.c_str());
                gInstall.perUser = perUser;
                gInstall.updateMode = update;
                const bool existed = Exists(row.path);
                const std::wstring dataFile = row.path + L"\\" + kProgram + L".uns";
                InstallationState before = State();

                Outcome outcome = Run();

                if (row.allUsersOnly && perUser && !update) {
                    EXPECT_TRUE(outcome.completed);
                    RemoveTree(row.path);
                    RegDeleteKeyW(HKEY_CURRENT_USER, kProgramKey.c_str());
                    continue;
                }
                if (row.allUsersOnly && perUser)
                    continue;
                EXPECT_TRUE(outcome.aborted);
                EXPECT_EQ(AppContext::Current().exitCode, kExitRefusedFolder);
                ASSERT_EQ(outcome.alerts.size(), 1u);
                EXPECT_EQ(outcome.alerts[0].message,
                          L"Cannot install into the folder\n" + row.path + L"\n\n" + ReasonOf(row.fault));
                ExpectState(before);
                EXPECT_EQ(Exists(row.path), existed);
                EXPECT_FALSE(Exists(dataFile));
            }
        }
    }
}

// A folder where another program lives is refused, whether its data file or its entry in the list
// of installed programs says so; an entry that names another folder, and this program's own earlier
// installation, are no reason.
TEST_F(DestinationTest, AnotherProgramsFolderIsRefused)
{
    const std::wstring otherKey = std::wstring(kUninstallKey) + L"\\Tarnwell Other Program";
    const auto writeEntry = [&](const std::wstring& location) {
        ASSERT_TRUE(WriteKeyTexts(HKEY_CURRENT_USER, otherKey, {{L"InstallLocation", location}}));
    };
    const std::wstring refused =
        L"Cannot install into the folder\n" + installDir + L"\n\nAnother program is installed in it: ";
    struct Case {
        const char* what;
        std::function<void()> plant;
        std::wstring other;  // empty when the installation goes ahead
    };
    const Case cases[] = {
        {"its data file",
         [&] {
             ASSERT_TRUE(CreateDirectoryW(installDir.c_str(), nullptr));
             ASSERT_TRUE(WriteFileBytes(In(L"Other.uns"), "path=C:\\Elsewhere\r\nname=Other Program\r\n"));
         },
         L"Other Program"},
        {"its entry, with a final separator", [&] { writeEntry(installDir + L"\\"); },
         L"Tarnwell Other Program"},
        {"a file that is no data file",
         [&] {
             ASSERT_TRUE(CreateDirectoryW(installDir.c_str(), nullptr));
             ASSERT_TRUE(WriteFileBytes(In(L"notes.uns"), "just notes"));
         },
         L""},
        {"an entry of another folder", [&] { writeEntry(root + L"\\Elsewhere"); }, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool update : {false, true}) {
            c.plant();
            gInstall.updateMode = update;
            InstallationState before = State();

            Outcome outcome = Run();

            if (c.other.empty()) {
                EXPECT_EQ(outcome.completed, !update);
            } else {
                EXPECT_TRUE(outcome.aborted);
                EXPECT_EQ(AppContext::Current().exitCode, kExitRefusedFolder);
                ASSERT_EQ(outcome.alerts.size(), 1u);
                EXPECT_EQ(outcome.alerts[0].message, refused + c.other + L".");
                ExpectState(before);
            }
            RegDeleteKeyW(HKEY_CURRENT_USER, otherKey.c_str());
            Reset();
        }
    }

    // This program's own earlier installation there is an upgrade.
    ASSERT_TRUE(Run().completed);
    EXPECT_TRUE(Run().completed);
}

namespace {

// A folder's owner and access list as the system gives them back, in the string form.
std::wstring ReadBack(const std::wstring& path)
{
    HANDLE folder = CreateFileW(path.c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE)
        return L"(missing)";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    GetSecurityInfo(folder, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr,
                    nullptr, nullptr, nullptr, &descriptor);
    CloseHandle(folder);
    wchar_t* text = nullptr;
    ConvertSecurityDescriptorToStringSecurityDescriptorW(
        descriptor, SDDL_REVISION_1, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &text, nullptr);
    std::wstring result = text ? text : L"(unreadable)";
    LocalFree(text);
    LocalFree(descriptor);
    return result;
}

std::wstring gShared;
const wchar_t* gSharedDescriptor = nullptr;

const wchar_t* SharedFolder(const wchar_t* path)
{
    return _wcsicmp(path, gShared.c_str()) == 0 ? gSharedDescriptor : nullptr;
}

}  // namespace

// The outermost folder that an installation for all users makes outside Program Files has the access
// list of Program Files, whatever the folder above would hand down; elsewhere, and for the current
// user, folders inherit as usual. Wine keeps no access list and reads one back from the Unix mode
// bits that it made of it, so the folder is compared with folders made beside it with and without
// the list; Windows gives back the protected list itself.
TEST_F(DestinationTest, AFolderMadeForAllUsersOutsideProgramFilesHasTheListOfProgramFiles)
{
    const std::wstring shelter = test::ShellFolder(CSIDL_PROGRAM_FILES) + L"\\Tarnwell Engine Test Shelter";
    ASSERT_TRUE(CreateDirectoryW(root.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    ProtectedAccess programFiles(FolderGrants::UsersReadExecute);
    ASSERT_TRUE(CreateDirectoryW((root + L"\\Listed").c_str(), programFiles.Attributes()));
    ASSERT_TRUE(CreateDirectoryW((root + L"\\Plain").c_str(), nullptr));
    const std::wstring listed = ReadBack(root + L"\\Listed");
    const std::wstring plain = ReadBack(root + L"\\Plain");
    ASSERT_NE(listed, plain) << "the system shows no difference";
    struct Row {
        bool perUser;
        std::wstring base;  // the outermost folder that the run makes
        bool ownList;
    } rows[] = {
        {false, root + L"\\Tools", true},
        {true, root + L"\\Tools", false},
        {false, shelter, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.base.c_str() << (row.perUser ? " for the user" : " for all"));
        gInstall.perUser = row.perUser;
        gInstall.installDir = Str::FromText((row.base + L"\\Deep\\App").c_str());
        Outcome outcome = Run({});
        EXPECT_TRUE(outcome.completed);
        std::wstring made = ReadBack(row.base);
        if (row.ownList) {
            EXPECT_EQ(made, listed);
        } else {
            ASSERT_TRUE(CreateDirectoryW((row.base + L"Plain").c_str(), nullptr));
            EXPECT_EQ(made, ReadBack(row.base + L"Plain"));
            RemoveDirectoryW((row.base + L"Plain").c_str());
        }
        RemoveTree(row.base);
        RegDeleteKeyW(row.perUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE, kProgramKey.c_str());
    }
}

// An existing folder that others may change: for all users outside Program Files the installation
// asks first, Cancel (the default, and a silent run's answer) refuses it with the refused folder's
// code before anything is written, and /ALLOWSHAREDFOLDER goes ahead without the question. The
// folders' descriptors are the test's own, as wine keeps none.
TEST_F(DestinationTest, AnExistingFolderThatOthersMayChangeIsInstalledIntoOnlyWhenAllowed)
{
    const std::wstring shelter = test::ShellFolder(CSIDL_PROGRAM_FILES) + L"\\Tarnwell Engine Test Shelter";
    const wchar_t* kBelowTheRoot =
        L"O:BAD:AI(A;OICIID;FA;;;BA)(A;OICIID;FA;;;SY)(A;OICIID;0x1200a9;;;BU)(A;ID;0x1301bf;;;AU)";
    const wchar_t* kProgramFilesList = L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)";
    struct Row {
        const char* what;
        std::wstring folder;
        bool perUser;
        bool allowed;
        const wchar_t* descriptor;
        std::vector<Answer> answers;  // one answer: the question is asked
        bool installed;
    } rows[] = {
        {"cancelled", installDir, false, false, kBelowTheRoot, {{1, nullptr}}, false},
        {"closed without a choice", installDir, false, false, kBelowTheRoot, {{-1, nullptr}}, false},
        {"continued", installDir, false, false, kBelowTheRoot, {{0, nullptr}}, true},
        {"allowed", installDir, false, true, kBelowTheRoot, {}, true},
        {"nobody else's", installDir, false, false, kProgramFilesList, {}, true},
        {"the user's own installation", installDir, true, false, kBelowTheRoot, {}, true},
        {"in Program Files", shelter, false, false, kBelowTheRoot, {}, true},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(CreateDirectoryW(row.folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
        gInstall.installDir = Str::FromText(row.folder.c_str());
        gInstall.perUser = row.perUser;
        gInstall.allowSharedFolder = row.allowed;
        gShared = row.folder;
        gSharedDescriptor = row.descriptor;
        gFolderDescriptor = SharedFolder;
        const bool asked = !row.answers.empty();
        InstallationState before = State();

        Outcome outcome = Run(row.answers);

        gFolderDescriptor = nullptr;
        gInstall.allowSharedFolder = false;
        EXPECT_EQ(outcome.completed, row.installed);
        if (asked) {
            ASSERT_FALSE(outcome.alerts.empty());
            EXPECT_EQ(outcome.alerts[0].message,
                      L"Users other than administrators can change the folder\n" + row.folder +
                          L"\nAny of them could replace the program's files, "
                          L"which administrators and other users run.\n\nContinue anyway?");
            EXPECT_EQ(outcome.alerts[0].buttons, L"C&ontinue|+-&Cancel");
            EXPECT_EQ(outcome.alerts[0].icon, AlertIcon::Warning);
        }
        if (!row.installed) {
            EXPECT_EQ(AppContext::Current().exitCode, kExitRefusedFolder);
            EXPECT_EQ(outcome.alerts.size(), 1u);
            ExpectState(before);
        }
        RemoveTree(row.folder);
        RegDeleteKeyW(row.perUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE, kProgramKey.c_str());
    }
}
