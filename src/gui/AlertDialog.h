#pragma once
#include <stdint.h>
#include "core/Win32.h"
#include "core/AlertIcon.h"
#include "core/Str.h"
#include "gui/Button.h"
#include "gui/Dialog.h"
#include "gui/Form.h"
#include "gui/GdiObj.h"
#include "gui/StaticIcon.h"
#include "gui/StaticText.h"

// The toolkit's message box: an optional system icon, a message wrapped at 60 average characters
// on the window colour, and up to four buttons on a face-coloured band, described by a button
// list: items separated by "|", a leading "+" marks the default button (IDOK), a leading "-" the
// cancel button (IDCANCEL), others are plain (ids 50 + position); for example "+Retry|-Cancel".
// Ctrl+C copies the whole alert as text.
class AlertDialog : public Dialog {
public:
    static constexpr int32_t kFormId = 51;
    static constexpr int32_t kMaxButtons = 4;
    static constexpr int32_t kPlainButtonId = 50;

    // How a run ended.
    static constexpr int32_t kNoChoice = -1;
    static constexpr int32_t kChoseDefault = 1;  // IDOK
    static constexpr int32_t kChoseCancel = 2;   // IDCANCEL

    // The position (0 to 3) of the chosen button in the button list, or -1 when the alert ended
    // without a choice. InternalError for an empty button list, an empty item or a fifth item.
    static int Run(Form* owner, const wchar_t* message, const wchar_t* title, const wchar_t* buttonList,
                   AlertIcon icon);

    ~AlertDialog() override;

    void DefaultHandler(Message& m) override;
    void OnPaint(Message& m) override;
    void OnClose(Message& m) override;
    void OnCommand(Message& m) override;
    // Ctrl+C copies; otherwise accelerators and dialog keys.
    bool PreTranslate(MSG* msg) override;
    // At least as wide as its caption needs, within the work area: a long title would otherwise
    // run under the close box where the system does not shorten it. The message wraps at the
    // width that the alert then has.
    ::SizeLimits SizeLimits() override;

    // Title, message and button labels between separator lines, onto the clipboard.
    void CopyToClipboard();

    int32_t resultKind = kNoChoice;
    int32_t defaultIndex = -1;
    int32_t cancelIndex = -1;
    GdiObj backgroundBrush;
    Button* defaultButton = nullptr;
    Button* buttons[kMaxButtons] = {};
    int32_t iconResource = 0;
    StaticIcon* iconControl = nullptr;
    StaticText* messageText = nullptr;
    Str message;
    Str buttonList;

private:
    AlertDialog(Form* owner, const wchar_t* message, const wchar_t* buttonList, AlertIcon icon);

    void Build(const wchar_t* title);
    void AddButtons(ControlGroup* bar);
    void LoadIconForDpi(int32_t dpi);
    // The window width that shows the whole title beside the close box.
    int32_t CaptionWidth();
    int32_t Result() const;

    // The message wraps at 60 average characters unless the title makes the alert wider.
    static constexpr int32_t kWrapCharacters = -60;

    uint32_t sound = 0;         // MessageBeep type, 0 for none
    HICON ownedIcon = nullptr;  // the scaled icon on show; the plain system icons are shared
};

// The separator line of a copied alert: 27 hyphens.
extern const wchar_t kAlertSeparator[];

// Puts text on the clipboard as CF_UNICODETEXT, owned by window; CR LF stays, a lone CR, a lone LF
// and a NUL each become CR LF. WinError when the memory or the clipboard cannot be had.
void ClipboardText(HWND window, const wchar_t* text, int32_t length);
