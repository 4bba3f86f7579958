#include "windows/MainForm.h"
#include "core/Handles.h"
#include <commctrl.h>
#include <shlobj.h>
#include <shobjidl.h>
#include "core/AppContext.h"
#include "core/Error.h"
#include "core/Format.h"
#include "files/Path.h"
#include "gui/AlertDialog.h"
#include "gui/Button.h"
#include "gui/CheckMark.h"
#include "gui/EditLine.h"
#include "gui/ElasticGroup.h"
#include "gui/ErrorReport.h"
#include "gui/Label.h"
#include "gui/Space.h"
#include "install/InstallChecks.h"
#include "install/InstallLog.h"
#include "install/InstallSequence.h"
#include "payload/PayloadArchive.h"
#include "settings/InstallContext.h"
#include "settings/InstallScript.h"
#include "windows/Elevation.h"
#include "windows/LicenceDialog.h"
#include "windows/WindowTexts.h"

namespace {

constexpr int32_t kFormId = 104;
// The widest that a long title makes the window, in 96-dpi units: wider, the folder line and the
// buttons would stand lost in it.
constexpr int32_t kWidestWindow = 800;
// The folder dialog's result buffer, in characters.
constexpr int32_t kFolderBufferLength = 5260;

ElasticGroup* MakeGroup(bool horizontal, ControlGroup* parent, int32_t marginX, int32_t marginY,
                        int32_t spacing)
{
    ElasticGroup* group = Make<ElasticGroup>(horizontal, parent);
    group->marginX = marginX;
    group->marginY = marginY;
    group->spacing = spacing;
    return group;
}

const wchar_t* ErrorTitle()
{
    return kErrorTitle.Text();
}

// A system callback: nothing may be thrown through it.
int CALLBACK BrowseCallback(HWND window, UINT message, LPARAM, LPARAM startFolder) noexcept
{
    if (message == BFFM_INITIALIZED)
        SendMessageW(window, BFFM_SETSELECTIONW, TRUE, startFolder);
    return 0;
}

// The folder itself when it exists, else the nearest one above it that does; false when not even
// the drive does.
bool SetStartFolder(IFileDialog& dialog, Str folder)
{
    while (!folder.IsEmpty()) {
        ComPtr<IShellItem> item;
        if (SUCCEEDED(SHCreateItemFromParsingName(folder.Text(), nullptr, IID_IShellItem, item.Receive())))
            return SUCCEEDED(dialog.SetFolder(item.Get()));
        Str parent = ParentFolder(folder);
        if (parent.Length() >= folder.Length())
            return false;
        folder = parent;
    }
    return false;
}

enum class Picked { Folder, Nothing, NoDialog };

// The folder picker of the system's file dialog, with its New Folder button.
Picked PickFolder(HWND owner, const Str& start, Str& chosen)
{
    ComPtr<IFileOpenDialog> dialog;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                dialog.Receive())))
        return Picked::NoDialog;
    FILEOPENDIALOGOPTIONS options = 0;
    if (FAILED(dialog->GetOptions(&options)) ||
        FAILED(dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST)))
        return Picked::NoDialog;
    dialog->SetTitle(kFolderDialogPrompt.Text());
    SetStartFolder(*dialog.Get(), start);
    HRESULT shown = dialog->Show(owner);
    if (shown == HRESULT_FROM_WIN32(ERROR_CANCELLED))
        return Picked::Nothing;
    if (FAILED(shown))
        return Picked::NoDialog;
    ComPtr<IShellItem> item;
    ShellText path;
    if (FAILED(dialog->GetResult(reinterpret_cast<IShellItem**>(item.Receive()))) ||
        FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path.text)))
        return Picked::Nothing;
    chosen = Str::FromText(path.text);
    return Picked::Folder;
}

// The folder browser of older systems, kept for those whose file dialog cannot pick folders.
Picked BrowseForFolder(HWND owner, const Str& start, Str& chosen)
{
    wchar_t displayName[MAX_PATH];
    BROWSEINFOW info = {};
    info.hwndOwner = owner;
    info.pszDisplayName = displayName;
    info.lpszTitle = kFolderDialogPrompt.Text();
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    info.lpfn = BrowseCallback;
    info.lParam = reinterpret_cast<LPARAM>(start.Text());
    ItemList items{SHBrowseForFolderW(&info)};
    if (!items.items)
        return Picked::Nothing;
    wchar_t path[kFolderBufferLength] = {};
    if (!SHGetPathFromIDListW(items.items, path))
        return Picked::Nothing;
    chosen = Str::FromText(path);
    return Picked::Folder;
}

bool IsChecked(CheckMark* box)
{
    return box && box->SendMsg(BM_GETCHECK, 0, 0) == BST_CHECKED;
}

}  // namespace

void RunInstall(MainForm& form)
{
    RunInstall(static_cast<InstallProgress&>(form));
}

Str MainTitle()
{
    return InstallTitle();
}

Str BrowseStartFolder(const Str& folderText)
{
    Str folder = FolderOf(folderText);
    return folder.IsNull() ? Str::FromText(L"") : folder;
}

Str FolderWithProgram(const Str& chosen, const Str& programName)
{
    if (chosen.IsEmpty())
        return Str();
    bool hasSeparator = chosen.Text()[chosen.Length() - 1] == L'\\';
    int32_t length = chosen.Length() + (hasSeparator ? 0 : 1) + programName.Length();
    if (length >= kFolderBufferLength)
        throw IndexError();
    return Str::Concat(chosen.Text(), chosen.Length(), L"\\", hasSeparator ? 0 : 1, programName.Text(),
                       programName.Length());
}

MainForm::MainForm() : Form(kFormDialog | kFormMinimizeBox, L"Main Form", nullptr, kFormId) {}

MainForm::~MainForm()
{
    // The controls go before the fonts that some of them draw with.
    delete content;
    backgroundBrush.Release();
    statusDetail.Release();
    statusText.Release();
    logoBitmap.Release();
    subtitleFont.Release();
    titleFont.Release();
}

void MainForm::Build()
{
    backgroundBrush.Release();
    backgroundValid = false;
    // The engine checks the script again when it installs; a broken one is told before the window shows.
    CheckSettings(*this);
    SetTitle(MainTitle().Text());
    SetIcon(kIconInstaller);

    // Placed first on some monitor, so that the fonts are made for its DPI.
    SetBounds(Rect{60, 60, 610, 510});
    SetDpi(0);
    RebuildFonts(Dpi());
    MakeBoldFont(titleFont, L"Arial CE", MulDiv(24, Dpi(), 96));
    MakeBoldFont(subtitleFont, L"Arial CE", MulDiv(18, Dpi(), 96));
    LoadLogo();

    BuildLayout();
    SizeToContent();
    ShowFolderEnd();
    Show();
    installButton->SetFocus();
    EnableDialogKeys();
}

void MainForm::BuildLayout()
{
    mainGroup = MakeGroup(false, this, 12, 12, 12);
    Make<Space>(mainGroup, Space::kAny, 60);

    middleGroup = MakeGroup(false, mainGroup, 64, 0, 12);
    Make<Label>(middleGroup, kFolderLabel.Text());
    ElasticGroup* directoryRow = MakeGroup(true, middleGroup, 0, 0, 0);
    Make<Space>(directoryRow, 32, Space::kAny);
    directoryEdit = Make<EditLine>(directoryRow);
    directoryEdit->SetText(gInstall.installDir.Text());
    Make<Space>(directoryRow, 8, Space::kAny);
    Make<Button>(directoryRow, kBrowseButton.Text(), kIdBrowse, nullptr);
    bytesNeeded = BytesToInstall();
    spaceLine = Make<Label>(middleGroup, L"");
    UpdateSpaceLine();

    if (!gInstall.startMenuShortcut.IsEmpty() || !gInstall.desktopShortcut.IsEmpty() ||
        !gInstall.sendToShortcut.IsEmpty() || !gInstall.runAfterInstall.IsEmpty())
        BuildShortcutSection();

    Make<Space>(middleGroup, Space::kAny, 10);
    ElasticGroup* installRow = MakeGroup(true, middleGroup, 0, 12, 0);
    installRow->align = kAlignCenter;
    installButton = Make<Button>(installRow, kInstallButton.Text(), kIdInstall, nullptr);
    installButton->SendMsg(BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    installButton->SetFont(titleFont);

    if (gInstall.offerAllUsers) {
        ElasticGroup* allUsersRow = MakeGroup(true, middleGroup, 0, 12, 0);
        allUsersRow->align = kAlignCenter;
        Button* allUsers = Make<Button>(allUsersRow, kAllUsersButton.Text(), kIdAllUsers, nullptr);
        allUsers->padX = 24;
        allUsers->padY = 0;
        allUsers->SendMsg(BCM_SETSHIELD, 0, 1);
    } else {
        Make<Space>(middleGroup, 0, 50);
    }

    ElasticGroup* bottomRow = MakeGroup(true, mainGroup, 0, 0, 8);
    Make<Space>(bottomRow);
    if (!gInstall.licenceEntry.IsEmpty())
        licenceButton = Make<Button>(bottomRow, kLicenceButton.Text(), kIdLicence, nullptr);
    exitButton = Make<Button>(bottomRow, kExitButton.Text(), kIdExit, nullptr);
}

// The Send To setting only makes the section appear: there is no box for it.
void MainForm::BuildShortcutSection()
{
    Make<Label>(middleGroup, kShortcutsLabel.Text());
    ElasticGroup* row = MakeGroup(true, middleGroup, 0, 0, 0);
    Make<Space>(row, 32, Space::kAny);
    ElasticGroup* column = MakeGroup(false, row, 0, 0, 12);
    if (!gInstall.startMenuShortcut.IsEmpty()) {
        startMenuCheck = Make<CheckMark>(column, kStartMenuCheck.Text(), kIdStartMenuCheck,
                                         gInstall.wantStartMenuShortcut);
    }
    if (!gInstall.desktopShortcut.IsEmpty()) {
        desktopCheck =
            Make<CheckMark>(column, kDesktopCheck.Text(), kIdDesktopCheck, gInstall.wantDesktopShortcut);
    }
    if (!gInstall.runAfterInstall.IsEmpty()) {
        runAfterCheck =
            Make<CheckMark>(column, kRunAfterCheck.Text(), kIdRunAfterCheck, gInstall.wantRunAfterInstall);
    }
    Make<Space>(row);
}

// A title or copyright line too long for the usual width widens the window, up to kWidestWindow
// and as far as the work area allows; what still does not fit is shortened when it is painted.
void MainForm::SizeToContent()
{
    ::SizeLimits limits = SizeLimits();
    int32_t d = Dpi();
    Rect r;
    r.left = MulDiv(60, d, 96);
    r.top = MulDiv(60, d, 96);
    r.right = MulDiv(610, d, 96);
    r.bottom = r.top + limits.minHeight;
    const int32_t frame = WindowRect().Width() - ClientRect().Width();
    int32_t header = HeaderWidth() + frame;
    const int32_t workWidth = WorkAreaNear(WindowRect()).Width();
    if (header > MulDiv(kWidestWindow, d, 96))
        header = MulDiv(kWidestWindow, d, 96);
    if (header > workWidth)
        header = workWidth;
    if (r.Width() < header)
        r.right = r.left + header;
    if (r.right - r.left < limits.minWidth)
        r.right = r.left + limits.minWidth;
    CenterInWorkArea(r);
    SetBounds(r);
}

void MainForm::SetStatus(const wchar_t* text, const wchar_t* detail)
{
    statusText = Str::FromText(text);
    statusDetail = Str::FromText(detail);
    Invalidate();
    Update();
}

Choice MainForm::Ask(const wchar_t* message, const wchar_t* title, const ButtonList& buttonList,
                     AlertIcon icon)
{
    // The question is about the entry being copied: the detail line names it, not an earlier one.
    copyProgress.ShowEntry();
    return buttonList.ChoiceAt(ShowAlert(message, title, buttonList.texts.Text(), icon));
}

void MainForm::Tell(const wchar_t* message, const wchar_t* title, AlertIcon icon)
{
    ShowAlert(message, title, L"+OK", icon);
}

HWND MainForm::OwnerWindow()
{
    return hwnd;
}

bool MainForm::Copying(const wchar_t* entryName, uint64_t done, uint64_t total)
{
    return copyProgress.Report(entryName, done, total);
}

void MainForm::CopyEnded() noexcept
{
    copyProgress.End();
    // Nothing is left to cancel: the run finishes or rolls back by itself in a moment.
    if (exitButton && exitButton->Handle())
        EnableWindow(exitButton->Handle(), FALSE);
}

// Cancel stands where Exit was.
void MainForm::BeginInstalling()
{
    installing = true;
    middleGroup->Hide();
    if (licenceButton)
        licenceButton->Hide();
    exitButton->SetText(kCancelButton.Text());
    // The focus leaves the hidden controls, and Enter presses nothing.
    ::SetFocus(hwnd);
}

void MainForm::SetDetail(const wchar_t* detail)
{
    // Comparing first is cheaper than a repaint of the same name.
    if (statusDetail.Equals(detail))
        return;
    statusDetail = Str::FromText(detail);
    RECT band = DetailLineBounds().ToRECT();
    InvalidateRect(&band);
}

void MainForm::RunInstallation()
{
    try {
        RunInstall(*this);
    } catch (const Abort&) {
    } catch (const Error& error) {
        const wchar_t* failed = kInstallFailed.Text();
        InstallLog::WriteError(error);
        SetStatus(failed, L"");
        ShowError(failed, this, error);
    }
}

void MainForm::Install()
{
    gInstall.installDir = directoryEdit->GetText();
    // A refused folder is told while the window can still take another one.
    CheckDestination(*this);
    try {
        gInstall.wantStartMenuShortcut = IsChecked(startMenuCheck);
        gInstall.wantDesktopShortcut = IsChecked(desktopCheck);
        gInstall.wantRunAfterInstall = IsChecked(runAfterCheck);
        BeginInstalling();
        RunInstallation();
    } catch (...) {
        EndLoop();
        throw;
    }
    EndLoop();
}

// Once the copy is over, the installation finishes or rolls back by itself in a moment: there is
// nothing left to cancel.
void MainForm::ConfirmCancel()
{
    if (installing && !copyProgress.IsRunning())
        return;
    int answer =
        ShowAlert(kConfirmCancel.Text(), L"Tarnwell", kYesNoButtons.texts.Text(), AlertIcon::Warning);
    if (kYesNoButtons.ChoiceAt(answer) != Choice::Yes)
        return;
    if (copyProgress.IsRunning())
        copyProgress.RequestStop();
    else
        EndLoop();
}

void MainForm::Browse()
{
    Str start = BrowseStartFolder(directoryEdit->GetText());
    Str chosen;
    Picked picked = PickFolder(hwnd, start, chosen);
    if (picked == Picked::NoDialog)
        picked = BrowseForFolder(hwnd, start, chosen);
    if (picked != Picked::Folder)
        return;
    Str folder = FolderWithProgram(chosen, gInstall.programName);
    if (!folder.IsEmpty()) {
        directoryEdit->SetText(folder.Text());
        ShowFolderEnd();
    }
}

void MainForm::ShowLicence()
{
    // Without a licence there is no button; an Alt+L or a posted command finds nothing to show.
    if (gInstall.licenceEntry.IsEmpty())
        return;
    Str text = PayloadArchive::ReadText(gInstall.licenceEntry.Text());
    Str title = StrFormat(kLicenceTitle.Text(), FormatArg::Text(gInstall.programName));
    LicenceDialog::Run(this, title.Text(), text.Text());
}

void MainForm::RelaunchForAllUsers()
{
    // The copy asks again in its own window; this run installs nothing and starts nothing itself.
    gInstall.wantRunAfterInstall = false;
    try {
        RelaunchElevated(nullptr, this);
    } catch (...) {
        EndLoop();
        throw;
    }
    EndLoop();
}

// During the installation the window's messages are handled inside the copy: only the cancel
// question may run there, never a second installation, the folder dialog or the licence.
void MainForm::RunCommand(int32_t id)
{
    if (installing && id != kIdExit)
        return;
    switch (id) {
        case kIdBrowse:
            Browse();
            break;
        case kIdInstall:
            Install();
            break;
        case kIdExit:
            ConfirmCancel();
            break;
        case kIdLicence:
            ShowLicence();
            break;
        case kIdAllUsers:
            RelaunchForAllUsers();
            break;
    }
}

// A folder longer than its field shows its end, where the program's own folder is named.
void MainForm::ShowFolderEnd()
{
    LRESULT length = directoryEdit->SendMsg(WM_GETTEXTLENGTH, 0, 0);
    directoryEdit->SendMsg(EM_SETSEL, WPARAM(length), LPARAM(length));
    directoryEdit->SendMsg(EM_SCROLLCARET, 0, 0);
}

void MainForm::UpdateSpaceLine()
{
    uint64_t free = 0;
    Str needed = ByteCountText(bytesNeeded);
    Str line =
        FreeBytesFor(directoryEdit->GetText(), free)
            ? StrFormat(kSpaceLine.Text(), FormatArg::Text(needed), FormatArg::Text(ByteCountText(free)))
            : StrFormat(kSpaceRequired.Text(), FormatArg::Text(needed));
    spaceLine->SetText(line.Text());
    // The line is as wide as its text.
    if (content)
        content->SetBounds(ClientRect());
}

void MainForm::OnCommand(Message& m)
{
    try {
        if (LOWORD(m.wParam) == kIdDirectoryEdit && HIWORD(m.wParam) == EN_CHANGE) {
            if (spaceLine)
                UpdateSpaceLine();
            return;
        }
        RunCommand(LOWORD(m.wParam));
    } catch (const Abort&) {
    } catch (const Error& error) {
        ShowError(ErrorTitle(), this, error);
    }
}

void MainForm::OnClose(Message&)
{
    try {
        ConfirmCancel();
    } catch (const Abort&) {
    } catch (const Error& error) {
        ShowError(ErrorTitle(), this, error);
    }
}
