/*
 * Lets tests work the installer's real windows with nobody at the keyboard. RunWith sets up an
 * Autopilot, whose thread timer calls the steps from inside the form's own message loop, and then
 * checks how the run ended. The steps find dialogs, read their texts and press keys through the
 * free functions here. MainWindowTest fills the global install settings and the payload before a
 * test and empties them after it.
 */
#include "windows/WindowsTesting.h"
#include <gtest/gtest.h>
#include "core/AppContext.h"
#include "core/Language.h"
#include "settings/InstallContext.h"

namespace test {

namespace {

constexpr DWORD kPatienceMs = 15000;

// The windows need the module instance for their classes, icon and logo.
class ContextEnvironment : public testing::Environment {
public:
    void SetUp() override { AppContext::Build(context, GetModuleHandleW(nullptr)); }
    void TearDown() override { AppContext::Teardown(context); }

    AppContext context = {};
};

// Runs during static initialisation, so the environment is registered before the tests start.
// Googletest owns the object and deletes it.
testing::Environment* const gContextEnvironment = testing::AddGlobalTestEnvironment(new ContextEnvironment);

BOOL CALLBACK CloseDialog(HWND window, LPARAM) noexcept
{
    wchar_t name[64];
    if (GetClassNameW(window, name, 64) && lstrcmpW(name, L"Tarnwell Dialog") == 0 && IsWindowVisible(window))
        PostMessageW(window, WM_CLOSE, 0, 0);
    return TRUE;
}

}  // namespace

Autopilot* Autopilot::current = nullptr;

Autopilot::Autopilot(std::vector<Step> steps, std::function<void()> giveUp)
    : steps(std::move(steps)), giveUp(std::move(giveUp)), started(GetTickCount())
{
    current = this;
    // Without a window the id passed in is ignored, and KillTimer needs the one returned. Tick is
    // given no object, hence the static pointer, which allows one pilot at a time.
    timer = SetTimer(nullptr, 0, 30, Tick);
}

Autopilot::~Autopilot()
{
    KillTimer(nullptr, timer);
    current = nullptr;
}

void CALLBACK Autopilot::Tick(HWND, UINT, UINT_PTR, DWORD) noexcept
{
    if (current)
        current->Advance();
}

void Autopilot::Advance()
{
    if (Finished())
        return;
    // Unsigned subtraction stays right when the tick count wraps: started at 0xFFFFFF00 and read
    // at 0x100, it gives 0x200, which is 512 ms.
    if (GetTickCount() - started > kPatienceMs) {
        timedOut = true;
        // Makes Finished() true, so later ticks do nothing; RunWith therefore has to ask
        // TimedOut() as well.
        next = steps.size();
        // A modal dialog's loop runs inside the form's loop, which cannot return before it, so
        // ending the form's loop alone would not be enough.
        EnumThreadWindows(GetCurrentThreadId(), CloseDialog, 0);
        giveUp();
        return;
    }
    if (steps[next]())
        next++;
}

namespace {

struct DialogSearch {
    const wchar_t* title;
    HWND found;
};

BOOL CALLBACK MatchDialog(HWND window, LPARAM parameter) noexcept
{
    auto* search = reinterpret_cast<DialogSearch*>(parameter);
    wchar_t name[64];
    wchar_t title[256];
    if (!GetClassNameW(window, name, 64) || lstrcmpW(name, L"Tarnwell Dialog") != 0 ||
        !IsWindowVisible(window))
        return TRUE;
    // A null title accepts the first dialog found. A dialog with an empty title matches no given
    // title, because its text length is 0.
    if (search->title && (!GetWindowTextW(window, title, 256) || lstrcmpW(title, search->title) != 0))
        return TRUE;
    search->found = window;
    return FALSE;
}

}  // namespace

// Only this thread's dialogs: other test programs show theirs on the same desktop at the same time.
HWND FindDialog(const wchar_t* title)
{
    DialogSearch search = {title, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), MatchDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::wstring ChildTexts(HWND window)
{
    std::wstring texts;
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        texts += WindowText(child) + L"\n";
    return texts;
}

HWND ChildOfClass(HWND parent, const wchar_t* className)
{
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[64];
        if (GetClassNameW(child, name, 64) && lstrcmpiW(name, className) == 0)
            return child;
    }
    return nullptr;
}

void PostKey(HWND window, UINT key)
{
    // Posted, not sent, so that the keys pass through the running message loop as typed ones do.
    PostMessageW(window, WM_KEYDOWN, key, 1);
    PostMessageW(window, WM_KEYUP, key, 0xC0000001);
}

std::wstring LicenceLine(int i)
{
    return L"Licence line " + std::to_wstring(i) +
           L": za\u017c\u00f3\u0142\u0107 g\u0119\u015bl\u0105 ja\u017a\u0144";
}

Bytes WindowsTestArchive()
{
    std::string licence = "\xEF\xBB\xBF";
    for (int i = 1; i <= 30; i++)
        licence += Utf8Of(LicenceLine(i)) + "\r\n";
    return ArchiveBuilder().Raw(L"licence.txt", licence).End().bytes;
}

void MainWindowTest::SetUp()
{
    payload = std::make_unique<UseArchive>(archive);
    gUiLanguage = kEnglish;
    gInstall.isAdmin = true;
    gInstall.programName = Str::FromText(L"P");
    gInstall.exeFile = Str::FromText(L"p.exe");
    gInstall.installDir = Str::FromText(L"C:\\Program Files\\P");
    gInstall.copyright = Str::FromText(L"(c) Somebody");
    gInstall.licenceEntry = Str::FromText(L"licence.txt");
    gInstall.startMenuShortcut = Str::FromText(L"yes");
    gInstall.wantStartMenuShortcut = true;
    gInstall.desktopShortcut = Str::FromText(L"yes");
    gInstall.wantDesktopShortcut = true;
    gInstall.perUser = false;
    gInstall.offerAllUsers = false;
}

void MainWindowTest::TearDown()
{
    // The settings are global and would leak into the next test. The flags are not texts, so they
    // are cleared one by one.
    gInstall.ReleaseTexts();
    gInstall.wantStartMenuShortcut = gInstall.wantDesktopShortcut = gInstall.wantSendToShortcut = false;
    gInstall.offerAllUsers = gInstall.perUser = gInstall.isAdmin = false;
    gUiLanguage = kPolish;
    payload.reset();
}

std::unique_ptr<MainForm> MainWindowTest::BuildForm()
{
    auto form = std::make_unique<MainForm>();
    form->Build();
    return form;
}

void MainWindowTest::RunWith(MainForm& form, std::vector<Autopilot::Step> steps)
{
    // The timer must exist before the loop starts. The steps themselves have to bring the loop to
    // its end: once the last one has answered true, the pilot neither ends it nor watches the
    // time.
    Autopilot pilot(std::move(steps), [&form] { form.EndLoop(); });
    form.RunLoop();
    EXPECT_FALSE(pilot.TimedOut()) << "the windows did not do what the steps waited for";
    EXPECT_TRUE(pilot.Finished()) << "the loop ended before the last step";
}

}  // namespace test
