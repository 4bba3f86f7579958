#include "core/Win32.h"
#include <gtest/gtest.h>
#include <string>
#include "core/Language.h"
#include "gui/AlertDriver.h"
#include "gui/Mnemonics.h"
#include "uninstall/UninstallAlerts.h"
#include "uninstall/UninstallMain.h"
#include "uninstall/UninstallTesting.h"

using namespace uninstalltest;

namespace {

class UninstallAlertsTest : public testing::Test {
protected:
    void SetUp() override { gUiLanguage = kEnglish; }
    void TearDown() override { gUiLanguage = kPolish; }

    static StrArray Files(int count)
    {
        StrArray files;
        files.Create();
        for (int i = 0; i < count; i++)
            files.Append(StrOf(L"saves\\game" + std::to_wstring(i) + L".sav"));
        return files;
    }
};

}  // namespace

// No is the safe answer, so Enter, Escape and the close box all give it.
TEST_F(UninstallAlertsTest, UserFilesStayUnlessYesIsChosen)
{
    // The button is an index from the left, used by Click: 0 is Yes and 1 is No. The other inputs
    // carry 0 as well and still have to give No.
    struct Case {
        Input input;
        int button;
        bool removes;
    };
    for (const Case& c :
         {Case{Input::Enter, 0, false}, Case{Input::Escape, 0, false}, Case{Input::CloseBox, 0, false},
          Case{Input::Click, 1, false}, Case{Input::Click, 0, true}}) {
        SCOPED_TRACE(testing::Message() << "input " << int(c.input) << ", button " << c.button);
        UninstallAlerts alerts;
        AlertDriver driver({{c.input, c.button}});
        EXPECT_EQ(alerts.ConfirmUserFiles(Files(2)), c.removes);
        EXPECT_FALSE(driver.timedOut);
        EXPECT_EQ(driver.seen.buttons, L"&Yes|&No");
        // Enter presses the focused button, so the focus has to start on No for Enter to keep the
        // files.
        EXPECT_EQ(driver.seen.focused, L"&No");
        EXPECT_FALSE(driver.seen.closeGreyed);
        EXPECT_NE(driver.seen.message.find(L"saves\\game0.sav\nsaves\\game1.sav"), std::wstring::npos)
            << driver.seen.message.c_str();
    }
}

TEST_F(UninstallAlertsTest, QuestionsNameTheProgramAndTheFile)
{
    UninstallAlerts alerts;
    {
        AlertDriver driver({{Input::Enter}});
        EXPECT_TRUE(alerts.ConfirmUninstall(StrOf(L"Example")));
        EXPECT_EQ(driver.seen.title, L"Uninstall Example");
        EXPECT_EQ(driver.seen.message, L"Remove Example and all of its components?");
        EXPECT_EQ(driver.seen.buttons, L"&Yes|&No");
    }
    {
        AlertDriver driver({{Input::Escape}});
        EXPECT_FALSE(alerts.ConfirmUninstall(StrOf(L"Example")));
    }
    for (Input input : {Input::Enter, Input::Escape}) {
        AlertDriver driver({{input}});
        EXPECT_EQ(alerts.RetryLocked(StrOf(L"C:\\Apps\\Example\\app.exe")), input == Input::Enter);
        EXPECT_EQ(driver.seen.title, L"Uninstall Example");
        EXPECT_EQ(driver.seen.buttons, L"&Retry|&Skip");
        EXPECT_NE(driver.seen.message.find(L"\"C:\\Apps\\Example\\app.exe\""), std::wstring::npos);
    }
}

// Each button of the questions has a keyboard letter of its own, in both languages.
TEST_F(UninstallAlertsTest, QuestionsHaveKeyboardLetters)
{
    for (int32_t language : {kPolish, kEnglish}) {
        gUiLanguage = language;
        UninstallAlerts alerts;
        std::vector<std::wstring> seen;
        {
            AlertDriver driver({{Input::Escape}});
            alerts.ConfirmUninstall(StrOf(L"Example"));
            seen.push_back(driver.seen.buttons);
        }
        {
            AlertDriver driver({{Input::Escape}});
            alerts.ConfirmUserFiles(Files(1));
            seen.push_back(driver.seen.buttons);
        }
        {
            AlertDriver driver({{Input::Escape}});
            alerts.RetryLocked(StrOf(L"C:\\Apps\\Example\\app.exe"));
            seen.push_back(driver.seen.buttons);
        }
        for (const std::wstring& buttons : seen) {
            std::vector<std::wstring> labels = SplitText(buttons, L'|');
            EXPECT_EQ(2u, labels.size()) << buttons;
            EXPECT_EQ(std::vector<std::wstring>(), test::SharedMnemonics(labels)) << buttons;
            for (const std::wstring& label : labels)
                EXPECT_NE(0, test::MnemonicOf(label)) << label;
        }
    }
    gUiLanguage = kEnglish;
}

TEST_F(UninstallAlertsTest, ARefusalSaysWhyAndThatNothingWasRemoved)
{
    UninstallAlerts alerts;
    DataCheck check;
    check.fault = DataFault::BadItem;
    check.subject = StrOf(L"..\\..\\boot.ini");
    AlertDriver driver({{Input::Enter}});
    alerts.ReportRefused(check);
    EXPECT_EQ(
        driver.seen.message,
        L"The program cannot be uninstalled: its uninstall data file is not valid.\n"
        L"This item does not lie inside the installation folder: ..\\..\\boot.ini\n\nNothing was removed.");
}

// The closing message lists what could not be removed and, apart, the user's files that were kept
// by the user's own answer.
TEST_F(UninstallAlertsTest, TheResultNamesWhatStayedAndWhatWasKept)
{
    struct Case {
        int remaining;
        int kept;
        const wchar_t* message;
    };
    const Case cases[] = {
        {0, 0, L"Example has been removed."},
        {0, 2,
         L"Example has been removed.\n\n"
         L"As you chose, these were kept:\n\nsaves\\game0.sav\nsaves\\game1.sav"},
        {1, 1,
         L"Example has been removed, but these could not be removed:\n\nsaves\\game0.sav\n\n"
         L"As you chose, these were kept:\n\nsaves\\game0.sav"},
    };
    for (const Case& c : cases) {
        UninstallAlerts alerts;
        AlertDriver driver({{Input::Enter}});
        alerts.ReportResult(StrOf(L"Example"), Files(c.remaining), Files(c.kept));
        EXPECT_EQ(driver.seen.message, c.message);
    }
}

TEST_F(UninstallAlertsTest, LongListsAreCut)
{
    EXPECT_EQ(TextOf(ListForMessage(Files(2))), L"saves\\game0.sav\nsaves\\game1.sav");
    std::wstring list = TextOf(ListForMessage(Files(20)));
    EXPECT_EQ(std::count(list.begin(), list.end(), L'\n'), 15);
    EXPECT_EQ(list.substr(list.rfind(L'\n') + 1), L"... and 5 more");
}

TEST(UninstallCommand, DataFileAndSilentSwitchInAnyOrder)
{
    struct Case {
        std::vector<const wchar_t*> arguments;
        const wchar_t* dataFile;
        bool silent;
    };
    const Case cases[] = {
        {{L"C:\\Apps\\X\\X.uns"}, L"C:\\Apps\\X\\X.uns", false},
        {{L"C:\\Apps\\X\\X.uns", L"/S"}, L"C:\\Apps\\X\\X.uns", true},
        {{L"/s", L"X.uns", L"extra"}, L"X.uns", true},
        {{L"/S"}, L"", true},
        {{}, L"", false},
    };
    for (const Case& c : cases) {
        StrArray arguments;
        arguments.Create();
        for (const wchar_t* argument : c.arguments)
            arguments.Append(argument);
        UninstallCommand command = ParseUninstallCommand(arguments);
        EXPECT_EQ(TextOf(command.dataFile), c.dataFile);
        EXPECT_EQ(command.silent, c.silent);
    }
}

// The file's long name decides, in any case, and its short name when it was started through that;
// a name that is neither stays unelevated.
TEST(UninstallerName, OnlyTheUninstallerForAllUsersElevates)
{
    const std::wstring folder = ScratchFolder(L"names");
    for (const wchar_t* name : {L"_unsetup.exe", L"_unsetupu.exe"})
        PutFile(folder + L"\\" + name);
    auto shortName = [&](const wchar_t* name) {
        wchar_t path[MAX_PATH] = {};
        GetShortPathNameW((folder + L"\\" + name).c_str(), path, MAX_PATH);
        return std::wstring(path);
    };
    struct Case {
        std::wstring path;
        bool elevates;
    };
    const Case cases[] = {
        {folder + L"\\_unsetup.exe", true},
        {folder + L"\\_UNSETUP.EXE", true},
        {shortName(L"_unsetup.exe"), true},
        {L"C:\\Missing\\_unsetup.exe", true},
        {L"_unsetup.exe", true},
        {folder + L"\\_unsetupu.exe", false},
        {shortName(L"_unsetupu.exe"), false},
        {L"C:\\Missing\\_unsetupu.exe", false},
        {L"C:\\Apps\\_unsetup.exe.bak", false},
        {L"C:\\_unsetup.exe\\other.exe", false},
        {L"C:\\Apps\\uninstall.exe", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ElevatesAsNamed(StrOf(c.path)), c.elevates) << std::string(c.path.begin(), c.path.end());
    EXPECT_NE(shortName(L"_unsetupu.exe"), folder + L"\\_unsetupu.exe");
    RemoveTree(folder);
}
