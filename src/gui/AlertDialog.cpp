/*
 * Shows a modal alert with a message, an optional icon and up to kMaxButtons buttons, and returns
 * the index of the chosen one. Run constructs the dialog, Build makes the controls, and AddButtons
 * reads the button list and records which index is the default and which the way out. OnCommand
 * and OnClose store what was chosen and end the loop; Result turns that back into an index. The
 * rest fits the icon, the colours and the width to the display, and Ctrl+C copies the whole alert
 * as text through ClipboardText.
 */
#include "gui/AlertDialog.h"

#include <stdint.h>
#include <memory>
#include <new>
#include "core/Error.h"
#include "core/Str.h"
#include "gui/ButtonsBar.h"
#include "gui/Control.h"
#include "gui/ElasticGroup.h"
#include "gui/StaticText.h"

const wchar_t kAlertSeparator[] = L"---------------------------";

namespace {

const wchar_t kCrLf[] = L"\r\n";

struct IconKind {
    int32_t resource;  // system icon id, 0 for none
    uint32_t sound;    // MessageBeep type, 0 for none
};

// Indexed by the low three bits of the icon argument.
const IconKind kIconKinds[8] = {
    {0, 0},
    {32515, MB_ICONEXCLAMATION},  // IDI_EXCLAMATION
    {32513, MB_ICONHAND},         // IDI_HAND
    {32514, MB_ICONQUESTION},     // IDI_QUESTION
    {32516, MB_ICONASTERISK},     // IDI_ASTERISK
    {0, 0},
    {0, 0},
    {0, 0},
};

struct ButtonItem {
    const wchar_t* text;
    int32_t length;
};

enum class ItemStep { End, Empty, Item };

// One step through a button list: an item runs to the next "|" or the end, and one "|"
// is skipped after it.
ItemStep NextButtonItem(const wchar_t*& p, ButtonItem& item)
{
    if (*p == 0)
        return ItemStep::End;
    // p does not move here, so a caller has to stop at Empty or it would get the same answer
    // forever.
    if (*p == L'|')
        return ItemStep::Empty;
    item.text = p;
    while (*p != 0 && *p != L'|')
        p++;
    item.length = int32_t(p - item.text);
    // Skipping the bar means that "A|" is one item, while "A||B" gives an Empty after the first.
    if (*p == L'|')
        p++;
    return ItemStep::Item;
}

bool IsMark(wchar_t c)
{
    return c == L'+' || c == L'-';
}

// How many characters of the item's start are marks: "+", "-", or "+-".
int32_t MarksOf(const ButtonItem& item)
{
    if (item.length == 0 || !IsMark(item.text[0]))
        return 0;
    // Only this order makes two marks; in "-+" the plus already belongs to the label.
    return item.length > 1 && item.text[0] == L'+' && item.text[1] == L'-' ? 2 : 1;
}

// Opaque fills are text output without text.
void FillSolid(HDC dc, const RECT& r, COLORREF colour)
{
    SetBkColor(dc, colour);
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}

// Global memory for the clipboard: freed unless the clipboard took it.
class ClipboardMemory {
public:
    // The clipboard takes only movable memory, which has to be locked to get an address for
    // writing.
    explicit ClipboardMemory(SIZE_T bytes) : memory(GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, bytes))
    {
        if (!memory)
            ThrowLastError();
    }
    ClipboardMemory(const ClipboardMemory&) = delete;
    ClipboardMemory& operator=(const ClipboardMemory&) = delete;
    ~ClipboardMemory()
    {
        // Unlocked first, for the case that an error came between Lock and Unlock.
        Unlock();
        if (memory)
            GlobalFree(memory);
    }

    wchar_t* Lock()
    {
        void* p = GlobalLock(memory);
        if (!p)
            ThrowLastError();
        locked = true;
        return static_cast<wchar_t*>(p);
    }
    void Unlock() noexcept
    {
        if (locked) {
            GlobalUnlock(memory);
            locked = false;
        }
    }
    bool IsLocked() const noexcept { return locked; }
    HGLOBAL Handle() const noexcept { return memory; }
    // After a successful SetClipboardData the memory is the clipboard's.
    void HandOver() noexcept { memory = nullptr; }

private:
    HGLOBAL memory;
    bool locked = false;
};

class OpenClipboardScope {
public:
    explicit OpenClipboardScope(HWND window)
    {
        // When opening fails the constructor throws and the destructor does not run, so
        // CloseClipboard is called only for a clipboard that was opened here.
        if (!OpenClipboard(window))
            ThrowLastError();
    }
    OpenClipboardScope(const OpenClipboardScope&) = delete;
    OpenClipboardScope& operator=(const OpenClipboardScope&) = delete;
    ~OpenClipboardScope() { CloseClipboard(); }

    void Empty()
    {
        if (!EmptyClipboard())
            ThrowLastError();
    }
    void PutText(ClipboardMemory& memory)
    {
        // Memory has to be unlocked before the clipboard gets it, and a block already handed over
        // cannot be given twice.
        if (memory.IsLocked() || !memory.Handle())
            throw InternalError();
        if (!SetClipboardData(CF_UNICODETEXT, memory.Handle()))
            ThrowLastError();
        memory.HandOver();
    }
};

}  // namespace

void ClipboardText(HWND window, const wchar_t* text, int32_t length)
{
    // Counts the units that line breaks will add. CR LF already has both; a lone CR, a lone LF or
    // a null grows by one. This must agree with the copying loop below, or that would write past
    // the block: "a", LF, "b" needs 3 + 1 units and the final null.
    int32_t extra = 0;
    for (int32_t i = 0; i < length; i++) {
        if (text[i] == L'\r')
            if (i + 1 < length && text[i + 1] == L'\n')
                i++;
            else
                extra++;
        else if (text[i] == L'\n' || text[i] == 0)
            extra++;
    }

    ClipboardMemory memory((SIZE_T(length) + extra) * sizeof(wchar_t) + sizeof(wchar_t));
    wchar_t* out = memory.Lock();
    for (int32_t i = 0; i < length; i++) {
        const wchar_t c = text[i];
        // A null inside the text becomes a line break as well, because readers of the clipboard
        // would take it for the end.
        if (c == L'\r' || c == L'\n' || c == 0) {
            *out++ = L'\r';
            *out++ = L'\n';
            if (c == L'\r' && i + 1 < length && text[i + 1] == L'\n')
                i++;
        } else {
            *out++ = c;
        }
    }
    *out = 0;
    memory.Unlock();

    // The text is complete before the clipboard is opened, so an allocation error leaves the old
    // contents alone. Being declared after memory, this closes the clipboard before memory is
    // freed.
    OpenClipboardScope clipboard(window);
    clipboard.Empty();
    clipboard.PutText(memory);
}

AlertDialog::AlertDialog(Form* owner, const wchar_t* messageText, const wchar_t* buttonListText,
                         AlertIcon icon)
    : Dialog(owner, kFormId, kFormDialog)
{
    message = Str::FromText(messageText);
    buttonList = Str::FromText(buttonListText);
    // The mask keeps any icon value inside the eight entries; the last three show no icon and make
    // no sound.
    const IconKind& kind = kIconKinds[static_cast<int>(icon) & 7];
    iconResource = kind.resource;
    sound = kind.sound;
}

AlertDialog::~AlertDialog()
{
    if (ownedIcon) {
        // The control lets go of the icon before it is destroyed, so it is not left with a dead
        // handle.
        if (iconControl)
            iconControl->SendMsg(STM_SETICON, 0, 0);
        DestroyIcon(ownedIcon);
    }
}

int AlertDialog::Run(Form* owner, const wchar_t* message, const wchar_t* title, const wchar_t* buttonList,
                     AlertIcon icon)
{
    std::unique_ptr<AlertDialog> alert(new (std::nothrow) AlertDialog(owner, message, buttonList, icon));
    if (!alert)
        throw MemoryError();
    alert->Build(title);
    // The focus starts on the button that AddButtons chose, so Build has to run first.
    alert->RunModal(alert->defaultButton);
    return alert->Result();
}

void AlertDialog::Build(const wchar_t* title)
{
    SetTitle(title);
    MakeSolidBrush(backgroundBrush, GetSysColor(COLOR_WINDOW));

    ElasticGroup* column = Make<ElasticGroup>(false, this);
    ElasticGroup* row = Make<ElasticGroup>(true, column);
    if (iconResource != 0)
        iconControl = Make<StaticIcon>(row);
    messageText = Make<StaticText>(row, message.Text());
    AddButtons(Make<ButtonsBar>(column));

    column->marginX = 8;
    column->marginY = 8;
    column->spacing = 8;
    row->marginX = 16;
    row->spacing = 16;
    row->marginY = 12;
    messageText->wrapWidth = kWrapCharacters;
    // Below every minimum, so the alert is as small as its content.
    preferredWidth = 100;

    if (sound != 0)
        MessageBeep(sound);
    // Comes after the controls, because it sets the image and the size on iconControl and does
    // nothing without one.
    LoadIconForDpi(Dpi());
}

void AlertDialog::AddButtons(ControlGroup* bar)
{
    const wchar_t* p = buttonList.Text();
    if (*p == 0)
        throw InternalError();
    int32_t count = 0;
    ButtonItem item;
    // For "+Yes|-No|Later", button 0 gets IDOK, button 1 IDCANCEL and button 2 kPlainButtonId + 2.
    // Empty items and more than kMaxButtons items are errors of the caller.
    for (ItemStep step; (step = NextButtonItem(p, item)) != ItemStep::End; count++) {
        if (step == ItemStep::Empty || count == kMaxButtons)
            throw InternalError();
        int32_t buttonId = kPlainButtonId + count;
        const int32_t skip = MarksOf(item);
        if (item.text[0] == L'+') {
            buttonId = IDOK;
            defaultIndex = count;
            // "+-": the default is also the way out, for a question whose safe answer is its default.
            if (skip == 2)
                cancelIndex = count;
        } else if (item.text[0] == L'-') {
            buttonId = IDCANCEL;
            cancelIndex = count;
        }
        Str label = Str::FromText(item.text + skip, item.length - skip);
        buttons[count] = Make<Button>(bar, label.Text(), buttonId, L"");
    }

    // A lone "+" button is also the way out.
    if (defaultIndex >= 0 && count == 1)
        cancelIndex = defaultIndex;
    // Without a way out, the close command is greyed; OnClose and OnCommand refuse the other
    // routes.
    if (cancelIndex == -1)
        ::EnableMenuItem(GetSystemMenu(Handle(), FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);
    // Focus goes to the default, else to the way out, else to the first button.
    const int32_t focused = defaultIndex >= 0 ? defaultIndex : cancelIndex >= 0 ? cancelIndex : 0;
    defaultButton = buttons[focused];
}

void AlertDialog::LoadIconForDpi(int32_t dpi)
{
    if (iconResource == 0 || !iconControl)
        return;
    const int32_t systemDpi = SystemDpiOf();
    // The system metrics hold for the system's DPI: 32 pixels at 96 become 48 at 144.
    int32_t width = MulDiv(GetSystemMetrics(SM_CXICON), dpi, systemDpi);
    int32_t height = MulDiv(GetSystemMetrics(SM_CYICON), dpi, systemDpi);
    HICON scaled = LoadIconScaled(MAKEINTRESOURCEW(iconResource), width, height);
    HICON icon = scaled;
    if (!icon) {
        // The fallback is a shared system icon in its standard size, and it must not be destroyed.
        icon = LoadIconW(nullptr, MAKEINTRESOURCEW(iconResource));
        width = GetSystemMetrics(SM_CXICON);
        height = GetSystemMetrics(SM_CYICON);
    }
    if (!icon)
        return;
    iconControl->iconWidth = width;
    iconControl->iconHeight = height;
    HICON previous =
        reinterpret_cast<HICON>(iconControl->SendMsg(STM_SETICON, reinterpret_cast<WPARAM>(icon), 0));
    // Only an icon loaded here is destroyed, and only once the control has taken the new one.
    if (previous && previous == ownedIcon)
        DestroyIcon(previous);
    // Null when the shared icon is in use, so neither the next change nor the destructor destroys
    // that one.
    ownedIcon = scaled;
}

int32_t AlertDialog::Result() const
{
    if (resultKind == kNoChoice)
        return -1;
    // A button marked "+-" has both indexes equal, so pressing it and closing the alert give the
    // same result.
    if (resultKind == kChoseDefault && defaultIndex >= 0)
        return defaultIndex;
    if (resultKind == kChoseCancel && cancelIndex >= 0)
        return cancelIndex;
    // Plain buttons carry their index in the id: kPlainButtonId + 2 gives 2.
    return resultKind - kPlainButtonId;
}

void AlertDialog::DefaultHandler(Message& m)
{
    switch (m.message) {
        case WM_CTLCOLORSTATIC: {
            // The message and the icon sit on the window colour, above the button band.
            HDC dc = reinterpret_cast<HDC>(m.wParam);
            SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
            SetBkColor(dc, GetSysColor(COLOR_WINDOW));
            // The system paints with the returned brush but does not take it over; it stays the
            // dialog's own.
            m.result = reinterpret_cast<LRESULT>(backgroundBrush.Brush());
            return;
        }
        case WM_DPICHANGED:
            // The new icon size is set before the base class handles the change.
            LoadIconForDpi(HIWORD(m.wParam));
            break;
    }
    Dialog::DefaultHandler(m);
}

void AlertDialog::OnPaint(Message&)
{
    DCRef dc;
    BeginPaint(dc);
    SelectFont(NormalFont(), dc);
    const Rect client = ClientRect();
    SIZE o = {0, 20};
    if (!GetTextExtentPoint32W(dc.Hdc(), L"O", 1, &o))
        o.cy = 20;
    // The button band is one line of text plus Scale(30) high. If those are 16 and 30 pixels and
    // the client area ends at 200, the band starts at 154.
    const int32_t bandTop = client.bottom - (o.cy + Scale(30));
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    FillSolid(dc.Hdc(), RECT{client.left, client.top, client.right, bandTop}, GetSysColor(COLOR_WINDOW));
    FillSolid(dc.Hdc(), RECT{client.left, bandTop, client.right, client.bottom}, face);
    // Drawn last, over the first row of the band, as the line between the two areas.
    FillSolid(dc.Hdc(), RECT{client.left, bandTop, client.right, bandTop + 1},
              BlendColor(face, GetSysColor(COLOR_BTNSHADOW), 20));
}

void AlertDialog::OnClose(Message&)
{
    // WM_CLOSE can arrive without the menu command, so greying that is not enough to keep an alert
    // open that has no way out.
    if (cancelIndex < 0)
        return;
    resultKind = kChoseCancel;
    EndLoop();
}

// Enter and Escape arrive here as IDOK and IDCANCEL from the dialog manager; they count only when
// the button list has such a button.
void AlertDialog::OnCommand(Message& m)
{
    const int32_t commandId = LOWORD(m.wParam);
    if ((commandId == IDCANCEL && cancelIndex == -1) || (commandId == IDOK && defaultIndex == -1))
        return;
    resultKind = commandId;
    EndLoop();
}

int32_t AlertDialog::CaptionWidth()
{
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof(metrics);
    // A width of 0 makes SizeLimits leave the alert as wide as its content.
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0))
        return 0;
    const int32_t d = Dpi();
    const int32_t system = SystemDpi();
    // The font is measured as it will look on this display: a height of -12 at 96 DPI becomes -18
    // at 144.
    metrics.lfCaptionFont.lfHeight = MulDiv(metrics.lfCaptionFont.lfHeight, d, system);
    // Declared before dc, so it outlives the device context in which it is selected.
    GdiObj font;
    MakeFont(font, &metrics.lfCaptionFont);
    DCRef dc;
    GetDC(dc);
    SelectFont(font, dc);
    Str title = GetText();
    SIZE size = {0, 0};
    GetTextExtentPoint32W(dc.Hdc(), title.Text(), title.Length(), &size);
    // The close box, the frame on both sides and a little room before the box.
    const int32_t closeBox = MulDiv(GetSystemMetrics(SM_CXSIZE), d, system);
    const int32_t frame = 2 * MulDiv(GetSystemMetrics(SM_CXFIXEDFRAME), d, system);
    return size.cx + closeBox + frame + Scale(24);
}

::SizeLimits AlertDialog::SizeLimits()
{
    // Wrapped at 60 characters, a message in an alert that its title widens would leave a word
    // alone on its last line beside empty room. It wraps again with that room added; the room is
    // counted from the widest part of the alert, so the text never grows past the width.
    messageText->wrapWidth = kWrapCharacters;
    ::SizeLimits limits = Dialog::SizeLimits();
    int32_t wanted = CaptionWidth();
    const int32_t workWidth = WorkAreaNear(WindowRect()).Width();
    // A very long title must not make the alert wider than the work area.
    if (wanted > workWidth)
        wanted = workWidth;
    if (limits.minWidth < wanted) {
        // With 400 wanted, the alert 300 wide and its text 250, the text may now wrap at 350. The
        // text is measured while it still wraps at kWrapCharacters.
        messageText->wrapWidth = messageText->SizeLimits().minWidth + wanted - limits.minWidth;
        limits = Dialog::SizeLimits();
        // Lines break between words, so the text may not fill its new room; the title's width is
        // then enforced here.
        if (limits.minWidth < wanted)
            limits.minWidth = wanted;
    }
    if (limits.maxWidth < limits.minWidth)
        limits.maxWidth = limits.minWidth;
    return limits;
}

bool AlertDialog::PreTranslate(MSG* msg)
{
    // A negative key state means that Ctrl is down. Returning true keeps the key from being
    // handled any further.
    if (msg->message == WM_KEYDOWN && msg->wParam == 'C' && GetKeyState(VK_CONTROL) < 0) {
        CopyToClipboard();
        return true;
    }
    return Dialog::PreTranslate(msg);
}

void AlertDialog::CopyToClipboard()
{
    Str text;
    auto separator = [&text] {
        text.Append(kCrLf, 2);
        // 27 is the number of dashes in kAlertSeparator, so the two have to change together.
        text.Append(kAlertSeparator, 27);
        text.Append(kCrLf, 2);
    };
    text.Append(kAlertSeparator, 27);
    text.Append(kCrLf, 2);
    text.Append(GetText());
    separator();
    text.Append(message);
    separator();
    const wchar_t* p = buttonList.Text();
    ButtonItem item;
    // Reads the list by the same steps as AddButtons, which has already refused empty items and
    // too many buttons, so every button is copied.
    for (int32_t i = 0; i < kMaxButtons && NextButtonItem(p, item) == ItemStep::Item; i++) {
        if (i > 0)
            text.Append(L"   ", 3);
        // The labels as the buttons show them, without the marks of their keyboard letters.
        const int32_t skip = MarksOf(item);
        text.Append(WithoutMnemonics(Str::FromText(item.text + skip, item.length - skip)));
    }
    separator();
    ClipboardText(Handle(), text.Text(), text.Length());
}
