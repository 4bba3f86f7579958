#include "windows/MainForm.h"
#include <commctrl.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "core/Error.h"
#include "core/Language.h"
#include "gui/AlertDialog.h"
#include "gui/ElasticGroup.h"
#include "gui/Mnemonics.h"
#include "install/InstallTexts.h"
#include "settings/InstallContext.h"
#include "windows/WindowTexts.h"
#include "windows/WindowsTesting.h"

using test::MainWindowTest;

namespace {

// Gives null for a control that was not built; the tests use this to tell a missing control from a
// hidden one.
HWND Item(MainForm& form, int id)
{
    return GetDlgItem(form.Handle(), id);
}

// True only if the control exists and its parent windows are visible too, so the form has to be on
// the screen.
bool IsShown(MainForm& form, int id)
{
    HWND item = Item(form, id);
    return item && IsWindowVisible(item);
}

// The result is in screen coordinates, so controls can be compared with each other without regard
// to their parents.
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
    // clang-format off
    const Case cases[] = {
        {L"",    false, L"",    L"",    false, false, false},
        {L"yes", true,  L"yes", L"",    true,  true,  true},
        {L"no",  false, L"",    L"",    true,  true,  false},
        {L"",    false, L"tak", L"",    true,  false, true},
        {L"",    false, L"",    L"yes", true,  false, false},
    };
    // clang-format on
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
        EXPECT_EQ(c.startMenuBox, Item(*form, kIdStartMenuCheck) != nullptr);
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
        EXPECT_EQ(L"Installer for &all users", WindowText(Item(*form, kIdAllUsers)));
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
        EXPECT_EQ(c.caption, WindowText(form->Handle()));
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
        // The lower bound is 610 - 60 = 550 units, that is 550 pixels at 96 dots per inch. It is a
        // bound and not an exact width, since longer texts may widen the window.
        EXPECT_GE(window.Width(), MulDiv(610, d, 96) - MulDiv(60, d, 96));
        EXPECT_GE(window.Width(), limits.minWidth);
        // The window opens at its least height, so the user can make it taller but cannot cut off
        // its content.
        EXPECT_EQ(limits.minHeight, window.Height());
        EXPECT_TRUE(form->IsVisible());
        // Install has the focus at the start, so Enter accepts the suggested choices.
        EXPECT_EQ(Item(*form, kIdInstall), GetFocus());
    }
}

TEST_F(MainWindowTest, TabFollowsTheOrderOfCreation)
{
    // Adds the all-users button, so that all eight controls take part.
    gInstall.offerAllUsers = true;
    auto form = BuildForm();
    std::vector<int> order;
    HWND item = Item(*form, kIdDirectoryEdit);
    // Nine steps for eight controls: the last one has to come back to the folder field, which
    // shows that the order closes into a ring. A null item ends the loop early and the comparison
    // then fails.
    for (int i = 0; i < 9 && item; i++) {
        order.push_back(GetDlgCtrlID(item));
        item = GetNextDlgTabItem(form->Handle(), item, FALSE);
    }
    EXPECT_EQ((std::vector<int>{kIdDirectoryEdit, kIdBrowse, kIdStartMenuCheck, kIdDesktopCheck, kIdInstall,
                                kIdAllUsers, kIdLicence, kIdExit, kIdDirectoryEdit}),
              order);
}

// A folder longer than its field shows its end, where the program's folder is named, and the line
// under it tells the space needed and the space free.
TEST_F(MainWindowTest, ALongFolderShowsItsEndAndTheSpaceLineFollowsTheField)
{
    std::wstring folder = L"C:\\" + std::wstring(120, L'x') + L"\\P";
    gInstall.installDir = Str::FromText(folder.c_str());
    auto form = BuildForm();
    HWND edit = Item(*form, kIdDirectoryEdit);
    LRESULT first = SendMessageW(edit, EM_CHARFROMPOS, 0, MAKELPARAM(2, 2));
    EXPECT_GT(LOWORD(first), 60) << "the field shows the start of the folder";
    std::wstring texts = test::ChildTexts(form->Handle());
    EXPECT_NE(texts.find(L"Space required: "), std::wstring::npos) << texts;
    EXPECT_NE(texts.find(L"Space available: "), std::wstring::npos) << texts;
    // A folder on no disk at all: the space free cannot be told.
    SetWindowTextW(edit, L"Q:\\Nowhere\\P");
    form->DrainMessages();
    texts = test::ChildTexts(form->Handle());
    EXPECT_EQ(texts.find(L"Space available: "), std::wstring::npos) << texts;
}

// Enter presses the focused push button, or Install while the focus is on anything else: that button,
// and only that one, has the default look, also after Tab has moved the focus on.
TEST_F(MainWindowTest, TheDefaultLookFollowsTheFocus)
{
    for (int32_t language : {kEnglish, kPolish}) {
        gUiLanguage = language;
        auto form = BuildForm();
        auto defaults = [&] {
            std::vector<int> ids;
            for (int id : {kIdBrowse, kIdInstall, kIdLicence, kIdExit})
                if ((GetWindowLongW(Item(*form, id), GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
                    ids.push_back(id);
            return ids;
        };
        const struct {
            int focus;
            int looksDefault;
        } steps[] = {
            {kIdDirectoryEdit, kIdInstall}, {kIdStartMenuCheck, kIdInstall}, {kIdExit, kIdExit},
            {kIdBrowse, kIdBrowse},         {kIdDesktopCheck, kIdInstall},   {kIdInstall, kIdInstall}};
        for (const auto& step : steps) {
            ::SetFocus(Item(*form, step.focus));
            EXPECT_EQ(defaults(), std::vector<int>{step.looksDefault}) << step.focus << " " << language;
        }
        // Tab from Exit comes round to the folder field.
        ::SetFocus(Item(*form, kIdExit));
        PostMessageW(GetFocus(), WM_KEYDOWN, VK_TAB, 0);
        form->DrainMessages();
        EXPECT_EQ(GetFocus(), Item(*form, kIdDirectoryEdit));
        EXPECT_EQ(defaults(), std::vector<int>{kIdInstall}) << language;
    }
}

TEST(BrowseFolders, StartAtTheParentAndEndWithTheProgramName)
{
    struct Start {
        const wchar_t* field;
        const wchar_t* start;
    };
    for (const Start& c : {Start{L"C:\\Program Files\\P", L"C:\\Program Files\\"}, Start{L"D:\\", L"D:\\"},
                           Start{L"P", L""}, Start{L"", L""}})
        EXPECT_STREQ(c.start, BrowseStartFolder(Str::FromText(c.field)).Text()) << c.field;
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
    // Makes a step that waits for the question, counts it and answers with the given key. The key
    // is captured by value because the parameter is gone by the time the step runs; the counters
    // are captured by reference and belong to the test.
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
    // Put between the two questions, as otherwise the second answer could find the first alert
    // still open and count it twice.
    auto alertGone = [] { return test::FindDialog(L"Tarnwell") == nullptr; };
    // No step ends the loop here: after the last answer the window has to do it by itself, or the
    // test would not come to its end normally.
    RunWith(*form, {
                       [&] {
                           test::PostKey(GetFocus(), VK_ESCAPE);
                           return true;
                       },
                       answer(VK_ESCAPE),
                       alertGone,
                       [&] {
                           EXPECT_TRUE(IsWindowVisible(window)) << "No keeps the window";
                           // The exit value is still 0 after No, which shows that the loop was not
                           // told to stop.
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
    // clang-format off
    const Case cases[] = {
        {L"",      L"p.exe", L"There is no program name in the \"INSTALL.SCRIPT\" file."},
        {L"P",     L"",      L"There is no executable file name in the \"INSTALL.SCRIPT\" file."},
        {L"..\\x", L"p.exe", L"The program name \"..\\x\" in the \"INSTALL.SCRIPT\" file cannot be a file name: it holds a backslash or a slash."},
        {L"..",    L"p.exe", L"The program name \"..\" in the \"INSTALL.SCRIPT\" file cannot be a file name: it is \".\" or \"..\"."},
        {L"NUL",   L"p.exe", L"The program name \"NUL\" in the \"INSTALL.SCRIPT\" file cannot be a file name: it is the name of a device."},
        {L"P:x",   L"p.exe", L"The program name \"P:x\" in the \"INSTALL.SCRIPT\" file cannot be a file name: it holds a colon."},
    };
    // clang-format on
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
// Abort: the window takes the edited choices, hides its controls but Exit, which becomes Cancel,
// and ends its loop quietly.
TEST_F(MainWindowTest, InstallTakesTheChoicesAndEndsTheLoop)
{
    auto form = BuildForm();
    SetWindowTextW(Item(*form, kIdDirectoryEdit), L"D:\\Elsewhere\\P");
    SendMessageW(Item(*form, kIdStartMenuCheck), BM_SETCHECK, BST_UNCHECKED, 0);
    bool controlsHidden = false;
    std::wstring exitLabel;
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
                                         !IsWindowVisible(Item(*form, kIdLicence));
                        if (IsWindowVisible(Item(*form, kIdExit)))
                            exitLabel = WindowText(Item(*form, kIdExit));
                        test::PostKey(alert, VK_RETURN);
                        return true;
                    }});
    EXPECT_TRUE(controlsHidden);
    EXPECT_EQ(exitLabel, gUiLanguage == kPolish ? L"&Anuluj" : L"&Cancel");
    EXPECT_STREQ(L"D:\\Elsewhere\\P", gInstall.installDir.Text());
    EXPECT_FALSE(gInstall.wantStartMenuShortcut);
    EXPECT_TRUE(gInstall.wantDesktopShortcut);
    EXPECT_FALSE(form->StatusText().IsEmpty()) << "the install sequence reports through the status lines";
}

TEST(StatusLines, StandInTwoColumns)
{
    struct Case {
        const wchar_t* line;
        const wchar_t* step;
        const wchar_t* word;
    };
    // A line splits at a tab or at two or more blanks that have a word after them. "Creating
    // shortcuts  SUCCESS" gives two parts, while the single blanks in "Copying files..." do not
    // split. Blanks at the end with nothing after them stay in the first part.
    const Case cases[] = {
        {L"Copying files    SUCCESS", L"Copying files", L"SUCCESS"},
        {L"Creating shortcuts  SUCCESS", L"Creating shortcuts", L"SUCCESS"},
        {L"Kopiowanie plików\tWYKONANO", L"Kopiowanie plików", L"WYKONANO"},
        {L"Initializing setup, please wait.", L"Initializing setup, please wait.", L""},
        {L"Copying files...", L"Copying files...", L""},
        {L"Trailing blanks  ", L"Trailing blanks  ", L""},
        {L"", L"", L""},
    };
    for (const Case& c : cases) {
        Str step, word;
        SplitStatusLine(Str::FromText(c.line), step, word);
        EXPECT_STREQ(c.step, step.Text()) << c.line;
        EXPECT_STREQ(c.word, word.Text()) << c.line;
    }
}

// A title too long for the usual width widens the window up to 800 units, within the work area;
// the caption keeps the whole title.
TEST_F(MainWindowTest, GrowsForALongTitleWithinTheWorkArea)
{
    struct Case {
        const wchar_t* name;
        bool fitsTheScreen;
    };
    // clang-format off
    const Case cases[] = {
        {L"Menedżer Księgozbioru Łódzkiego Towarzystwa", true},
        {L"Menedżer Księgozbioru Łódzkiego Towarzystwa Miłośników Książki, Prasy i Dawnych Druków Ziemi Łódzkiej oraz Okolic", false},
    };
    // clang-format on
    for (const Case& c : cases) {
        gInstall.programName = Str::FromText(c.name);
        auto form = BuildForm();
        Rect window = form->WindowRect();
        Rect work = WorkAreaNear(window);
        int32_t frame = window.Width() - form->ClientRect().Width();
        EXPECT_LE(window.Width(), work.Width()) << c.name;
        EXPECT_GE(window.left, work.left);
        EXPECT_LE(window.right, work.right);
        if (c.fitsTheScreen)
            EXPECT_EQ(form->HeaderWidth() + frame, window.Width()) << c.name;
        else
            EXPECT_EQ(std::min(work.Width(), MulDiv(800, form->Dpi(), 96)), window.Width()) << c.name;
        EXPECT_EQ(std::wstring(c.name) + L" Setup", WindowText(form->Handle()));
    }
}

// The questions and the closing message of an installation open below the status lines.
TEST_F(MainWindowTest, AlertsLeaveTheStatusLinesUncovered)
{
    auto form = BuildForm();
    form->content->Hide();
    form->SetStatus(L"Copying files    SUCCESS", L"Creating shortcuts  SUCCESS");
    RECT alertRect = {};
    test::Autopilot pilot({[&] {
                              HWND alert = test::FindDialog(L"Done");
                              if (!alert)
                                  return false;
                              GetWindowRect(alert, &alertRect);
                              test::PostKey(alert, VK_RETURN);
                              return true;
                          }},
                          [] {});
    form->ShowAlert(L"Installation completed successfully.", L"Done", L"+OK", AlertIcon::Information);
    EXPECT_TRUE(pilot.Finished());
    POINT below = {0, form->StatusBottom()};
    ClientToScreen(form->Handle(), &below);
    EXPECT_GT(form->StatusBottom(), 0);
    EXPECT_GE(alertRect.top, below.y);
}

namespace {

// Searches the top-level windows by their exact title, because the folder picker belongs to the
// system and not to the installer's own dialogs. A hidden window counts as none.
HWND FindTopWindow(const wchar_t* title)
{
    HWND window = FindWindowW(nullptr, title);
    return window && IsWindowVisible(window) ? window : nullptr;
}

// Called for each child window in turn. TRUE goes on to the next one; FALSE ends the search at the
// first visible text field, whose handle is stored through the pointer passed in.
BOOL CALLBACK FindNameField(HWND window, LPARAM found) noexcept
{
    wchar_t name[16];
    if (!IsWindowVisible(window) || !GetClassNameW(window, name, 16) || lstrcmpiW(name, L"Edit") != 0)
        return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

// The picker's field for a name, relative to the folder that it shows.
HWND NameFieldOf(HWND picker)
{
    // Stays null when no visible field is found, for example while the picker is still being
    // filled; the caller then tries again later.
    HWND field = nullptr;
    EnumChildWindows(picker, FindNameField, reinterpret_cast<LPARAM>(&field));
    return field;
}

}  // namespace

// Browse opens the system's folder picker in the folder of the field: a name typed there is taken
// in that folder, and the folder chosen goes into the field with the program's name.
TEST_F(MainWindowTest, BrowseStartsAtTheFolderOfTheField)
{
    struct Case {
        const wchar_t* field;
        const wchar_t* result;
    };
    const Case cases[] = {
        {L"C:\\windows\\P", L"C:\\windows\\system32\\P"},
        // A folder that does not exist yet: the picker starts at the nearest one that does.
        {L"C:\\windows\\No Such Folder\\Deeper\\P", L"C:\\windows\\system32\\P"},
    };
    for (const Case& c : cases) {
        auto form = BuildForm();
        SetWindowTextW(Item(*form, kIdDirectoryEdit), c.field);
        const wchar_t* title = L"Select the installation destination directory";
        RunWith(*form, {[&] {
                            PostMessageW(form->Handle(), WM_COMMAND, kIdBrowse, 0);
                            return true;
                        },
                        [&] { return FindTopWindow(title) != nullptr; },
                        // Until it goes: the picker may still be filling its view at first.
                        [&] {
                            HWND picker = FindTopWindow(title);
                            if (!picker) {
                                form->EndLoop();
                                return true;
                            }
                            if (HWND field = NameFieldOf(picker)) {
                                SetWindowTextW(field, L"system32");
                                PostMessageW(picker, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                            }
                            return false;
                        }});
        EXPECT_EQ(c.result, WindowText(Item(*form, kIdDirectoryEdit))) << c.field;
    }
}

// The folder field and Browse stand 8 units apart; the window can be minimized but not maximized.
TEST_F(MainWindowTest, KeepsBrowseApartAndOffersAMinimizeBox)
{
    auto form = BuildForm();
    Rect field = ScreenRectOf(Item(*form, kIdDirectoryEdit));
    Rect browse = ScreenRectOf(Item(*form, kIdBrowse));
    // Compared exactly, since the field takes the remaining width and a wrong margin would show
    // only here.
    EXPECT_EQ(MulDiv(8, form->Dpi(), 96), browse.left - field.right);
    LONG style = GetWindowLongW(form->Handle(), GWL_STYLE);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
}

namespace {

// The texts of the child windows, one a line, each line ended.
std::vector<std::wstring> Labels(const std::wstring& lines)
{
    std::vector<std::wstring> labels = SplitText(lines, L'\n');
    labels.pop_back();
    return labels;
}

// The labels of a button list without the marks of the default and the way out.
std::vector<std::wstring> ButtonListLabels(const wchar_t* buttonList)
{
    std::vector<std::wstring> labels = SplitText(buttonList, L'|');
    for (std::wstring& label : labels)
        label.erase(0, label.find_first_not_of(L"+-"));
    return labels;
}

}  // namespace

// Every keyboard letter leads to one control only, in every window and alert of the installer, in
// both languages; every button of a question has one.
TEST_F(MainWindowTest, KeyboardLettersAreUniqueInEveryWindow)
{
    gInstall.offerAllUsers = true;
    gInstall.sendToShortcut = Str::FromText(L"yes");
    for (int32_t language : {kPolish, kEnglish}) {
        SCOPED_TRACE(language);
        gUiLanguage = language;
        auto form = BuildForm();
        std::vector<std::wstring> labels = Labels(test::ChildTexts(form->Handle()));
        EXPECT_GE(labels.size(), 8u);
        EXPECT_EQ(std::vector<std::wstring>(), test::SharedMnemonics(labels));
        for (const ButtonList* buttonList : {&kYesNoButtons, &kRetryButtons, &kContinueButtons}) {
            std::vector<std::wstring> items = ButtonListLabels(buttonList->texts.Text());
            EXPECT_EQ(std::vector<std::wstring>(), test::SharedMnemonics(items)) << buttonList->texts.Text();
            for (const std::wstring& item : items)
                EXPECT_NE(0, test::MnemonicOf(item)) << item;
        }
    }
}

namespace {

// Reports a copy that stands at done of total until the window asks to stop or the pilot is done;
// true when it asked. reports counts the reports that went on.
bool CopyUntilStopped(MainForm& form, test::Autopilot& pilot, uint64_t done, uint64_t total, int& reports)
{
    // The loop handles no window messages itself, so posted commands and keys are dealt with only
    // inside Copying. That is the condition for the window to respond during a real copy.
    while (!pilot.Finished()) {
        if (form.Copying(L"data\\large.bin", done, total))
            return true;
        reports++;
        Sleep(5);
    }
    // The pilot can finish between two reports. This last report picks up a stop that was asked
    // for by its final step; without one it returns false and the test fails.
    return form.Copying(L"data\\large.bin", done, total);
}

// Counts visible windows of the installer's own dialog class and returns TRUE to go through all of
// them.
BOOL CALLBACK CountShownDialog(HWND window, LPARAM count) noexcept
{
    wchar_t name[64];
    if (GetClassNameW(window, name, 64) && lstrcmpW(name, L"Tarnwell Dialog") == 0 && IsWindowVisible(window))
        ++*reinterpret_cast<int*>(count);
    return TRUE;
}

// Limited to the current thread, so dialogs of other running programs are not counted.
int ShownDialogs()
{
    int count = 0;
    EnumThreadWindows(GetCurrentThreadId(), CountShownDialog, reinterpret_cast<LPARAM>(&count));
    return count;
}

}  // namespace

// During the copy the bar stands under the status lines with the file's name above it. The close
// box and Escape ask the cancel question: No goes on, Yes stops the copy at its next report and
// leaves the window's loop to the installation; the other commands wait.
TEST_F(MainWindowTest, CopyShowsItsProgressAndStopsOnlyWhenAsked)
{
    auto form = BuildForm();
    HWND window = form->Handle();
    form->BeginInstalling();
    form->SetStatus(L"Copying files...", L"");
    EXPECT_EQ(test::ChildOfClass(window, PROGRESS_CLASSW), nullptr) << "a bar before the copy";

    EXPECT_FALSE(form->Copying(L"bin\\a.dll", 1, 4));
    HWND bar = test::ChildOfClass(window, PROGRESS_CLASSW);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(IsWindowVisible(bar));
    EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), SendMessageW(bar, PBM_GETRANGE, FALSE, 0) / 4);
    EXPECT_STREQ(form->StatusDetail().Text(), L"bin\\a.dll");
    EXPECT_STREQ(form->StatusText().Text(), L"Copying files...");
    RECT placed;
    GetWindowRect(bar, &placed);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&placed), 2);
    const Rect detail = form->DetailLineBounds();
    EXPECT_GT(placed.top, detail.bottom) << "the bar covers the detail line";
    EXPECT_EQ(placed.left, detail.left);
    EXPECT_EQ(form->ClientRect().right - placed.right, detail.left);

    int questions = 0;
    int reports = 0;
    int reportsAtNo = 0;
    auto answer = [&](UINT key) {
        return [&, key] {
            HWND alert = test::FindDialog(L"Tarnwell");
            if (!alert)
                return false;
            questions++;
            EXPECT_EQ(ShownDialogs(), 1) << "the licence opened during the copy";
            test::PostKey(alert, key);
            return true;
        };
    };
    test::Autopilot pilot({[&] {
                               PostMessageW(window, WM_COMMAND, kIdInstall, 0);
                               PostMessageW(window, WM_COMMAND, kIdLicence, 0);
                               PostMessageW(window, WM_CLOSE, 0, 0);
                               return true;
                           },
                           answer(VK_ESCAPE),
                           [&] {
                               if (test::FindDialog(L"Tarnwell"))
                                   return false;
                               reportsAtNo = reports;
                               return true;
                           },
                           // No goes on: the copy reports again before Escape asks once more.
                           [&] {
                               if (reports == reportsAtNo)
                                   return false;
                               test::PostKey(window, VK_ESCAPE);
                               return true;
                           },
                           answer(VK_RETURN)},
                          [&] {});
    EXPECT_TRUE(CopyUntilStopped(*form, pilot, 2, 4, reports));
    EXPECT_FALSE(pilot.TimedOut()) << "a command other than the question ran during the copy";
    EXPECT_EQ(questions, 2);
    EXPECT_EQ(form->loopExit, 0) << "Yes during the copy ended the window's loop itself";
    // Where moving the bar is slow it moves less often, but never lags the copy by more than a
    // quarter of a second.
    Sleep(300);
    form->Copying(L"data\\large.bin", 2, 4);
    EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), SendMessageW(bar, PBM_GETRANGE, FALSE, 0) / 2);

    form->CopyEnded();
    EXPECT_FALSE(IsWindowVisible(bar));
    EXPECT_FALSE(form->IsCopyRunning());
}
