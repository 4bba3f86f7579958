// Shows the installer's main window (and on request its licence window, a copy that stands
// half-way, or the end of an installation: its status lines and closing message) for a made-up
// program, so that the screenshots can show every variant:
// WindowGallery pl|en admin|user main|licence|copying|done FILE [long].
// "long" gives the program a name and a copyright line longer than the window.
// FILE receives the main window's client area in screen pixels, "left top width height", once the
// windows asked for are shown and painted: the pictures are taken when it appears.
#include "core/Win32.h"
#include <objbase.h>
#include <shellapi.h>
#include <string.h>
#include <wchar.h>
#include <string>
#include "core/AppContext.h"
#include "core/Handles.h"
#include "core/Language.h"
#include "files/Path.h"
#include "gui/ElasticGroup.h"
#include "install/InstallTexts.h"
#include "payload/ArchiveBuilder.h"
#include "payload/PayloadArchive.h"
#include "settings/InstallContext.h"
#include "gui/ElasticGroup.h"
#include "install/InstallTexts.h"
#include "windows/MainForm.h"

namespace {

const char kLicence[] =
    "\xEF\xBB\xBF"
    "NOTATNIK PLUS \xE2\x80\x93 LICENCE\r\n\r\n"
    "1. You may install and use this program on any number of computers.\r\n"
    "2. You may copy it for friends, as long as this text goes with it.\r\n"
    "3. The program comes as it is: whatever it does, it does at your own risk.\r\n"
    "4. Nothing here takes away the rights that the law gives you.\r\n\r\n"
    "Zasady po polsku: wolno instalowa\xC4\x87, kopiowa\xC4\x87 i u\xC5\xBCywa\xC4\x87 bez op\xC5\x82"
    "at.\r\n";

struct Showing {
    MainForm* form = nullptr;
    bool licence = false;
    const wchar_t* areaPath = nullptr;
    UINT_PTR timer = 0;
};

Showing gShowing;

// Written under another name and moved into place, so that the file never shows a part of its line.
void WriteClientArea(MainForm& form, const wchar_t* path)
{
    POINT origin = {0, 0};
    ClientToScreen(form.Handle(), &origin);
    Rect client = form.ClientRect();
    char line[64];
    int length = wsprintfA(line, "%d %d %d %d\n", int(origin.x), int(origin.y), int(client.Width()),
                           int(client.Height()));
    const std::wstring part = std::wstring(path) + L".part";
    {
        HandleOwner file(CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        DWORD written = 0;
        if (!file.IsValid() || !WriteFile(file.Get(), line, DWORD(length), &written, nullptr))
            return;
    }
    MoveFileExW(part.c_str(), path, MOVEFILE_REPLACE_EXISTING);
}

BOOL CALLBACK FindLicence(HWND window, LPARAM found) noexcept
{
    wchar_t name[64];
    if (GetClassNameW(window, name, 64) && lstrcmpW(name, L"Tarnwell Dialog") == 0 &&
        IsWindowVisible(window)) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

// Writes the file once the windows asked for are shown and painted. It runs from a thread timer, so
// inside whichever loop is running, the main window's or the licence window's; a timer message
// comes only when no window of the thread waits for its paint.
void AnnounceWhenPainted()
{
    HWND main = gShowing.form->Handle();
    HWND licence = nullptr;
    if (gShowing.licence)
        EnumThreadWindows(GetCurrentThreadId(), FindLicence, reinterpret_cast<LPARAM>(&licence));
    if (!IsWindowVisible(main) || (gShowing.licence && !licence))
        return;
    for (HWND window : {main, licence})
        if (window)
            RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    // Wine sends painted pixels to the X server when the thread waits for messages: a wait of no
    // time sends them before the file tells that they are there.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT);
    KillTimer(nullptr, gShowing.timer);
    gShowing.timer = 0;
    WriteClientArea(*gShowing.form, gShowing.areaPath);
}

// The closing message of an installation, from inside the main window's loop.
void CALLBACK OnDoneTimer(HWND, UINT, UINT_PTR timer, DWORD) noexcept
{
    KillTimer(nullptr, timer);
    try {
        gShowing.form->Tell(kInstalled.Text(), MainTitle().Text(), AlertIcon::Information);
    } catch (...) {
    }
}

void CALLBACK OnShowingTimer(HWND, UINT, UINT_PTR, DWORD) noexcept
{
    try {
        AnnounceWhenPainted();
    } catch (...) {
        // No file then: the script waits for it in vain and reports that.
    }
}

bool Is(const wchar_t* argument, const wchar_t* value)
{
    return argument && wcscmp(argument, value) == 0;
}

void Fill(bool polish, bool admin, bool longName)
{
    gUiLanguage = polish ? kPolish : kEnglish;
    gInstall.isAdmin = admin;
    gInstall.perUser = gInstall.offerAllUsers = !admin;
    gInstall.programName = Str::FromText(L"Notatnik Plus");
    gInstall.exeFile = Str::FromText(L"notatnik.exe");
    gInstall.copyright =
        Str::FromText(polish ? L"Copyright \u00a9 2024 Pracownia \u017b\u00f3\u0142tego Notesu"
                             : L"Copyright \u00a9 2024 Yellow Notebook Works");
    if (longName) {
        // clang-format off
        gInstall.programName = Str::FromText(
            L"Mened\u017cer Ksi\u0119gozbioru \u0141\u00f3dzkiego Towarzystwa Mi\u0142o\u015bnik\u00f3w Ksi\u0105\u017cki, Prasy i Dawnych Druk\u00f3w");
        gInstall.copyright = Str::FromText(
            L"Copyright \u00a9 2024 \u0141\u00f3dzkie Towarzystwo Mi\u0142o\u015bnik\u00f3w Ksi\u0105\u017cki i Us\u0142ug Informatycznych, Oddzia\u0142 Zamiejscowy w Zgierzu");
        // clang-format on
    }
    gInstall.licenceEntry = Str::FromText(L"licence.txt");
    gInstall.startMenuShortcut = Str::FromText(L"tak");
    gInstall.wantStartMenuShortcut = true;
    gInstall.desktopShortcut = Str::FromText(L"nie");
    gInstall.wantDesktopShortcut = false;
    gInstall.runAfterInstall = Str::FromText(L"tak");
    gInstall.wantRunAfterInstall = true;
    Str base = admin ? Str::FromText(L"C:\\Program Files\\") : LocalAppDataFolder();
    gInstall.installDir = Str::Concat(base, gInstall.programName);
}

// The window as it shows a copy at 45 %, until the cancel question is answered Yes.
void ShowCopying(MainForm& form)
{
    form.BeginInstalling();
    form.SetStatus(kCopying.text.Text(), kCopying.detail.Text());
    const wchar_t* file = UsesPolish() ? L"dane\\s\u0142ownik.dat" : L"data\\dictionary.dat";
    while (!form.Copying(file, 45, 100))
        Sleep(20);
    form.CopyEnded();
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int)
{
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (count != 5 && count != 6)
        return 2;
    static const test::Bytes archive = test::ArchiveBuilder().Raw(L"licence.txt", kLicence).End().bytes;
    PayloadArchive::OpenBlock(archive.data(), uint32_t(archive.size()), L"gallery");

    AppContext context = {};
    AppContext::Build(context, instance);
    CoInitialize(nullptr);
    Fill(Is(arguments[1], L"pl"), Is(arguments[2], L"admin"), count == 6 && Is(arguments[5], L"long"));
    int result = 0;
    try {
        MainForm form;
        form.Build();
        const bool done = Is(arguments[3], L"done");
        // The closing message is a dialog of the toolkit too: the pictures wait for it likewise.
        gShowing = {&form, Is(arguments[3], L"licence") || done, arguments[4], 0};
        gShowing.timer = SetTimer(nullptr, 0, 50, OnShowingTimer);
        if (done) {
            form.content->Hide();
            form.SetStatus(kDone.text.Text(), kDone.detail.Text());
            SetTimer(nullptr, 0, 10, OnDoneTimer);
        } else if (gShowing.licence) {
            PostMessageW(form.Handle(), WM_COMMAND, kIdLicence, 0);
        }
        if (Is(arguments[3], L"copying"))
            ShowCopying(form);
        else
            form.RunLoop();
    } catch (...) {
        result = 3;
    }
    if (gShowing.timer)
        KillTimer(nullptr, gShowing.timer);
    gShowing = {};
    CoUninitialize();
    AppContext::Teardown(context);
    LocalFree(arguments);
    return result;
}
