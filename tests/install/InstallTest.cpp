/*
 * Runs the installer's sequence against a small test payload and compares what it leaves on disk,
 * in the registry and among the shortcuts. A test fills gInstall and the script, lays out what is
 * there beforehand and calls Run with the answers to give; the Outcome tells whether the run
 * completed or aborted and which alerts and status lines were seen. Rollback tests take State
 * before the run and demand the same state after it. Language, options, exit code and folders are
 * shared state, so a test that runs several cases goes through Reset or Clean between them.
 */
#include "core/Win32.h"
#include <gtest/gtest.h>
#include <memory>
#include <objbase.h>
#include <shlobj.h>
#include <string.h>
#include <string>
#include <vector>
#include "core/AppContext.h"
#include "core/Error.h"
#include "core/Language.h"
#include "install/InstallSequence.h"
#include "install/InstallFixture.h"
#include "install/InstallTesting.h"
#include "install/TestPayload.h"
#include "payload/ArchiveBuilder.h"
#include "settings/InstallContext.h"
#include "settings/TestKeys.h"

// Whole installations as the sequence runs them: what each kind puts in place, what it asks and
// tells, and how a failure or a stop puts back everything it had done.
using namespace installtest;

namespace {

// Covers the full result of an installation for the current user. Whole texts and whole sets of
// values are compared, so an extra line in the data file or an extra registry value fails the test
// as a missing one does.
TEST_F(InstallTest, PerUserInstallationPutsEverythingInPlace)
{
    Script(
        L"copy-files=app.exe|bin\\*|docs\\readme.txt\nversion=1.2\nabout-url=https://example.org/\n"
        L"help-url=https://example.org/help");
    // The day is read on both sides of the run. If midnight passes in between, the later day is
    // expected as the InstallDate.
    std::wstring dayBefore = Today();
    Outcome outcome = Run();
    std::wstring installDate = Today() == dayBefore ? dayBefore : Today();

    ASSERT_TRUE(outcome.completed);
    EXPECT_EQ(AppContext::Current().exitCode, kExitInstalled);
    ASSERT_EQ(outcome.alerts.size(), 1u);
    EXPECT_EQ(outcome.alerts[0].title, L"Tarnwell Engine Test Setup");
    EXPECT_EQ(outcome.alerts[0].message, kCompleted);
    // The two lines are padded to one column: "Copying files" has 13 characters and 7 blanks,
    // "Creating shortcuts" 18 and 2, so both results start at 20.
    EXPECT_EQ(outcome.alerts[0].status, L"Copying files       SUCCESS");
    EXPECT_EQ(outcome.alerts[0].detail, L"Creating shortcuts  SUCCESS");
    EXPECT_EQ(TextOf(gInstall.title), L"Tarnwell Engine Test Setup");

    // "bin\*" reaches into folders below bin, hence b.dll. The uninstaller is installed although
    // the copy list does not name it.
    for (const wchar_t* name :
         {L"app.exe", L"bin\\a.dll", L"bin\\sub\\b.dll", L"docs\\readme.txt", L"_unsetupu.exe"})
        ExpectInstalled(name);
    // Entries of the payload that the list leaves out stay out, and so does the uninstaller of the
    // other kind.
    for (const wchar_t* name : {L"_unsetup.exe", L"install.script", L"licence.txt", L"corrupt.dat"})
        EXPECT_FALSE(Exists(In(name))) << name;

    EXPECT_EQ(ReadFileBytes(DataFile()),
              "path=" + std::string(root.begin(), root.end()) +
                  "\\Prog\r\n"
                  "auto-delete-files=docs\\readme.txt|bin\\sub\\b.dll|bin\\a.dll|app.exe\r\n"
                  "auto-delete-directories=bin\\sub\\|docs\\|bin\\\r\n"
                  "exe-file=app.exe\r\n"
                  "name=Tarnwell Engine Test\r\n"
                  "language=en\r\n"
                  "private-install=1");

    // Both paths are quoted, as the program's name has blanks in it and the data file is named
    // after it.
    const std::wstring command = L"\"" + In(L"_unsetupu.exe") + L"\" \"" + DataFile() + L"\"";
    EXPECT_EQ(RegistryValues(HKEY_CURRENT_USER, kProgramKey),
              (RegistryContent{
                  {L"DisplayName", Stored(kProgram)},
                  {L"UninstallString", Stored(command)},
                  {L"DisplayIcon", Stored(In(L"app.exe"))},
                  {L"ProductVersion", Stored(L"1.2")},
                  {L"DisplayVersion", Stored(L"1.2")},
                  {L"QuietUninstallString", Stored(command + L" /S")},
                  {L"InstallLocation", Stored(installDir)},
                  // A few hundred bytes, rounded up.
                  {L"EstimatedSize", L"dword:1"},
                  {L"NoModify", L"dword:1"},
                  {L"NoRepair", L"dword:1"},
                  {L"InstallDate", Stored(installDate)},
                  {L"URLInfoAbout", Stored(L"https://example.org/")},
                  {L"HelpLink", Stored(L"https://example.org/help")},
              }));
    // An installation for one user leaves the list of the whole machine alone, and below, the
    // shortcut folders that all users share.
    EXPECT_FALSE(KeyPresent(HKEY_LOCAL_MACHINE, kProgramKey));

    ExpectLink(CSIDL_PROGRAMS);
    ExpectLink(CSIDL_DESKTOPDIRECTORY);
    EXPECT_FALSE(Exists(LinkPath(CSIDL_COMMON_PROGRAMS)));
    EXPECT_FALSE(Exists(LinkPath(CSIDL_COMMON_DESKTOPDIRECTORY)));
}

// The counterpart for all users: the other uninstaller, the machine's registry branch, the common
// shortcut folders, and texts and script keys in Polish.
TEST_F(InstallTest, AllUsersInstallationInPolish)
{
    gUiLanguage = kPolish;
    gInstall.perUser = false;
    gInstall.wantDesktopShortcut = false;
    // The script mixes both sets of key names. "kopiuj" and "copy-files" are both given and the
    // Polish one wins, so licence.txt is not installed; "delete-directories" has no Polish
    // counterpart here and is taken as it is.
    Script(
        L"kopiuj=app.exe|_unsetupu.exe\ncopy-files=licence.txt\nkasuj=*.log\ndelete-directories=cache\\\n"
        L"strona-programu=https://example.pl/\nabout-url=https://example.org/\n"
        L"help-url=https://example.org/h");
    Outcome outcome = Run();

    ASSERT_TRUE(outcome.completed);
    ASSERT_EQ(outcome.alerts.size(), 1u);
    EXPECT_EQ(outcome.alerts[0].title, L"Instalator programu Tarnwell Engine Test");
    EXPECT_EQ(outcome.alerts[0].message, L"Instalacja wykonana prawidłowo.");
    EXPECT_EQ(outcome.alerts[0].status, L"Kopiowanie plików    WYKONANO");
    EXPECT_EQ(outcome.alerts[0].detail, L"Tworzenie skrótów    WYKONANO");

    ExpectInstalled(L"_unsetup.exe");
    // An uninstaller that the copy list names is not installed as an ordinary file: the folder
    // holds the one of its kind only.
    EXPECT_FALSE(Exists(In(L"_unsetupu.exe")));
    EXPECT_FALSE(Exists(In(L"licence.txt")));
    // Compared with an installation for one user, the line "private-install=1" is absent and
    // "language=pl" ends the text. The two delete lists of the script are handed on to the data
    // file.
    EXPECT_EQ(ReadFileBytes(DataFile()), "path=" + std::string(root.begin(), root.end()) +
                                             "\\Prog\r\n"
                                             "auto-delete-files=app.exe\r\n"
                                             "auto-delete-directories=\r\n"
                                             "delete-files=*.log\r\n"
                                             "delete-directories=cache\\\r\n"
                                             "exe-file=app.exe\r\n"
                                             "name=Tarnwell Engine Test\r\n"
                                             "language=pl");

    const std::wstring command = L"\"" + In(L"_unsetup.exe") + L"\" \"" + DataFile() + L"\"";
    // A copy that is not const, since looking a name up with [] may insert it. A name that was
    // missing would also raise the size checked below.
    RegistryContent values = RegistryValues(HKEY_LOCAL_MACHINE, kProgramKey);
    EXPECT_EQ(values[L"DisplayName"], Stored(kProgram));
    EXPECT_EQ(values[L"UninstallString"], Stored(command));
    EXPECT_EQ(values[L"DisplayIcon"], Stored(In(L"app.exe")));
    EXPECT_EQ(values[L"QuietUninstallString"], Stored(command + L" /S"));
    // The Polish key comes first, the English one fills the gap.
    EXPECT_EQ(values[L"URLInfoAbout"], Stored(L"https://example.pl/"));
    EXPECT_EQ(values[L"HelpLink"], Stored(L"https://example.org/h"));
    // Without publisher and version those two values are not written.
    EXPECT_EQ(values.size(), 11u);
    EXPECT_FALSE(KeyPresent(HKEY_CURRENT_USER, kProgramKey));
    ExpectLink(CSIDL_COMMON_PROGRAMS);
    EXPECT_FALSE(Exists(LinkPath(CSIDL_COMMON_DESKTOPDIRECTORY)));
    EXPECT_FALSE(Exists(LinkPath(CSIDL_PROGRAMS)));
}

// Values that the installation does not write outlive it in a key that was there before, while
// those it does write are replaced.
TEST_F(InstallTest, AnEarlierKeyIsOverwrittenAndKeepsItsPublisher)
{
    ASSERT_TRUE(
        WriteKeyTexts(HKEY_CURRENT_USER, kProgramKey, {{L"Publisher", L"Old"}, {L"DisplayName", L"Old"}}));
    // A title set beforehand is shown as it is, in place of the one composed from the program's
    // name.
    gInstall.title = Str::FromText(L"Own title");
    // A shortcut of the same name is replaced without a question.
    ASSERT_TRUE(WriteFileBytes(LinkPath(CSIDL_PROGRAMS), "not a link"));

    Outcome outcome = Run();

    ASSERT_TRUE(outcome.completed);
    ASSERT_EQ(outcome.alerts.size(), 1u);
    EXPECT_EQ(outcome.alerts[0].title, L"Own title");
    RegistryContent values = RegistryValues(HKEY_CURRENT_USER, kProgramKey);
    // Ten values: the nine that are written without a version or links in the script, and the
    // Publisher left from the earlier key.
    EXPECT_EQ(values.size(), 10u);
    EXPECT_EQ(values[L"Publisher"], Stored(L"Old"));
    EXPECT_EQ(values[L"DisplayName"], Stored(kProgram));
    ExpectLink(CSIDL_PROGRAMS);
}

// An update that finds a data file but no registry entry makes no entry, even with publisher and
// version in the script, and no shortcuts. It also ends without a message, so the exit code and
// the status line carry the result.
TEST_F(InstallTest, UpdateModeCopiesFilesOnly)
{
    ASSERT_TRUE(CreateDirectoryW(installDir.c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(DataFile(), "name=Tarnwell Engine Test"));
    gInstall.updateMode = true;
    Script(L"copy-files=app.exe|bin\\*\npublisher=P\nversion=2");
    Outcome outcome = Run({});

    ASSERT_TRUE(outcome.completed);
    EXPECT_EQ(AppContext::Current().exitCode, kExitInstalled);
    EXPECT_TRUE(outcome.alerts.empty());
    EXPECT_EQ(outcome.status, L"Copying files    SUCCESS");
    EXPECT_EQ(outcome.detail, L"");
    ExpectInstalled(L"app.exe");
    ExpectInstalled(L"bin\\sub\\b.dll");
    EXPECT_TRUE(Exists(DataFile()));
    EXPECT_FALSE(KeyPresent(HKEY_CURRENT_USER, kProgramKey));
    for (int folder : kLinkFolders)
        EXPECT_FALSE(Exists(LinkPath(folder))) << folder;
}

// clang-format off
std::wstring InUseQuestion(const std::wstring& path)
{
    // The path is followed by a single line break, the sentence after it by an empty line. The
    // comparison is exact, so a change of wording in the program has to be repeated here.
    return L"The file \"" + path + L"\"\n"
           L"is currently in use, or you do not have write access to the directory.\n\n"
           L"Please close all programs and press the Retry button or cancel installation by pressing the Cancel button.";
}
// clang-format on

TEST_F(InstallTest, FileInUseIsRetriedOnceItIsClosed)
{
    // HeldFile has to open a file at this path, so the folders on the way must exist before it.
    ASSERT_TRUE(CreateDirectoryW(installDir.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(In(L"bin").c_str(), nullptr));
    HeldFile held(In(L"bin\\a.dll"));
    ASSERT_TRUE(held.IsOpen());

    // Position 0 is Retry. The first answer changes nothing, the second closes the file before it
    // is given, so that the copy succeeds on its third attempt. The closing message needs no
    // answer in the list.
    Outcome outcome = Run({{0, nullptr}, {0, [&held] { held.Close(); }}});

    ASSERT_TRUE(outcome.completed);
    // The first Retry finds the file still open and asks again.
    ASSERT_EQ(outcome.alerts.size(), 3u);
    for (size_t i = 0; i < 2; i++) {
        EXPECT_EQ(outcome.alerts[i].title, L"Tarnwell Engine Test Setup");
        EXPECT_EQ(outcome.alerts[i].message, InUseQuestion(In(L"bin\\a.dll")));
        EXPECT_EQ(outcome.alerts[i].buttons, L"+&Retry|-&Cancel");
        EXPECT_EQ(outcome.alerts[i].status, L"Copying files...");
    }
    EXPECT_EQ(outcome.alerts[2].message, kCompleted);
    ExpectInstalled(L"bin\\a.dll");
    // Nothing named with "$$" after the file's own name may stay behind, neither here nor after a
    // rollback.
    EXPECT_FALSE(Exists(In(L"bin\\a.dll$$")));
}

// A Cancel is told apart from a failure: its exit code is kExitOther, not kExitFailed, and its
// message has the icon for information.
TEST_F(InstallTest, CancelOnFileInUseRollsBack)
{
    ASSERT_TRUE(CreateDirectoryW(installDir.c_str(), nullptr));
    HeldFile held(In(L"app.exe"));
    ASSERT_TRUE(held.IsOpen());

    Outcome outcome = Run({{1, nullptr}});

    EXPECT_TRUE(outcome.aborted);
    EXPECT_EQ(AppContext::Current().exitCode, kExitOther);
    ASSERT_EQ(outcome.alerts.size(), 2u);
    EXPECT_EQ(outcome.alerts[0].message, InUseQuestion(In(L"app.exe")));
    EXPECT_EQ(outcome.alerts[1].message, kCancelled);
    EXPECT_EQ(outcome.alerts[1].icon, AlertIcon::Information);
    EXPECT_EQ(outcome.alerts[1].status, kCleaning);
    EXPECT_FALSE(Exists(DataFile()));
    EXPECT_FALSE(Exists(In(L"_unsetupu.exe")));
    EXPECT_FALSE(Exists(In(L"app.exe$$")));
    // The file is let go only after the checks, so the rollback had to manage while app.exe was
    // still held.
    held.Close();
}

// The hardest case for a rollback: files, attributes, times, a registry key and a shortcut that
// were all there before, some of which the run replaces before it fails. Afterwards nothing may
// differ from the state taken before it.
TEST_F(InstallTest, RollBackPutsBackTheEarlierInstallationExactly)
{
    // What an earlier installation of the program and the user left, with times and attributes of
    // their own.
    ASSERT_TRUE(CreateDirectoryW(installDir.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(In(L"docs").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(In(L"own").c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(In(L"app.exe"), "the earlier program"));
    ASSERT_TRUE(WriteFileBytes(In(L"docs\\readme.txt"), "old"));
    ASSERT_TRUE(WriteFileBytes(In(L"docs\\notes.txt"), "the user's"));
    ASSERT_TRUE(WriteFileBytes(DataFile(), "path=earlier\r\nname=Tarnwell Engine Test"));
    ASSERT_TRUE(WriteFileBytes(In(L"_unsetupu.exe"), "the earlier uninstaller"));
    // Times of their own, hours away from the base time of the payload, let the comparison notice
    // a file that was written anew with the right content but a new time.
    SetTime(In(L"app.exe"), testpayload::kBaseTime - 5 * testpayload::kHour);
    SetTime(In(L"docs\\readme.txt"), testpayload::kBaseTime - 7 * testpayload::kHour);
    // Attributes come after contents and times, because a read-only file cannot be opened for
    // writing.
    ASSERT_TRUE(SetFileAttributesW(In(L"app.exe").c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(SetFileAttributesW(DataFile().c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));
    const std::wstring command = L"\"" + In(L"_unsetupu.exe") + L"\" \"" + DataFile() + L"\"";
    // The key names the uninstaller and the data file of this very folder, so the run takes it for
    // its own earlier installation and goes ahead.
    WriteEarlierKey(command);
    ASSERT_TRUE(WriteFileBytes(LinkPath(CSIDL_PROGRAMS), "old link"));
    SetTime(LinkPath(CSIDL_PROGRAMS), testpayload::kBaseTime - testpayload::kHour);
    // The missing entry fails after bin\ was made and app.exe replaced, before docs\readme.txt.
    Script(L"copy-files=app.exe|bin\\*|missing.dll|docs\\readme.txt");
    // Taken last, when all the preparation is done; anything changed between here and Run would be
    // counted against the rollback.
    InstallationState before = State();

    Outcome outcome = Run();

    EXPECT_TRUE(outcome.aborted);
    EXPECT_EQ(AppContext::Current().exitCode, kExitFailed);
    ASSERT_EQ(outcome.alerts.size(), 1u);
    // The failure says what went wrong, naming the entry.
    EXPECT_EQ(outcome.alerts[0].message, std::wstring(kFailed) + L"\n\n\"missing.dll\" not found.");
    EXPECT_EQ(outcome.alerts[0].title, L"Tarnwell Engine Test Setup");
    EXPECT_EQ(outcome.alerts[0].status, kCleaning);
    EXPECT_EQ(outcome.alerts[0].detail, L"");
    ExpectState(before);
}

// With no earlier installation there is nothing to put back, and the rollback has to remove all
// that was made, the folder included.
TEST_F(InstallTest, FailedFirstInstallationLeavesNothing)
{
    Script(L"copy-files=app.exe|bin\\*|missing.dll");
    InstallationState before = State();

    Outcome outcome = Run();

    EXPECT_TRUE(outcome.aborted);
    ExpectState(before);
    ExpectNothingLeft();
}

// What is set aside for a possible rollback has to go once the installation succeeds. The earlier
// app.exe is read-only, which must hinder neither its replacement nor the removal of what was kept
// of it.
TEST_F(InstallTest, SuccessKeepsNothingOfTheEarlierFiles)
{
    ASSERT_TRUE(CreateDirectoryW(installDir.c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(In(L"app.exe"), "the earlier program"));
    ASSERT_TRUE(SetFileAttributesW(In(L"app.exe").c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(WriteFileBytes(LinkPath(CSIDL_DESKTOPDIRECTORY), "old link"));

    Outcome outcome = Run();

    ASSERT_TRUE(outcome.completed);
    ExpectInstalled(L"app.exe");
    ExpectLink(CSIDL_DESKTOPDIRECTORY);
    // Files are replaced in two places, the installation folder and the desktop, and either could
    // keep a leftover with "$" in its name.
    for (const std::wstring& folder : {installDir, SpecialFolder(CSIDL_DESKTOPDIRECTORY)}) {
        std::vector<std::wstring> names = test::Listing(folder);
        for (const std::wstring& name : names)
            EXPECT_EQ(name.find(L"$"), std::wstring::npos) << folder << L"\\" << name;
    }
    // The journal of a finished run must be gone as well.
    EXPECT_FALSE(Exists(JournalOf(installDir)));
}

TEST_F(InstallTest, UpdateFailureLeavesTheEarlierVersionExactly)
{
    ASSERT_TRUE(CreateDirectoryW(installDir.c_str(), nullptr));
    ASSERT_TRUE(WriteFileBytes(In(L"app.exe"), "version 1"));
    ASSERT_TRUE(WriteFileBytes(DataFile(), "path=earlier\r\nname=Tarnwell Engine Test"));
    ASSERT_TRUE(WriteFileBytes(In(L"_unsetupu.exe"), "the earlier uninstaller"));
    SetTime(In(L"app.exe"), testpayload::kBaseTime - testpayload::kHour);
    gInstall.updateMode = true;
    Script(L"copy-files=app.exe|bin\\*|corrupt.dat");
    InstallationState before = State();

    Outcome outcome = Run({});

    EXPECT_TRUE(outcome.aborted);
    EXPECT_TRUE(outcome.alerts.empty());
    EXPECT_EQ(outcome.status, L"Copying files...");
    EXPECT_EQ(AppContext::Current().exitCode, kExitFailed);
    ExpectState(before);
}

// Another program of the same name, installed elsewhere, keeps its key, its shortcuts and its
// folder; this installation does not begin.
TEST_F(InstallTest, AnotherInstallationOfTheNameIsNeverTouched)
{
    const std::wstring elsewhere = root + L"\\Elsewhere";
    const std::wstring otherData = elsewhere + L"\\" + kProgram + L".uns";
    const std::wstring command = L"\"" + elsewhere + L"\\_unsetupu.exe\" \"" + otherData + L"\"";
    ASSERT_TRUE(CreateDirectoryW(elsewhere.c_str(), nullptr));
    // The data file is what shows that the other installation is still there. Without it the entry
    // would count as left over and be taken over, as a later test checks.
    ASSERT_TRUE(WriteFileBytes(otherData, "name=Tarnwell Engine Test"));
    for (int32_t language : {kEnglish, kPolish}) {
        gUiLanguage = language;
        // Key and shortcut are written anew for each language, so that the second round does not
        // depend on what the first one left.
        WriteEarlierKey(command);
        ASSERT_TRUE(WriteFileBytes(LinkPath(CSIDL_PROGRAMS), "the other program's link"));
        InstallationState before = State();

        Outcome outcome = Run();

        EXPECT_TRUE(outcome.aborted);
        ASSERT_EQ(outcome.alerts.size(), 1u);
        EXPECT_EQ(outcome.alerts[0].message,
                  language == kPolish
                      ? L"Inny program o tej nazwie jest zainstalowany w katalogu\n" + elsewhere +
                            L"\\\n\nNajpierw go odinstaluj albo wybierz jego katalog."
                      : L"Another program of this name is installed in\n" + elsewhere +
                            L"\\\n\nUninstall it first or choose its folder.");
        EXPECT_EQ(outcome.alerts[0].icon, AlertIcon::Error);
        ExpectState(before);
        EXPECT_FALSE(Exists(installDir));
    }
    // The same entry naming this folder, written the other way, is this program's own: reinstalled.
    WriteEarlierKey(L"\"" + root + L"\\prog\\_unsetupu.exe\" \"" + root + L"\\.\\PROG\\" + kProgram +
                    L".uns\"");
    gUiLanguage = kEnglish;
    // The entry spells the folder once as "prog" and once as "\.\PROG". Neither letter case nor a
    // step of "." makes it another folder.
    EXPECT_TRUE(Run().completed);
}

// An entry that outlived its installation (its folder deleted by hand) stands in the way of no
// installation: it is taken over.
TEST_F(InstallTest, AnEntryWhoseInstallationIsGoneIsTakenOver)
{
    // This folder is never made, so neither the uninstaller nor the data file that the entry names
    // exists.
    const std::wstring gone = root + L"\\Gone";
    WriteEarlierKey(L"\"" + gone + L"\\_unsetupu.exe\" \"" + gone + L"\\" + kProgram + L".uns\"");

    ASSERT_TRUE(Run().completed);

    RegistryContent values = RegistryValues(HKEY_CURRENT_USER, kProgramKey);
    EXPECT_EQ(values[L"UninstallString"],
              Stored(L"\"" + In(L"_unsetupu.exe") + L"\" \"" + DataFile() + L"\""));
    EXPECT_EQ(values[L"InstallLocation"], Stored(installDir));
    ExpectLink(CSIDL_PROGRAMS);
}

// None of these entries can be put right by trying again, so there is no question: one message,
// after the rollback. The two that would lead out of the installation folder must not touch what
// lies beside it.
TEST_F(InstallTest, DamagedAndRefusedEntriesRollBackWithoutAQuestion)
{
    // A file of the user's where "..\escape.txt" would lead.
    const std::wstring outside = root + L"\\escape.txt";
    struct Case {
        const wchar_t* list;
        const wchar_t* reason;  // what the error report says after the failure sentence
    };
    const Case cases[] = {{L"copy-files=app.exe|corrupt.dat", L"Corrupted file \"corrupt.dat\"."},
                          {L"copy-files=app.exe|..\\escape.txt", nullptr},
                          {L"copy-files=app.exe|*escape.txt", nullptr}};
    for (const Case& c : cases) {
        const wchar_t* list = c.list;
        // Written again for each case, so that damage done in one does not show up as a fault of
        // the next.
        ASSERT_TRUE(WriteFileBytes(outside, "the user's"));
        Script(list);
        Outcome outcome = Run();

        EXPECT_TRUE(outcome.aborted) << list;
        ASSERT_EQ(outcome.alerts.size(), 1u) << list;
        const std::wstring& message = outcome.alerts[0].message;
        // The failure sentence is followed by an empty line and a reason; the 2 stands for those
        // two line breaks. Where the table has no reason, only this beginning is compared.
        EXPECT_EQ(message.substr(0, wcslen(kFailed) + 2), std::wstring(kFailed) + L"\n\n") << list;
        if (c.reason)
            EXPECT_EQ(message.substr(wcslen(kFailed) + 2), c.reason) << list;
        ExpectNothingLeft();
        EXPECT_EQ(ReadFileBytes(outside), "the user's") << list;
    }
}

TEST_F(InstallTest, MissingParentFoldersAreMadeAndTheRollBackTakesBackExactlyThose)
{
    // The two settings have to name the same folder: the checks go by the fixture's one, the
    // sequence by the one in gInstall.
    installDir = root + L"\\missing\\deeper\\Prog";
    gInstall.installDir = Str::FromText(installDir.c_str());
    Outcome outcome = Run();
    ASSERT_TRUE(outcome.completed);
    ExpectInstalled(L"app.exe");
    EXPECT_EQ(RegistryValues(HKEY_CURRENT_USER, kProgramKey)[L"InstallLocation"], Stored(installDir));

    // A failure takes back the three levels it made and keeps the one that was there.
    Clean();
    // Clean removes the root too, and this call would fail if it were still there. It is made
    // again so that it counts as a folder that existed before the run.
    ASSERT_TRUE(CreateDirectoryW(root.c_str(), nullptr));
    Script(L"copy-files=app.exe|missing.dll");
    outcome = Run();
    EXPECT_TRUE(outcome.aborted);
    EXPECT_EQ(AppContext::Current().exitCode, kExitFailed);
    EXPECT_FALSE(Exists(root + L"\\missing"));
    EXPECT_TRUE(Exists(root));

    // A level that cannot be made, a name longer than any file system takes, takes back those made
    // before it, and nothing is written.
    installDir = root + L"\\made\\" + std::wstring(300, L'n') + L"\\Prog";
    gInstall.installDir = Str::FromText(installDir.c_str());
    outcome = Run();
    EXPECT_TRUE(outcome.aborted);
    ASSERT_EQ(outcome.alerts.size(), 1u);
    // The folder, and why the system refused it.
    std::wstring named = L"Failed to create directory\n" + installDir + L"\n\n";
    // The reason given by the system is not compared word for word; the next check only asks that
    // some text follows the folder.
    EXPECT_EQ(outcome.alerts[0].message.substr(0, named.size()), named);
    EXPECT_GT(outcome.alerts[0].message.size(), named.size());
    EXPECT_EQ(outcome.alerts[0].status, L"Creating directory    FAILED");
    EXPECT_FALSE(Exists(root + L"\\made"));
    EXPECT_FALSE(KeyPresent(HKEY_CURRENT_USER, kProgramKey));
}

// Two bars part three empty names, which amount to no files at all, just as an empty value does.
// The run stops before its folder is made, so there is no rollback and no second message.
TEST_F(InstallTest, IncompleteDescriptionStopsBeforeAnythingIsWritten)
{
    for (const wchar_t* script : {L"copy-files=||", L"copy-files="}) {
        Script(script);
        Outcome outcome = Run();

        EXPECT_TRUE(outcome.aborted) << script;
        ASSERT_EQ(outcome.alerts.size(), 1u) << script;
        EXPECT_EQ(outcome.alerts[0].message, L"Invalid installation description.\nCan not install.")
            << script;
        EXPECT_EQ(outcome.alerts[0].status, L"Incomplete installation data.") << script;
        EXPECT_FALSE(Exists(installDir)) << script;
    }
}

TEST_F(InstallTest, FailedShortcutAsksWhetherToContinue)
{
    // A folder of the shortcut's name makes saving it fail.
    ASSERT_TRUE(CreateDirectoryW(LinkPath(CSIDL_PROGRAMS).c_str(), nullptr));
    const wchar_t question[] = L"Failed to add a shortcut to the Start Menu.\nContinue installation?";

    // Position 0 is Continue. The Start Menu shortcut is given up, but the one on the desktop and
    // the registration follow as usual.
    Outcome outcome = Run({{0, nullptr}});
    ASSERT_TRUE(outcome.completed);
    ASSERT_EQ(outcome.alerts.size(), 2u);
    EXPECT_EQ(outcome.alerts[0].message, question);
    EXPECT_EQ(outcome.alerts[0].buttons, L"+C&ontinue|-&Cancel");
    EXPECT_EQ(outcome.alerts[1].message, kCompleted);
    ExpectLink(CSIDL_DESKTOPDIRECTORY);
    EXPECT_TRUE(KeyPresent(HKEY_CURRENT_USER, kProgramKey));

    // The second half needs a fresh start. Root and the folder that blocks the shortcut are both
    // made again, since Clean took them away.
    Clean();
    ASSERT_TRUE(CreateDirectoryW(root.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(LinkPath(CSIDL_PROGRAMS).c_str(), nullptr));
    // Position 1 is Cancel. By now the files are in place, so the rollback has the whole folder to
    // remove.
    outcome = Run({{1, nullptr}});
    EXPECT_TRUE(outcome.aborted);
    ASSERT_EQ(outcome.alerts.size(), 2u);
    EXPECT_EQ(outcome.alerts[0].message, question);
    EXPECT_EQ(outcome.alerts[1].message, kCancelled);
    EXPECT_FALSE(Exists(installDir));
    EXPECT_FALSE(KeyPresent(HKEY_CURRENT_USER, kProgramKey));
}

// The registry refuses a lasting key below a volatile one: the per-user list of installed programs
// is made volatile for the tests of a failed registration.
bool MakeUninstallListVolatile()
{
    // An existing key keeps its kind when RegCreateKeyExW opens it, so it has to be deleted first.
    // RegDeleteKeyW refuses a key that has subkeys; a failure is accepted only if there was no
    // key. The caller deletes the volatile key after its run, or later registrations would fail
    // too.
    if (RegDeleteKeyW(HKEY_CURRENT_USER, kUninstallKey) != ERROR_SUCCESS &&
        KeyPresent(HKEY_CURRENT_USER, kUninstallKey))
        return false;
    HKEY key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kUninstallKey, 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

std::wstring WithPath(const wchar_t* message, const std::wstring& path)
{
    std::wstring text = message;
    // Each round searches from the start, so the path itself must not contain "{path}", or the
    // loop would not end. The marker is 6 characters long. A message without it comes back
    // unchanged, which allows an empty path for such messages.
    for (size_t at; (at = text.find(L"{path}")) != std::wstring::npos;)
        text.replace(at, 6, path);
    return text;
}

// The key that the registry refuses below the volatile list, named as the alert names it.
const std::wstring kRefusedKey = L"HKEY_CURRENT_USER\\" + kProgramKey;
const wchar_t kRegistrationRefused[] =
    L"Failed to register the uninstall program.\n{path}\n\n"
    L"Its parent key is temporary and cannot hold lasting keys.";
const wchar_t kRegistrationRefusedPolish[] =
    L"Nieudane dołączenie deinstalatora.\n{path}\n\n"
    L"Klucz nadrzędny jest tymczasowy i nie może zawierać trwałych kluczy.";

// Registration comes after the files and shortcuts, so its failure has all of those to undo. The
// first alert gives the reason; the second, after the rollback, is the bare failure sentence
// without repeating it.
TEST_F(InstallTest, FailedRegistrationIsReportedAndRolledBack)
{
    ASSERT_TRUE(MakeUninstallListVolatile());

    Outcome outcome = Run();
    // Deleted before the first check, because a failed ASSERT leaves the test at once and would
    // leave the volatile key in place.
    RegDeleteKeyW(HKEY_CURRENT_USER, kUninstallKey);

    EXPECT_TRUE(outcome.aborted);
    ASSERT_EQ(outcome.alerts.size(), 2u);
    EXPECT_EQ(outcome.alerts[0].message, WithPath(kRegistrationRefused, kRefusedKey));
    EXPECT_EQ(outcome.alerts[0].title, L"Tarnwell Engine Test Setup");
    EXPECT_EQ(outcome.alerts[1].message, kFailed);
    ExpectNothingLeft();
}

// The points at which a run can be made to fail. The table below has each of them once per
// language, and the test prepares each in its own way.
enum class Fault { DiskFull, FileInUse, FailedShortcut, FailedRegistration, FailedFolder };

// {path} stands for the file, folder or key that the message names.
struct FaultCase {
    // The first group says how to cause the fault and in which language; the rest is what must be
    // seen.
    Fault fault;
    int32_t language;
    const wchar_t* message;
    const wchar_t* buttons;  // empty for a message without a question
    AlertIcon icon;
    // Both lines are read while the first alert is up, so they show how far the run had come.
    const wchar_t* status;
    const wchar_t* detail;
    // After a Cancel (or the message), what the rollback says; null when nothing was written.
    const wchar_t* failed;
    // The status line at the end of the run, once the rollback is over. It is null together with
    // the message before it.
    const wchar_t* cleaning;
};

// clang-format off
const wchar_t kDiskFullEnglish[] =
    L"There is no space on the destination disk.\n\n"
    L"You can try to delete some unused files and press the Retry button or cancel installation by pressing the Cancel button.";
const wchar_t kDiskFullPolish[] =
    L"Brak miejsca na dysku docelowym.\n\n"
    L"Możesz spróbować skasować niepotrzebne pliki i nacisnąć Ponów w celu ponowienia lub przerwać instalację naciskając Anuluj.";
const wchar_t kInUseEnglish[] =
    L"The file \"{path}\"\nis currently in use, or you do not have write access to the directory.\n\n"
    L"Please close all programs and press the Retry button or cancel installation by pressing the Cancel button.";
const wchar_t kInUsePolish[] =
    L"Plik \"{path}\"\njest aktualnie używany, albo nie masz praw do zapisu w katalogu.\n\n"
    L"Proszę zamknąć wszystkie programy i nacisnąć Ponów w celu ponowienia lub przerwać instalację naciskając Anuluj.";
// clang-format on
const wchar_t kFailedPolish[] = L"Nieudana instalacja programu.";
const wchar_t kCancelledPolish[] =
    L"Instalacja została przerwana. Wszystko, co zdążyła zrobić, zostało cofnięte.";
const wchar_t kCleaningPolish[] = L"Sprzątanie po nieudanej instalacji";

// Rows with buttons are answered with Cancel and end with the cancelled text; the registration
// rows have none and end with the failure text. The folder rows stop before anything is written:
// no rollback, a null last pair, and a warning icon where the others show an error.
const FaultCase kFaultCases[] = {
    {Fault::DiskFull, kEnglish, kDiskFullEnglish, L"+&Retry|-&Cancel", AlertIcon::Error, L"Copying files...",
     L"", kCancelled, kCleaning},
    {Fault::DiskFull, kPolish, kDiskFullPolish, L"+&Ponów|-&Anuluj", AlertIcon::Error,
     L"Kopiowanie plików...", L"", kCancelledPolish, kCleaningPolish},
    {Fault::FileInUse, kEnglish, kInUseEnglish, L"+&Retry|-&Cancel", AlertIcon::Error, L"Copying files...",
     L"", kCancelled, kCleaning},
    {Fault::FileInUse, kPolish, kInUsePolish, L"+&Ponów|-&Anuluj", AlertIcon::Error, L"Kopiowanie plików...",
     L"", kCancelledPolish, kCleaningPolish},
    {Fault::FailedShortcut, kEnglish, L"Failed to add a shortcut to the Start Menu.\nContinue installation?",
     L"+C&ontinue|-&Cancel", AlertIcon::Error, L"Copying files    SUCCESS", L"Creating shortcuts...",
     kCancelled, kCleaning},
    {Fault::FailedShortcut, kPolish, L"Nieudane dodanie skrótu do Menu Start.\nKontynuować?",
     L"+&Kontynuuj|-&Anuluj", AlertIcon::Error, L"Kopiowanie plików    WYKONANO", L"Tworzenie skrótów...",
     kCancelledPolish, kCleaningPolish},
    {Fault::FailedRegistration, kEnglish, kRegistrationRefused, L"", AlertIcon::Error,
     L"Copying files    SUCCESS", L"Creating shortcuts...", kFailed, kCleaning},
    {Fault::FailedRegistration, kPolish, kRegistrationRefusedPolish, L"", AlertIcon::Error,
     L"Kopiowanie plików    WYKONANO", L"Tworzenie skrótów...", kFailedPolish, kCleaningPolish},
    {Fault::FailedFolder, kEnglish, L"Failed to create directory\n{path}\n\n\"{path}\" not found.", L"",
     AlertIcon::Warning, L"Creating directory    FAILED", L"", nullptr, nullptr},
    {Fault::FailedFolder, kPolish, L"Nieudane tworzenie katalogu\n{path}\n\nNie znalazłem \"{path}\".", L"",
     AlertIcon::Warning, L"Tworzenie katalogu    NIEUDANE", L"", nullptr, nullptr},
};

// Runs the table row by row: prepare the fault, run, undo the preparation, compare. A failed
// ASSERT ends the whole test and skips the remaining rows, while a failed EXPECT lets them go on.
TEST_F(InstallTest, QuestionsAndStatusLinesOfEveryFaultInBothLanguages)
{
    for (const FaultCase& row : kFaultCases) {
        SCOPED_TRACE(testing::Message() << "fault " << int(row.fault) << ", language " << row.language);
        // A row may move the installation folder, as the full disk does, and the next one relies
        // on the usual folder again. Whatever a row sets has to come after this call.
        Reset();
        gUiLanguage = row.language;
        // Stays empty for the faults whose message names nothing; WithPath then has no marker to
        // fill.
        std::wstring named;
        // Declared outside the switch so that the file stays held until the run is over.
        std::unique_ptr<HeldFile> held;
        switch (row.fault) {
            case Fault::DiskFull:
                ASSERT_NE(GetFileAttributesW(kFullDrive), INVALID_FILE_ATTRIBUTES)
                    << "drive T: is missing: "
                       "run these tests through ctest, whose full-disk entry mounts it";
                installDir = kFullDriveFolder;
                gInstall.installDir = Str::FromText(installDir.c_str());
                // The table expects the alert during the copy, so the room that is left has to do
                // for making the folder but not for the files.
                ASSERT_TRUE(FillDriveButTwoPages());
                break;
            case Fault::FileInUse:
                ASSERT_TRUE(CreateDirectoryW(installDir.c_str(), nullptr));
                named = In(L"app.exe");
                held.reset(new HeldFile(named));
                ASSERT_TRUE(held->IsOpen());
                break;
            case Fault::FailedShortcut:
                ASSERT_TRUE(CreateDirectoryW(LinkPath(CSIDL_PROGRAMS).c_str(), nullptr));
                break;
            case Fault::FailedRegistration:
                // Undone after the run below. Left in place, it would make the registration of the
                // next row fail as well.
                ASSERT_TRUE(MakeUninstallListVolatile());
                named = kRefusedKey;
                break;
            case Fault::FailedFolder:
                // A file stands where a folder on the way would be made.
                ASSERT_TRUE(WriteFileBytes(root + L"\\missing", "a file"));
                installDir = root + L"\\missing\\Prog";
                gInstall.installDir = Str::FromText(installDir.c_str());
                named = installDir;
                break;
        }
        // Every question in the table has Cancel at position 1, so one answer serves all the rows
        // that ask.
        bool asks = *row.buttons != 0;
        Outcome outcome = asks ? Run({{1, nullptr}}) : Run();
        // The held file is let go and the volatile key deleted before the first ASSERT, so that a
        // failure there does not carry them into other tests.
        held.reset();
        if (row.fault == Fault::FailedRegistration)
            RegDeleteKeyW(HKEY_CURRENT_USER, kUninstallKey);

        EXPECT_TRUE(outcome.aborted);
        // One alert for the fault, and a second for the rollback if there was one.
        ASSERT_EQ(outcome.alerts.size(), row.failed ? 2u : 1u);
        const SeenAlert& alert = outcome.alerts[0];
        EXPECT_EQ(alert.message, WithPath(row.message, named));
        EXPECT_EQ(alert.buttons, row.buttons);
        EXPECT_EQ(alert.icon, row.icon);
        EXPECT_EQ(alert.title, row.language == kPolish ? L"Instalator programu Tarnwell Engine Test"
                                                       : L"Tarnwell Engine Test Setup");
        EXPECT_EQ(alert.status, row.status);
        EXPECT_EQ(alert.detail, row.detail);
        if (row.failed) {
            EXPECT_EQ(outcome.alerts[1].message, row.failed);
            // A cancel is no failure: it is told without the error's icon.
            bool cancelled = *row.buttons != 0;
            EXPECT_EQ(outcome.alerts[1].icon, cancelled ? AlertIcon::Information : AlertIcon::Error);
            EXPECT_EQ(outcome.status, row.cleaning);
            EXPECT_EQ(outcome.detail, L"");
        }
        // However far a run had come, neither the registry entry nor the data file may remain.
        EXPECT_FALSE(KeyPresent(HKEY_CURRENT_USER, kProgramKey));
        EXPECT_FALSE(Exists(DataFile()));
    }
}

// An update does not delete files that the new version no longer ships. They have to stay in the
// data file's list, or the uninstaller would leave them behind.
TEST_F(InstallTest, UpdateKeepsTheEarlierFilesListedAndRefreshesItsOwnEntry)
{
    Script(L"copy-files=app.exe|bin\\*|docs\\readme.txt\nversion=1.0");
    ASSERT_TRUE(Run().completed);
    // Another installation of the same name, elsewhere and for all users, is not this one.
    HKEY other;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kProgramKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &other, nullptr),
              ERROR_SUCCESS);
    const wchar_t elsewhere[] = L"\"C:\\Else\\_unsetup.exe\" \"C:\\Else\\x.uns\"";
    // sizeof counts the closing null as well, which the stored size of a REG_SZ value has to
    // include.
    RegSetValueExW(other, L"UninstallString", 0, REG_SZ, reinterpret_cast<const BYTE*>(elsewhere),
                   sizeof elsewhere);
    RegCloseKey(other);

    // The new version ships no docs\readme.txt and no bin\sub\b.dll.
    gInstall.updateMode = true;
    Script(L"copy-files=licence.txt|APP.EXE|bin\\a.dll\nversion=2.0");
    Outcome outcome = Run();
    ASSERT_TRUE(outcome.completed);
    EXPECT_EQ(ReadFileBytes(DataFile()),
              "path=" + std::string(root.begin(), root.end()) +
                  "\\Prog\r\n"
                  "auto-delete-files=docs\\readme.txt|bin\\sub\\b.dll|bin\\a.dll|APP.EXE|licence.txt\r\n"
                  "auto-delete-directories=bin\\sub\\|docs\\|bin\\\r\n"
                  "exe-file=app.exe\r\n"
                  "name=Tarnwell Engine Test\r\n"
                  "language=en\r\n"
                  "private-install=1");
    RegistryContent values = RegistryValues(HKEY_CURRENT_USER, kProgramKey);
    EXPECT_EQ(values[L"DisplayVersion"], Stored(L"2.0"));
    EXPECT_EQ(values[L"ProductVersion"], Stored(L"2.0"));
    EXPECT_EQ(values[L"EstimatedSize"], L"dword:1");
    // The entry of the other installation still has its single value: the update refreshed only
    // the one that names its own folder.
    EXPECT_EQ(RegistryValues(HKEY_LOCAL_MACHINE, kProgramKey),
              (RegistryContent{{L"UninstallString", Stored(elsewhere)}}));

    // A second update lists nothing twice.
    outcome = Run();
    ASSERT_TRUE(outcome.completed);
    EXPECT_NE(
        ReadFileBytes(DataFile())
            .find("auto-delete-files=docs\\readme.txt|bin\\sub\\b.dll|bin\\a.dll|APP.EXE|licence.txt\r\n"),
        std::string::npos);
}

// An administrator's update of an installation for the current user keeps it one: its uninstaller
// and the scope of its data file.
TEST_F(InstallTest, UpdateKeepsTheKindOfTheInstallation)
{
    ASSERT_TRUE(Run().completed);
    gInstall.updateMode = true;
    // The setting now contradicts what is installed, and what is installed has to win.
    gInstall.perUser = false;
    ASSERT_TRUE(Run().completed);
    EXPECT_FALSE(Exists(In(L"_unsetup.exe")));
    ExpectInstalled(L"_unsetupu.exe");
    std::string data = ReadFileBytes(DataFile());
    // "private-install=1" is 17 characters long and ends the text without a line end.
    EXPECT_EQ(data.substr(data.size() - 17), "private-install=1");
}

// The copy reports its bytes before every entry and at the end, against the total of the list.
TEST_F(InstallTest, CopyReportsItsBytesEntryByEntry)
{
    ScriptedProgress progress;
    ASSERT_TRUE(Run(progress).completed);

    const std::vector<std::wstring> order = {L"_unsetupu.exe", L"app.exe", L"bin\\a.dll", L"bin\\sub\\b.dll",
                                             L"docs\\readme.txt"};
    // The expected total is summed from the payload's own contents and includes the uninstaller,
    // which is copied first although the list does not name it.
    uint64_t total = 0;
    for (const std::wstring& name : order)
        total += strlen(TestEntry(name).content);
    // One report before each of the five entries and a last one when all are done make six.
    ASSERT_EQ(progress.copies.size(), order.size() + 1);
    uint64_t done = 0;
    // Report i counts what was copied before entry i: the first has 0, the second the size of the
    // uninstaller, and so on.
    for (size_t i = 0; i < order.size(); i++) {
        EXPECT_EQ(progress.copies[i].entry, order[i]);
        EXPECT_EQ(progress.copies[i].done, done) << i;
        EXPECT_EQ(progress.copies[i].total, total);
        EXPECT_EQ(progress.copies[i].status, L"Copying files...");
        done += strlen(TestEntry(order[i]).content);
    }
    EXPECT_EQ(progress.copies.back().done, total);
    EXPECT_EQ(progress.copies.back().total, total);
    EXPECT_EQ(progress.copyEnds, 1);
}

// A stop asked for during the copy, before the first entry, between two or after the last, ends it
// there and rolls back as a Cancel on a question does.
TEST_F(InstallTest, StopDuringTheCopyRollsBack)
{
    // The number is the index of the report that asks for the stop. With five entries, 0 comes
    // before the first, 2 before the third, and 5 is the closing report, when everything has been
    // copied but nothing is registered yet.
    for (size_t stopAt : {size_t(0), size_t(2), size_t(5)}) {
        Reset();
        ScriptedProgress progress;
        progress.stopAt = stopAt;
        Outcome outcome = Run(progress);

        EXPECT_TRUE(outcome.aborted) << stopAt;
        EXPECT_EQ(AppContext::Current().exitCode, kExitOther);
        // The report that asks for the stop is the last one: a stop at 2 leaves the reports 0, 1
        // and 2. The end of the copy is still told exactly once.
        EXPECT_EQ(progress.copies.size(), stopAt + 1) << "nothing more is copied after the stop";
        EXPECT_EQ(progress.copyEnds, 1);
        ASSERT_EQ(outcome.alerts.size(), 1u);
        EXPECT_EQ(outcome.alerts[0].message, kCancelled);
        EXPECT_EQ(outcome.alerts[0].status, kCleaning);
        ExpectNothingLeft();
    }
}

// A folder that brings no uninstaller gets one record from the packer, "_unsetup.exe"; a maker may
// also bring one of the two alone. Either kind of installation installs it under its own name.
class OneUninstallerTest : public OwnPayloadTest {
protected:
    void OpenPayloadWith(const wchar_t* uninstaller, const std::string& content, uint64_t modified)
    {
        const std::string script = "name=Test\n";
        test::ArchiveBuilder builder;
        // Each record states the size of its content, and 7 is the length of "program", so a
        // changed text needs its number changed too. Only the uninstaller gets a time, which the
        // test then looks for on the installed file.
        builder.Add({L"install.script", 1, test::BytesOf(script), uint32_t(script.size())})
            .Add({L"app.exe", 1, test::BytesOf("program"), 7})
            .Add({uninstaller, 1, test::BytesOf(content), uint32_t(content.size()), modified});
        OpenPayload(builder);
    }
};

TEST_F(OneUninstallerTest, InstallsTheOneRecordUnderTheNameOfTheKind)
{
    // The record's name does not decide the name on disk. In the first row "_unsetup.exe" is
    // installed as "_unsetupu.exe" because the installation is for one user; in the last it is the
    // other way round.
    const struct {
        const wchar_t* entry;
        bool perUser;
        const wchar_t* installed;
        const wchar_t* other;
    } cases[] = {
        {L"_unsetup.exe", true, L"_unsetupu.exe", L"_unsetup.exe"},
        {L"_unsetup.exe", false, L"_unsetup.exe", L"_unsetupu.exe"},
        {L"_unsetupu.exe", false, L"_unsetup.exe", L"_unsetupu.exe"},
    };
    const std::string content = "the one uninstaller";
    // A time 20 hours after the base time can reach the installed file only from the record.
    constexpr uint64_t kModified = testpayload::kBaseTime + 20 * testpayload::kHour;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::wstring(c.entry) + (c.perUser ? L" for the current user" : L" for all users"));
        Reset();
        OpenPayloadWith(c.entry, content, kModified);
        gInstall.perUser = c.perUser;
        Script(L"copy-files=app.exe");
        ScriptedProgress progress;
        Outcome outcome = Run(progress);

        ASSERT_TRUE(outcome.completed) << outcome.errorCode;
        EXPECT_EQ(ReadFileBytes(In(c.installed)), content);
        EXPECT_EQ(LastWriteTime(In(c.installed)), kModified);
        EXPECT_FALSE(Exists(In(c.other)));
        ASSERT_FALSE(progress.copies.empty());
        // The progress, too, names the file as it is installed and not as the payload has it.
        EXPECT_EQ(progress.copies.front().entry, c.installed);
        const std::wstring command = L"\"" + In(c.installed) + L"\" \"" + DataFile() + L"\"";
        RegistryContent values =
            RegistryValues(c.perUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE, kProgramKey);
        EXPECT_EQ(values[L"UninstallString"], Stored(command));
        EXPECT_EQ(values[L"QuietUninstallString"], Stored(command + L" /S"));
        const std::string data = ReadFileBytes(DataFile());
        EXPECT_NE(data.find("auto-delete-files=app.exe\r\n"), std::string::npos) << data;
        // The line has to be there for the current user and absent for all users, so the result of
        // the search is compared with the row's flag.
        EXPECT_EQ(data.find("private-install=1") != std::string::npos, c.perUser) << data;
        // Removes what this row installed, as the rows write to different registry branches.
        Clean();
    }
}

}  // namespace
