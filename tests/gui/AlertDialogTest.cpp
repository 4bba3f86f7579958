#include "core/Win32.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "core/Error.h"
#include "gui/AlertDialog.h"
#include "gui/AlertDriver.h"
#include "gui/Form.h"

namespace {

struct ChoiceCase {
    const char* name;
    const wchar_t* buttonList;
    std::vector<Step> inputs;
    int expected;
    const wchar_t* buttons;
    const wchar_t* focused;
    bool focusedIsDefault;
    bool closeGreyed;
};

// Where an input must do nothing, a click follows to end the alert, and its position is the
// expected result. Only leading marks count: "a+b|-c-d|+" gives the labels "a+b", "c-d" and an
// empty one that is the default, and Escape returns 1 for "c-d".
const ChoiceCase kChoiceCases[] = {
    {"+OK: Enter", L"+OK", {{Input::Enter}}, 0, L"OK", L"OK", true, false},
    {"+OK: Escape", L"+OK", {{Input::Escape}}, 0, L"OK", L"OK", true, false},
    {"+OK: close box", L"+OK", {{Input::CloseBox}}, 0, L"OK", L"OK", true, false},
    {"+OK: WM_CLOSE", L"+OK", {{Input::CloseMessage}}, 0, L"OK", L"OK", true, false},
    {"+Yes|-No: Enter", L"+Yes|-No", {{Input::Enter}}, 0, L"Yes|No", L"Yes", true, false},
    {"+Yes|-No: Escape", L"+Yes|-No", {{Input::Escape}}, 1, L"Yes|No", L"Yes", true, false},
    {"+Yes|-No: close box", L"+Yes|-No", {{Input::CloseBox}}, 1, L"Yes|No", L"Yes", true, false},
    {"+Yes|-No: click No", L"+Yes|-No", {{Input::Click, 1}}, 1, L"Yes|No", L"Yes", true, false},
    {"A|B: Escape and closing do nothing, B is 1",
     L"A|B",
     {{Input::Escape}, {Input::CloseBox}, {Input::CloseMessage}, {Input::Click, 1}},
     1,
     L"A|B",
     L"A",
     false,
     true},
    {"A|B: Enter does nothing, A is 0",
     L"A|B",
     {{Input::Enter}, {Input::Click, 0}},
     0,
     L"A|B",
     L"A",
     false,
     true},
    {"four plain items: D is 3", L"A|B|C|D", {{Input::Click, 3}}, 3, L"A|B|C|D", L"A", false, true},
    {"cancel without default: focus on it, Enter does nothing",
     L"-Cancel|Retry",
     {{Input::Enter}, {Input::Click, 1}},
     1,
     L"Cancel|Retry",
     L"Cancel",
     false,
     false},
    {"marks belong to the first character only",
     L"a+b|-c-d|+",
     {{Input::Escape}},
     1,
     L"a+b|c-d|",
     L"",
     true,
     false},
    {"+-: the default is also the way out, Escape",
     L"Yes|+-No",
     {{Input::Escape}},
     1,
     L"Yes|No",
     L"No",
     true,
     false},
    {"+-: close box", L"Yes|+-No", {{Input::CloseBox}}, 1, L"Yes|No", L"No", true, false},
    {"+-: Enter", L"Yes|+-No", {{Input::Enter}}, 1, L"Yes|No", L"No", true, false},
    {"+-: click Yes", L"Yes|+-No", {{Input::Click, 0}}, 0, L"Yes|No", L"No", true, false},
    {"a keyboard letter presses its button",
     L"+&Retry|-&Cancel",
     {{Input::Letter, 'c'}},
     1,
     L"&Retry|&Cancel",
     L"&Retry",
     true,
     false},
    {"a keyboard letter of the default",
     L"+&Tak|-&Nie",
     {{Input::Letter, 't'}},
     0,
     L"&Tak|&Nie",
     L"&Tak",
     true,
     false},
    {"a keyboard letter of a plain item",
     L"&A|&B|-&Cancel",
     {{Input::Letter, 'b'}},
     1,
     L"&A|&B|&Cancel",
     L"&Cancel",
     false,
     false},
    {"a later mark replaces an earlier one",
     L"+One|+Two|-Three",
     {{Input::Enter}},
     1,
     L"One|Two|Three",
     L"Two",
     true,
     false},
};

TEST(AlertDialog, ButtonsEndTheAlertByTheirPosition)
{
    for (const ChoiceCase& c : kChoiceCases) {
        SCOPED_TRACE(c.name);
        AlertDriver driver(c.inputs);
        const int result =
            AlertDialog::Run(nullptr, L"Choose.", L"Alert Test", c.buttonList, AlertIcon::Question);
        ASSERT_FALSE(driver.timedOut);
        EXPECT_EQ(c.expected, result);
        EXPECT_EQ(c.buttons, driver.seen.buttons);
        EXPECT_EQ(c.focused, driver.seen.focused);
        EXPECT_EQ(c.focusedIsDefault, driver.seen.focusedIsDefault);
        EXPECT_EQ(c.closeGreyed, driver.seen.closeGreyed);
        EXPECT_EQ(L"Alert Test", driver.seen.title);
        EXPECT_EQ(L"Choose.", driver.seen.message);
        EXPECT_EQ(nullptr, FindAlert(false)) << "the alert is destroyed after its run";
    }
}

TEST(AlertDialog, BadButtonListsRaiseInternalErrorAndLeaveNoWindow)
{
    Form owner(kFormDialog | kFormNoTooltip, L"Alert Owner", nullptr, 1);
    for (const wchar_t* buttonList : {L"", L"|OK", L"A||B", L"A|B|C|D|E", L"+1|-2|3|4|5|6"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(buttonList)));
        int code = 0;
        try {
            AlertDialog::Run(&owner, L"Message", L"Title", buttonList, AlertIcon::Error);
        } catch (const Error& e) {
            code = e.Code();
        }
        EXPECT_EQ(-3, code);
        EXPECT_EQ(nullptr, FindAlert(false));
        EXPECT_TRUE(IsWindowEnabled(owner.Handle()));
        EXPECT_FALSE(owner.IsBlocked());
    }
}

TEST(AlertDialog, OwnerIsBlockedWhileTheAlertRunsOverItsMiddle)
{
    Form owner(kFormDialog | kFormNoTooltip, L"Alert Owner", nullptr, 1);
    // The middle of these bounds is (200 + 900) / 2 = 550 across and (150 + 650) / 2 = 400 down,
    // the values expected of the alert below.
    owner.SetBounds({200, 150, 900, 650});
    owner.Show();
    AlertDriver driver({{Input::Enter}}, owner.Handle());
    EXPECT_EQ(0, owner.ShowAlert(L"Over the owner.", L"Owned", L"+OK", AlertIcon::Information));
    // Without a sighting of the alert, the values noted by the driver would mean nothing.
    ASSERT_TRUE(driver.seen.seen);
    // The driver noted this while the alert was open; the next line asks again after its end, when
    // the owner must be usable once more.
    EXPECT_FALSE(driver.seen.ownerEnabled);
    EXPECT_TRUE(IsWindowEnabled(owner.Handle()));
    EXPECT_EQ(owner.Handle(), driver.seen.ownerWindow);
    const RECT& r = driver.seen.windowRect;
    // A tolerance of one pixel allows for the rounding when the alert's size is odd.
    EXPECT_NEAR(550, (r.left + r.right) / 2, 1);
    EXPECT_NEAR(400, (r.top + r.bottom) / 2, 1);
    EXPECT_TRUE(driver.seen.hasIcon);
}

TEST(AlertDialog, WithoutOwnerItIsCentredInTheWorkArea)
{
    AlertDriver driver({{Input::Escape}});
    EXPECT_EQ(0, AlertDialog::Run(nullptr, L"Alone.", L"No owner", L"+OK", AlertIcon::None));
    // The work area leaves out the taskbar, so its middle can differ from the middle of the
    // screen.
    RECT work = {};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const RECT& r = driver.seen.windowRect;
    EXPECT_NEAR((work.left + work.right) / 2, (r.left + r.right) / 2, 1);
    EXPECT_NEAR((work.top + work.bottom) / 2, (r.top + r.bottom) / 2, 1);
    EXPECT_FALSE(driver.seen.hasIcon);
}

// Measures the title in the system's caption font on the screen's device context, independently of
// the alert's own calculation.
int CaptionTextWidth(const wchar_t* title)
{
    NONCLIENTMETRICSW metrics = {};
    // The system call needs the structure's size in advance and fails without it.
    metrics.cbSize = sizeof(metrics);
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    HFONT font = CreateFontIndirectW(&metrics.lfCaptionFont);
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size = {};
    GetTextExtentPoint32W(dc, title, lstrlenW(title), &size);
    // The font must be out of the device context before it is deleted, so the old one is put back
    // first.
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    DeleteObject(font);
    return size.cx;
}

// A title longer than the message makes the alert wide enough to show it beside the close box; a
// title longer than the screen makes it as wide as the work area, no wider.
TEST(AlertDialog, IsWideEnoughForItsTitle)
{
    const std::wstring longTitle =
        L"Odinstalowanie programu Menedżer Księgozbioru Łódzkiego Towarzystwa Miłośników Książki";
    // 400 wide letters, meant to exceed any ordinary screen, so that the limit of the work area
    // takes effect.
    const std::wstring endless(400, L'W');
    RECT work = {};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    int widths[3] = {};
    const wchar_t* titles[3] = {L"Short", longTitle.c_str(), endless.c_str()};
    for (int i = 0; i < 3; i++) {
        AlertDriver driver({{Input::Enter}});
        // Message, button and icon are the same in the three runs, so a difference in width comes
        // from the title alone.
        AlertDialog::Run(nullptr, L"Done.", titles[i], L"+OK", AlertIcon::Information);
        widths[i] = driver.seen.windowRect.right - driver.seen.windowRect.left;
    }
    EXPECT_GT(widths[1], widths[0]);
    // A lower bound: the whole title plus one caption button must fit. Frame and margins may add
    // more.
    EXPECT_GE(widths[1], CaptionTextWidth(longTitle.c_str()) + GetSystemMetrics(SM_CXSIZE));
    EXPECT_EQ(work.right - work.left, widths[2]);
}

BOOL CALLBACK FindMessageText(HWND child, LPARAM found)
{
    if (_wcsicmp(ClassOf(child).c_str(), L"Static") == 0 && GetWindowTextLengthW(child) > 0)
        *reinterpret_cast<HWND*>(found) = child;
    return TRUE;
}

// The height of the message's text in an alert with this title.
int MessageHeight(const wchar_t* message, const wchar_t* title)
{
    int height = 0;
    AlertDriver driver({{Input::Call, 0,
                         [&height](HWND alert) {
                             HWND text = nullptr;
                             EnumChildWindows(alert, FindMessageText, reinterpret_cast<LPARAM>(&text));
                             RECT r = {};
                             GetWindowRect(text, &r);
                             height = r.bottom - r.top;
                         }},
                        {Input::Enter}});
    AlertDialog::Run(nullptr, message, title, L"+OK", AlertIcon::None);
    return height;
}

// A message a little longer than 60 characters takes two lines in an alert of a short title, and one
// in an alert that a long title made wide enough: no word is left alone on a second line.
TEST(AlertDialog, WrapsItsMessageAtTheWidthThatItsTitleGaveIt)
{
    const wchar_t* message =
        L"The installation failed because the disk was full, and everything that it wrote was undone.";
    const wchar_t* longTitle =
        L"Odinstalowanie programu Menedżer Księgozbioru Łódzkiego Towarzystwa Miłośników Książki, "
        L"Prasy i Dawnych Druków oraz Rękopisów Staropolskich";
    int oneLine = MessageHeight(L"Done.", L"Short");
    ASSERT_GT(oneLine, 0);
    EXPECT_GT(MessageHeight(message, L"Short"), oneLine);
    EXPECT_EQ(oneLine, MessageHeight(message, longTitle));
}

// An owner that records the help requests passed on to it.
class HelpOwner : public Form {
public:
    HelpOwner() : Form(kFormDialog | kFormNoTooltip, L"Alert Owner", nullptr, 1) {}
    // Notes the request and still passes it on, so the form handles it as usual.
    void DefaultHandler(Message& m) override
    {
        if (m.message == WM_HELP) {
            // The structure belongs to the sender and is valid only while the message is handled,
            // so its values are copied out.
            const auto* help = reinterpret_cast<const HELPINFO*>(m.lParam);
            contextType = help->iContextType;
            controlId = help->iCtrlId;
        }
        Form::DefaultHandler(m);
    }
    int contextType = 0;
    int controlId = 0;
};

// The owner must see the alert's own form id as a menu item's help context, not the id of the
// focused button. Enter follows the help request only to end the alert.
TEST(AlertDialog, HelpGoesToTheOwnerAsTheAlertsOwnRequest)
{
    HelpOwner owner;
    AlertDriver driver({{Input::Help}, {Input::Enter}}, owner.Handle());
    owner.ShowAlert(L"Help?", L"Help", L"+OK", AlertIcon::None);
    EXPECT_EQ(HELPINFO_MENUITEM, owner.contextType);
    EXPECT_EQ(AlertDialog::kFormId, owner.controlId);
}

const wchar_t kSeparator[] = L"---------------------------";

// The clipboard is read while the alert is still open, after the copy and before Escape ends it.
// The copy holds title, message and labels between separator lines; the line feed in the message
// becomes CR LF, and three spaces part the labels.
TEST(AlertDialog, CtrlCCopiesTheWholeAlert)
{
    AlertDriver driver({{Input::CtrlC}, {Input::ReadClipboard}, {Input::Escape}});
    const int result = AlertDialog::Run(nullptr, L"Disk full.\nFree some space.", L"Copy Test",
                                        L"+Retry|-Cancel", AlertIcon::Error);
    ASSERT_FALSE(driver.timedOut);
    EXPECT_EQ(1, result);
    const std::wstring s = kSeparator;
    EXPECT_EQ(s + L"\r\nCopy Test\r\n" + s + L"\r\nDisk full.\r\nFree some space.\r\n" + s +
                  L"\r\nRetry   Cancel\r\n" + s + L"\r\n",
              driver.seen.clipboard);
}

// The copy shows the labels as the buttons do, without the marks of their keyboard letters.
TEST(AlertDialog, CopiedLabelsLeaveOutKeyboardMarks)
{
    AlertDriver driver({{Input::CtrlC}, {Input::ReadClipboard}, {Input::Escape}});
    // A single "&" disappears and "&&" becomes one: "+-&No && Back" is copied as "No & Back".
    // Escape returns 1, as this item is both default and way out.
    EXPECT_EQ(1, AlertDialog::Run(nullptr, L"M", L"T", L"&Yes|+-&No && Back", AlertIcon::None));
    const std::wstring s = kSeparator;
    EXPECT_EQ(s + L"\r\nT\r\n" + s + L"\r\nM\r\n" + s + L"\r\nYes   No & Back\r\n" + s + L"\r\n",
              driver.seen.clipboard);
}

TEST(AlertDialog, CopiedLabelsStopAtAnEmptyItem)
{
    // Copying walks a button list as far as it can; a built alert always has a clean one, so
    // the walk is seen through a button list with a trailing "|".
    AlertDriver driver({{Input::CtrlC}, {Input::ReadClipboard}, {Input::Click, 1}});
    // The empty item behind the last "|" adds neither a label nor spaces to the copy. No item is
    // marked "-", so a click on the second button ends the alert.
    EXPECT_EQ(1, AlertDialog::Run(nullptr, L"M", L"T", L"+Go|Stay|", AlertIcon::None));
    const std::wstring s = kSeparator;
    EXPECT_EQ(s + L"\r\nT\r\n" + s + L"\r\nM\r\n" + s + L"\r\nGo   Stay\r\n" + s + L"\r\n",
              driver.seen.clipboard);
}

// CR LF counts as one line end, but LF CR as two, so "\n\r" becomes two CR LF pairs. A null
// character inside the text is also turned into a line end.
TEST(ClipboardText, LineEndsBecomeCrLf)
{
    struct Case {
        std::wstring in;
        std::wstring out;
    };
    // The case with the null character gives its length of 3, because a string built from the
    // literal alone would stop after "a".
    const Case cases[] = {
        {L"a\r\nb", L"a\r\nb"},
        {L"a\nb\n", L"a\r\nb\r\n"},
        {L"a\rb", L"a\r\nb"},
        {L"\n\r", L"\r\n\r\n"},
        {std::wstring(L"a\0b", 3), L"a\r\nb"},
        {L"", L""},
    };
    Form form(kFormDialog | kFormNoTooltip, L"Clipboard Test", nullptr, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.in));
        // The length is passed along with the text, so a null character does not cut it short.
        ClipboardText(form.Handle(), c.in.data(), int32_t(c.in.size()));
        EXPECT_EQ(c.out, ReadClipboardText());
    }
}

}  // namespace
