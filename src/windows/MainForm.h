#pragma once
#include "core/Win32.h"
#include "core/Str.h"
#include "gui/Form.h"
#include "gui/GdiObj.h"
#include "gui/GuiBase.h"
#include "install/InstallProgress.h"
#include "windows/CopyProgress.h"

class Button;
class CheckMark;
class EditLine;
class Label;
class ElasticGroup;

// Command ids of the main window.
constexpr int32_t kIdInstall = 1;
constexpr int32_t kIdExit = 2;
constexpr int32_t kIdDirectoryEdit = 40004;
constexpr int32_t kIdBrowse = 40005;
constexpr int32_t kIdLicence = 40006;
constexpr int32_t kIdAllUsers = 40007;
constexpr int32_t kIdStartMenuCheck = 40008;
constexpr int32_t kIdDesktopCheck = 40009;
constexpr int32_t kIdRunAfterCheck = 40010;

constexpr int32_t kIconInstaller = 101;

// The installer's only top-level window: destination folder, shortcut choices, Install, the
// all-users restart, Licence and Exit over a painted background with two status lines. It is the
// installation's view of the user: its status lines and its alerts. An update runs without it.
class MainForm : public Form, public InstallProgress {
public:
    MainForm();
    ~MainForm() override;

    // Raises Abort after its own message when the script names no program or no program file.
    void Build();
    // Stores both lines and repaints at once: the install sequence runs inside a command, where
    // the message loop does not.
    void SetStatus(const wchar_t* text, const wchar_t* detail) override;
    Choice Ask(const wchar_t* message, const wchar_t* title, const ButtonList& buttonList,
               AlertIcon icon) override;
    void Tell(const wchar_t* message, const wchar_t* title, AlertIcon icon) override;
    HWND OwnerWindow() override;
    // The bar and the file name under the status lines; the window handles its messages here.
    bool Copying(const wchar_t* entryName, uint64_t done, uint64_t total) override;
    void CopyEnded() noexcept override;

    // Replaces the detail line alone; it is painted with the window's next messages.
    void SetDetail(const wchar_t* detail);
    // The detail line's band, from its indent to the right edge, in client pixels.
    Rect DetailLineBounds();

    void DefaultHandler(Message& m) override;
    void OnPaint(Message& m) override;
    void OnClose(Message& m) override;
    void OnCommand(Message& m) override;
    // Below the status lines while they show, so that a question or the closing message covers
    // neither of them.
    void PlaceDialog(Rect& r) override;

    // The client width that shows the title and the copyright line whole.
    int32_t HeaderWidth();
    // The window as Install leaves it: the folder and the choices go, Cancel stays in sight, and
    // from here on the window's commands wait for the installation.
    void BeginInstalling();
    // The two status lines as they are painted.
    const Str& StatusText() const { return statusText; }
    const Str& StatusDetail() const { return statusDetail; }
    // Client y below the painted status lines; 0 while there are none.
    int32_t StatusBottom() const { return statusBottom; }
    // Between the copy's first report and its end.
    bool IsCopyRunning() const { return copyProgress.IsRunning(); }

private:
    GdiObj titleFont;
    GdiObj subtitleFont;
    GdiObj logoBitmap;
    int32_t logoWidth = 0;  // pixels of the picture in logoBitmap
    int32_t logoHeight = 0;
    ElasticGroup* mainGroup = nullptr;
    EditLine* directoryEdit = nullptr;
    Str statusText;
    Str statusDetail;
    CheckMark* startMenuCheck = nullptr;
    CheckMark* desktopCheck = nullptr;
    CheckMark* runAfterCheck = nullptr;
    GdiObj backgroundBrush;
    bool backgroundValid = false;
    int32_t statusBottom = 0;

    // The folder and shortcut part.
    ElasticGroup* middleGroup = nullptr;
    Button* installButton = nullptr;
    // From Install on: the window's commands wait for the installation, and the copy alone can be
    // stopped.
    bool installing = false;
    CopyProgress copyProgress{*this};
    // Licence goes and Exit becomes Cancel while the installation runs.
    Button* licenceButton = nullptr;
    Button* exitButton = nullptr;
    // The space the installation needs and the space free where the folder field points.
    Label* spaceLine = nullptr;
    uint64_t bytesNeeded = 0;

    // The whole background picture: header, gradient, bottom band, credit, status, logo.
    void PaintBackground(const DCRef& dc);
    // Turns the picture at the current client size into backgroundBrush; never throws.
    void RebuildBackground() noexcept;
    // The picture drawn for the size nearest above the logo's size at the window's dpi.
    void LoadLogo();
    void PaintStatus(const DCRef& dc);
    // Where the credit line of lineHeight begins, in client coordinates.
    int32_t CreditTop(int32_t lineHeight);
    void BuildLayout();
    void UpdateSpaceLine();
    void ShowFolderEnd();
    void BuildShortcutSection();
    void SizeToContent();
    void RunInstallation();
    void Install();
    void ConfirmCancel();
    void Browse();
    void ShowLicence();
    void RelaunchForAllUsers();
    void RunCommand(int32_t id);
    void AnswerControlColour(Message& m);
};

// A status line as the window shows it in two columns: the step, and after the first tab or run of
// two or more blanks the word that tells how it went (empty when there is none).
void SplitStatusLine(const Str& line, Str& step, Str& word);
// RunInstall with the window as the installation's view of the user.
void RunInstall(MainForm& form);
// The window title: the script's title, else the program name in the interface language.
Str MainTitle();
// Where the folder dialog starts: the text up to and including its last "\", "/" or ":".
Str BrowseStartFolder(const Str& folderText);
// The folder chosen in the dialog with the program name: empty for an empty choice; IndexError
// when the result would not fit the dialog's buffer.
Str FolderWithProgram(const Str& chosen, const Str& programName);
