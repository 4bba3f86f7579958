#include "windows/LicenceDialog.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "gui/AlertDriver.h"
#include "gui/GuiBase.h"
#include "settings/InstallContext.h"
#include "windows/MainForm.h"
#include "windows/WindowsTesting.h"

using test::MainWindowTest;

namespace {

// Gives screen coordinates, which is what the tooltip lookup is called with below.
Point CentreOf(HWND window)
{
    RECT r;
    GetWindowRect(window, &r);
    return Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

std::wstring ExpectedLicence()
{
    std::wstring text;
    // Each line ends with a line break, the thirtieth too, so a missing final break would fail the
    // comparison.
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
    std::wstring shown, copied, boxTip, buttonTip;
    bool readOnly = false;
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
                        // Typing into the box changes nothing; selecting and copying still works.
                        readOnly = (GetWindowLongW(box, GWL_STYLE) & ES_READONLY) != 0;
                        SendMessageW(box, WM_CHAR, L'X', 0);
                        SendMessageW(box, EM_SETSEL, 0, -1);
                        SendMessageW(box, WM_COPY, 0, 0);
                        copied = ReadClipboardText();
                        shown = WindowText(box);
                        // Only the button has a tooltip worth showing; the box would hide the text.
                        auto* form = static_cast<Form*>(gWindowRegistry.Lookup(dialog));
                        boxTip = form->TooltipTextAt(CentreOf(box)).Text();
                        buttonTip =
                            form->TooltipTextAt(CentreOf(test::ChildOfClass(dialog, L"BUTTON"))).Text();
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
    EXPECT_EQ(ExpectedLicence(), copied);
    EXPECT_TRUE(readOnly);
    EXPECT_EQ(L"", boxTip);
    EXPECT_EQ(L"Closes the window.", buttonTip);
    EXPECT_EQ(20, visibleLines);
}

// A script that names no licence gets no Licence button, and the command does nothing.
TEST_F(MainWindowTest, NoLicenceNoLicenceButton)
{
    // Has to be emptied before the form is built, because the button is left out during building.
    gInstall.licenceEntry = Str();
    auto form = BuildForm();
    EXPECT_EQ(nullptr, GetDlgItem(form->Handle(), kIdLicence));
    // Looks for the word as well as the control number, so a button under another number would be
    // found too.
    EXPECT_EQ(std::wstring::npos, test::ChildTexts(form->Handle()).find(L"Licence"));
    bool alerted = false;
    RunWith(*form, {[&] {
                        PostMessageW(form->Handle(), WM_COMMAND, kIdLicence, 0);
                        return true;
                    },
                    [&] {
                        // An unexpected alert is noted and closed here, since it would otherwise
                        // keep the loop from ending and hide the failure.
                        alerted = test::FindDialog(L"Error - Tarnwell") != nullptr;
                        if (alerted)
                            test::PostKey(test::FindDialog(L"Error - Tarnwell"), VK_RETURN);
                        form->EndLoop();
                        return true;
                    }});
    EXPECT_FALSE(alerted);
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
        if (c.action == kTabThenEnter)
            EXPECT_EQ(okButton, focusAfterTab) << "Tab leaves the text box for OK";
    }
    EXPECT_EQ(L"C:\\Program Files\\P", std::wstring(gInstall.installDir.Text()));
}

TEST_F(MainWindowTest, MissingLicenceIsReportedAndTheWindowStays)
{
    // Names an entry that the payload does not hold. The button is still built, so the failure
    // appears only when the command is used.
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
                        // The window is examined after the alert has gone, when an error that
                        // ended the loop would show in its exit value.
                        if (test::FindDialog(L"Error - Tarnwell"))
                            return false;
                        EXPECT_TRUE(IsWindowVisible(form->Handle()));
                        EXPECT_EQ(0, form->loopExit) << "the main window goes on";
                        form->EndLoop();
                        return true;
                    }});
    // The report has to name the entry, so that the script's author can find the mistake.
    EXPECT_NE(std::wstring::npos, report.find(L"nowhere.txt")) << report;
}
