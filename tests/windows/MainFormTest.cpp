#include "windows/MainForm.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "core/Error.h"
#include "core/Language.h"
#include "settings/InstallContext.h"
#include "windows/WindowsTesting.h"

using test::MainWindowTest;

namespace {

HWND Item(MainForm& form, int id)
{
    return GetDlgItem(form.Handle(), id);
}

bool IsShown(MainForm& form, int id)
{
    HWND item = Item(form, id);
    return item && IsWindowVisible(item);
}

Rect ScreenRectOf(HWND window)
{
    RECT r;
    GetWindowRect(window, &r);
    return Rect::From(r);
}

}  // namespace

TEST_F(MainWindowTest, OffersTheShortcutChoicesOfTheScript)
{
    struct Case {
        const wchar_t* startMenu;
        bool wantStartMenu;
        const wchar_t* desktop;
        const wchar_t* sendTo;
        bool section;
        bool startMenuBox;
        bool desktopBox;
    };
    const Case cases[] = {
        {L"", false, L"", L"", false, false, false},   {L"yes", true, L"yes", L"", true, true, true},
        {L"no", false, L"", L"", true, true, false},   {L"", false, L"tak", L"", true, false, true},
        {L"", false, L"", L"yes", true, false, false},
    };
    for (const Case& c : cases) {
        gInstall.startMenuShortcut = Str::FromText(c.startMenu);
        gInstall.wantStartMenuShortcut = c.wantStartMenu;
        gInstall.desktopShortcut = Str::FromText(c.desktop);
        gInstall.wantDesktopShortcut = true;
        gInstall.sendToShortcut = Str::FromText(c.sendTo);
        auto form = BuildForm();
        std::wstring texts = test::ChildTexts(form->Handle());
        SCOPED_TRACE(texts);
        EXPECT_EQ(c.section, texts.find(L"Create shortcuts:\n") != std::wstring::npos);
        EXPECT_EQ(c.startMenuBox, IsShown(*form, kIdStartMenuCheck));
        EXPECT_EQ(c.desktopBox, IsShown(*form, kIdDesktopCheck));
        EXPECT_EQ(c.startMenuBox, form->startMenuCheck != nullptr);
        if (c.startMenuBox) {
            EXPECT_EQ(c.wantStartMenu ? BST_CHECKED : BST_UNCHECKED,
                      SendMessageW(Item(*form, kIdStartMenuCheck), BM_GETCHECK, 0, 0));
        }
    }
}

// An administrator gets a 50-unit gap where a user without rights gets the all-users button.
TEST_F(MainWindowTest, LeavesAGapOrOffersTheAllUsersButton)
{
    for (bool offer : {false, true}) {
        gInstall.offerAllUsers = offer;
        auto form = BuildForm();
        EXPECT_EQ(offer, IsShown(*form, kIdAllUsers));
        int32_t d = form->Dpi();
        int32_t installBottom = ScreenRectOf(Item(*form, kIdInstall)).bottom;
        int32_t licenceTop = ScreenRectOf(Item(*form, kIdLicence)).top;
        if (!offer) {
            int32_t gap = MulDiv(12, d, 96) + MulDiv(12, d, 96) + MulDiv(50, d, 96) + MulDiv(12, d, 96);
            EXPECT_EQ(gap, licenceTop - installBottom);
            continue;
        }
        EXPECT_EQ(L"Installer for &all users", test::WindowText(Item(*form, kIdAllUsers)));
        Rect allUsers = ScreenRectOf(Item(*form, kIdAllUsers));
        EXPECT_EQ(MulDiv(12, d, 96) * 2 + MulDiv(12, d, 96), allUsers.top - installBottom);
    }
}

TEST_F(MainWindowTest, TitleComesFromTheScriptOrTheProgramName)
{
    struct Case {
        int32_t language;
        const wchar_t* title;
        const wchar_t* caption;
    };
    const Case cases[] = {
        {kEnglish, L"", L"P Setup"},
        {kPolish, L"", L"Instalator programu P"},
        {kEnglish, L"My Own Title", L"My Own Title"},
    };
    for (const Case& c : cases) {
        gUiLanguage = c.language;
        gInstall.title = Str::FromText(c.title);
        auto form = BuildForm();
        EXPECT_EQ(c.caption, test::WindowText(form->Handle()));
    }
}

TEST_F(MainWindowTest, IsAsTallAsItsContentAndAtLeastTheDesignedWidth)
{
    for (bool offer : {false, true}) {
        gInstall.offerAllUsers = offer;
        auto form = BuildForm();
        int32_t d = form->Dpi();
        Rect window = form->WindowRect();
        ::SizeLimits limits = form->SizeLimits();
        EXPECT_GE(window.Width(), MulDiv(610, d, 96) - MulDiv(60, d, 96));
        EXPECT_GE(window.Width(), limits.minWidth);
        EXPECT_EQ(limits.minHeight, window.Height());
        EXPECT_TRUE(form->IsVisible());
        EXPECT_EQ(Item(*form, kIdInstall), GetFocus());
    }
}

TEST_F(MainWindowTest, TabFollowsTheOrderOfCreation)
{
    gInstall.offerAllUsers = true;
    auto form = BuildForm();
    std::vector<int> order;
    HWND item = Item(*form, kIdDirectoryEdit);
    for (int i = 0; i < 9 && item; i++) {
        order.push_back(GetDlgCtrlID(item));
        item = GetNextDlgTabItem(form->Handle(), item, FALSE);
    }
    EXPECT_EQ((std::vector<int>{kIdDirectoryEdit, kIdBrowse, kIdStartMenuCheck, kIdDesktopCheck, kIdInstall,
                                kIdAllUsers, kIdLicence, kIdExit, kIdDirectoryEdit}),
              order);
}

TEST(BrowseFolders, StartAtTheParentAndEndWithTheProgramName)
{
    struct Start {
        const wchar_t* field;
        const wchar_t* start;
    };
    for (const Start& c : {Start{L"C:\\Program Files\\P", L"C:\\Program Files\\"}, Start{L"D:\\", L"D:\\"},
                           Start{L"P", L""}, Start{L"", L""}}) {
        EXPECT_STREQ(c.start, BrowseStartFolder(Str::FromText(c.field)).Text()) << c.field;
    }
    struct Chosen {
        const wchar_t* folder;
        const wchar_t* result;
    };
    for (const Chosen& c :
         {Chosen{L"D:\\", L"D:\\P"}, Chosen{L"D:\\Apps", L"D:\\Apps\\P"}, Chosen{L"", L""}}) {
        EXPECT_STREQ(c.result, FolderWithProgram(Str::FromText(c.folder), Str::FromText(L"P")).Text())
            << c.folder;
    }
    std::wstring deep(5255, L'a');
    EXPECT_THROW(FolderWithProgram(Str::FromText(deep.c_str()), Str::FromText(L"Program")), IndexError);
}

// No is the answer to the first question (asked by Escape), Yes to the second (asked by the
// close box); only the second ends the loop.
TEST_F(MainWindowTest, AsksBeforeLeaving)
{
    auto form = BuildForm();
    HWND window = form->Handle();
    int questions = 0;
    std::wstring question;
    auto answer = [&](UINT key) {
        return [&, key] {
            HWND alert = test::FindDialog(L"Tarnwell");
            if (!alert)
                return false;
            questions++;
            question = test::ChildTexts(alert);
            test::PostKey(alert, key);
            return true;
        };
    };
    auto alertGone = [] { return test::FindDialog(L"Tarnwell") == nullptr; };
    RunWith(*form, {
                       [&] {
                           test::PostKey(GetFocus(), VK_ESCAPE);
                           return true;
                       },
                       answer(VK_ESCAPE),
                       alertGone,
                       [&] {
                           EXPECT_TRUE(IsWindowVisible(window)) << "No keeps the window";
                           EXPECT_EQ(0, form->loopExit);
                           PostMessageW(window, WM_CLOSE, 0, 0);
                           return true;
                       },
                       answer(VK_RETURN),
                   });
    EXPECT_EQ(2, questions);
    EXPECT_NE(std::wstring::npos, question.find(L"Do you want to cancel the program installation?"))
        << question;
    EXPECT_NE(std::wstring::npos, question.find(L"Yes")) << question;
}

TEST_F(MainWindowTest, RefusesAScriptWithoutProgramOrFileName)
{
    struct Case {
        const wchar_t* programName;
        const wchar_t* exeFile;
        const wchar_t* message;
    };
    const Case cases[] = {
        {L"", L"p.exe", L"There is no program name in the \"INSTALL.SCRIPT\" file."},
        {L"P", L"", L"There is no executable file name in the \"INSTALL.SCRIPT\" file."},
        {L"..\\x", L"p.exe",
         L"The program name \"..\\x\" in the \"INSTALL.SCRIPT\" file cannot be a file name: it holds a "
         L"backslash or a slash."},
        {L"..", L"p.exe",
         L"The program name \"..\" in the \"INSTALL.SCRIPT\" file cannot be a file name: it is \".\" or "
         L"\"..\"."},
        {L"NUL", L"p.exe",
         L"The program name \"NUL\" in the \"INSTALL.SCRIPT\" file cannot be a file name: it is the name of "
         L"a "
         L"device."},
        {L"P:x", L"p.exe",
         L"The program name \"P:x\" in the \"INSTALL.SCRIPT\" file cannot be a file name: it holds a colon."},
    };
    for (const Case& c : cases) {
        gInstall.programName = Str::FromText(c.programName);
        gInstall.exeFile = Str::FromText(c.exeFile);
        MainForm form;
        std::wstring seen;
        test::Autopilot pilot({[&] {
                                  HWND alert = test::FindDialog(L"Tarnwell");
                                  if (!alert)
                                      return false;
                                  seen = test::ChildTexts(alert);
                                  test::PostKey(alert, VK_RETURN);
                                  return true;
                              }},
                              [] {});
        EXPECT_THROW(form.Build(), Abort);
        EXPECT_TRUE(pilot.Finished());
        EXPECT_NE(std::wstring::npos, seen.find(c.message)) << seen;
        EXPECT_FALSE(form.IsVisible());
    }
}

// The test payload holds no uninstaller, so the install sequence refuses with its own message and
// Abort: the window takes the edited choices, hides its controls and ends its loop quietly.
TEST_F(MainWindowTest, InstallTakesTheChoicesAndEndsTheLoop)
{
    auto form = BuildForm();
    SetWindowTextW(Item(*form, kIdDirectoryEdit), L"D:\\Elsewhere\\P");
    SendMessageW(Item(*form, kIdStartMenuCheck), BM_SETCHECK, BST_UNCHECKED, 0);
    bool controlsHidden = false;
    RunWith(*form, {[&] {
                        PostMessageW(form->Handle(), WM_COMMAND, kIdInstall, 0);
                        return true;
                    },
                    [&] {
                        HWND alert = test::FindDialog(nullptr);
                        if (!alert)
                            return false;
                        controlsHidden = !IsWindowVisible(Item(*form, kIdDirectoryEdit)) &&
                                         !IsWindowVisible(Item(*form, kIdInstall)) &&
                                         !IsWindowVisible(Item(*form, kIdExit));
                        test::PostKey(alert, VK_RETURN);
                        return true;
                    }});
    EXPECT_TRUE(controlsHidden);
    EXPECT_STREQ(L"D:\\Elsewhere\\P", gInstall.installDir.Text());
    EXPECT_FALSE(gInstall.wantStartMenuShortcut);
    EXPECT_TRUE(gInstall.wantDesktopShortcut);
    EXPECT_FALSE(form->statusText.IsEmpty()) << "the install sequence reports through the status lines";
}
