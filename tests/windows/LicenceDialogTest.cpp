#include "windows/LicenceDialog.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "settings/InstallContext.h"
#include "windows/MainForm.h"
#include "windows/WindowsTesting.h"

using test::MainWindowTest;

namespace {

std::wstring ExpectedLicence()
{
    std::wstring text;
    for (int i = 1; i <= 30; i++)
        text += test::LicenceLine(i) + L"\r\n";
    return text;
}

}  // namespace

// The Licence command reads the entry through the payload: the byte-order mark is gone, the
// Polish letters are decoded, and the box shows twenty lines of the thirty.
TEST_F(MainWindowTest, LicenceCommandShowsTheEntry)
{
    auto form = BuildForm();
    std::wstring shown;
    int visibleLines = 0;
    RunWith(*form, {[&] {
                        PostMessageW(form->Handle(), WM_COMMAND, kIdLicence, 0);
                        return true;
                    },
                    [&] {
                        HWND dialog = test::FindDialog(L"P Licence");
                        if (!dialog)
                            return false;
                        HWND box = test::ChildOfClass(dialog, L"EDIT");
                        shown = test::WindowText(box);
                        RECT area;
                        SendMessageW(box, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&area));
                        int first = int(SendMessageW(box, EM_GETFIRSTVISIBLELINE, 0, 0));
                        LRESULT below = SendMessageW(box, EM_CHARFROMPOS, 0, MAKELPARAM(2, area.bottom - 2));
                        visibleLines = HIWORD(below) - first + 1;
                        test::PostKey(dialog, VK_ESCAPE);
                        return true;
                    },
                    [&] {
                        if (test::FindDialog(L"P Licence"))
                            return false;
                        form->EndLoop();
                        return true;
                    }});
    EXPECT_EQ(ExpectedLicence(), shown);
    EXPECT_EQ(20, visibleLines);
}

TEST_F(MainWindowTest, LicenceClosesByOkEnterEscapeAndTheCloseBox)
{
    auto form = BuildForm();
    enum Action { kTabThenEnter, kEscape, kCloseBox, kClickOk };
    struct Case {
        Action action;
        int32_t result;
    };
    for (const Case c : {Case{kTabThenEnter, IDOK}, Case{kEscape, IDCANCEL}, Case{kCloseBox, IDCANCEL},
                         Case{kClickOk, IDOK}}) {
        HWND focusAfterTab = nullptr;
        HWND okButton = nullptr;
        bool ownerDisabled = false;
        std::vector<test::Autopilot::Step> steps = {[&] {
            HWND dialog = test::FindDialog(L"The Licence");
            if (!dialog)
                return false;
            ownerDisabled = !IsWindowEnabled(form->Handle());
            okButton = GetDlgItem(dialog, IDOK);
            HWND box = test::ChildOfClass(dialog, L"EDIT");
            switch (c.action) {
                case kTabThenEnter:
                    SetFocus(box);
                    test::PostKey(box, VK_TAB);
                    break;
                case kEscape:
                    test::PostKey(box, VK_ESCAPE);
                    break;
                case kCloseBox:
                    PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
                    break;
                case kClickOk:
                    PostMessageW(okButton, BM_CLICK, 0, 0);
                    break;
            }
            return true;
        }};
        if (c.action == kTabThenEnter) {
            steps.push_back([&] {
                focusAfterTab = GetFocus();
                test::PostKey(focusAfterTab, VK_RETURN);
                return true;
            });
        }
        test::Autopilot pilot(steps, [] {});
        int32_t result = LicenceDialog::Run(form.get(), L"The Licence", L"Line one\r\nLine two");
        EXPECT_TRUE(pilot.Finished());
        EXPECT_EQ(c.result, result) << "action " << c.action;
        EXPECT_TRUE(ownerDisabled) << "the main window is disabled while the licence is shown";
        EXPECT_TRUE(IsWindowEnabled(form->Handle()));
        if (c.action == kTabThenEnter) {
            EXPECT_EQ(okButton, focusAfterTab) << "Tab leaves the text box for OK";
        }
    }
    EXPECT_EQ(L"C:\\Program Files\\P", std::wstring(gInstall.installDir.Text()));
}

TEST_F(MainWindowTest, MissingLicenceIsReportedAndTheWindowStays)
{
    gInstall.licenceEntry = Str::FromText(L"nowhere.txt");
    auto form = BuildForm();
    std::wstring report;
    RunWith(*form, {[&] {
                        PostMessageW(form->Handle(), WM_COMMAND, kIdLicence, 0);
                        return true;
                    },
                    [&] {
                        HWND alert = test::FindDialog(L"Error - Tarnwell");
                        if (!alert)
                            return false;
                        report = test::ChildTexts(alert);
                        test::PostKey(alert, VK_RETURN);
                        return true;
                    },
                    [&] {
                        if (test::FindDialog(L"Error - Tarnwell"))
                            return false;
                        EXPECT_TRUE(IsWindowVisible(form->Handle()));
                        EXPECT_EQ(0, form->loopExit) << "the main window goes on";
                        form->EndLoop();
                        return true;
                    }});
    EXPECT_NE(std::wstring::npos, report.find(L"nowhere.txt")) << report;
}
