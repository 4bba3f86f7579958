#include "gui/Tooltip.h"
#include <wchar.h>
#include "gui/Control.h"
#include "gui/GdiObj.h"

WPARAM gLastMouseButtons;
Point gLastClickPoint;

namespace {

// The popup is a Form itself; kFormNoTooltip keeps it from owning a tooltip of its own.
constexpr FormFlags kTooltipFlags = kFormBorder | kFormDropShadow | kFormNoTooltip;

bool IsNear(Point a, Point b)
{
    int32_t dx = a.x - b.x;
    int32_t dy = a.y - b.y;
    // Both limits are inclusive and apply per axis: (100,100) and (102,98) are near, (100,100) and
    // (103,100) are not.
    return dx >= -2 && dx <= 2 && dy >= -2 && dy <= 2;
}

int32_t CountLineFeeds(const Str& text)
{
    int32_t count = 0;
    for (int32_t i = 0; i < text.Length(); i++)
        if (text.Text()[i] == L'\n')
            count++;
    return count;
}

bool SameText(const Str& a, const Str& b)
{
    // The lengths are compared first, so wmemcmp never reads past the shorter text.
    return a.Length() == b.Length() && wmemcmp(a.Text(), b.Text(), a.Length()) == 0;
}

int32_t ScaleFor(int32_t dpi, int32_t size)
{
    // MulDiv rounds to the nearest pixel: 3 at 120 dpi is 3.75 and gives 4.
    return MulDiv(size, dpi, 96);
}

// One axis of the placement: the tip lies gap away from the cursor, on its side towards the middle
// of the work area; true when that is the far side (right or below).
bool PlaceBesideCursor(int32_t cursor, int32_t areaStart, int32_t areaEnd, int32_t gap, int32_t length,
                       int32_t& start, int32_t& end)
{
    const bool towardsEnd = cursor < (areaStart + areaEnd) / 2;
    start = towardsEnd ? cursor + gap : cursor - gap - length;
    end = start + length;
    return towardsEnd;
}

}  // namespace

Tooltip::Tooltip(Form* ownerForm) : Form(kTooltipFlags, L"Tooltip", ownerForm, kFormId)
{
    this->ownerForm = ownerForm;
    if (!timerId)
        timerId = SetTimer(kTimerId, kTimerMilliseconds);
}

Tooltip::~Tooltip()
{
    if (ownerForm)
        ownerForm->ForgetTooltip(this);
    text.Release();
}

void Tooltip::StopTracking()
{
    tracking = 0;
    ticks = 0;
}

void Tooltip::OnTimer(Message&)
{
    if (!ownerForm || gLastMouseButtons != 0 || !ownerForm->IsActive() || ownerForm->IsBlocked()) {
        StopTracking();
        HideTooltip();
        return;
    }
    POINT cursorPos;
    if (!GetCursorPos(&cursorPos)) {
        StopTracking();
        return;
    }
    Point cursor = {cursorPos.x, cursorPos.y};
    bool rests = tracking && IsNear(cursor, lastCursor) && !(dismissedValid && IsNear(cursor, dismissedAt)) &&
                 !IsNear(cursor, gLastClickPoint);
    if (!rests) {
        lastCursor = cursor;
        tracking = 1;
        ticks = 0;
        HideTooltip();
        return;
    }
    if (ticks < kRestTicks) {
        ticks++;
        return;
    }
    // Asked on every tick of the rest, so a change of the control under the cursor shows at once.
    try {
        Str wanted = WithoutMnemonics(ownerForm->TooltipTextAt(lastCursor));
        if (wanted.IsEmpty()) {
            HideTooltip();
            ticks = 0;
            return;
        }
        if (IsVisible() && SameText(wanted, text))
            return;
        text = wanted;
        ShowTooltip();
    } catch (...) {
    }
}

void Tooltip::OnClose(Message&)
{
    // Input during the wait counts as a dismissal too, even if nothing was shown yet.
    if (tracking) {
        dismissedAt = lastCursor;
        dismissedValid = 1;
    }
    StopTracking();
    HideTooltip();
}

void Tooltip::HideTooltip()
{
    if (!IsVisible())
        return;
    Hide();
    dismissedAt = lastCursor;
    dismissedValid = 1;
    if (gTooltipWindow == hwnd)
        gTooltipWindow = nullptr;
}

TooltipPlacement PlaceTooltip(Point cursor, SIZE textSize, int32_t lineFeeds, const Rect& workArea,
                              int32_t dpi)
{
    TooltipPlacement placement = {};
    const int32_t gap = ScaleFor(dpi, 8);
    int32_t width = textSize.cx + ScaleFor(dpi, 36);
    int32_t height = textSize.cy + ScaleFor(dpi, 3) * lineFeeds + ScaleFor(dpi, 6 + 8);
    placement.pointerLeft = PlaceBesideCursor(cursor.x, workArea.left, workArea.right, gap, width,
                                              placement.bounds.left, placement.bounds.right);
    placement.pointerTop = PlaceBesideCursor(cursor.y, workArea.top, workArea.bottom, gap, height,
                                             placement.bounds.top, placement.bounds.bottom);
    return placement;
}

void Tooltip::ShowTooltip()
{
    SIZE textSize;
    {
        DCRef dc;
        GetDC(dc);
        SelectFont(NormalFont(), dc);
        textSize = MeasureLines(text.Text(), text.Length(), dc);
    }
    dismissedValid = 0;
    Rect cursorArea = {lastCursor.x, lastCursor.y, lastCursor.x + 1, lastCursor.y + 1};
    TooltipPlacement placement =
        PlaceTooltip(lastCursor, textSize, CountLineFeeds(text), WorkAreaNear(cursorArea), Dpi());
    pointerLeft = placement.pointerLeft;
    pointerTop = placement.pointerTop;
    Rect bounds = placement.bounds;
    ClampRectInto(bounds, WorkAreaNear(bounds));
    SetBounds(bounds);
    if (gTooltipWindow && gTooltipWindow != hwnd)
        SendMessageW(gTooltipWindow, WM_CLOSE, 0, 0);
    gTooltipWindow = hwnd;
    if (!IsVisible())
        ShowNoActivate();
    Update();
}

void Tooltip::OnPaint(Message&)
{
    try {
        Paint();
    } catch (...) {
        // A paint that failed must not come back for ever.
        Validate();
    }
}

void Tooltip::Paint()
{
    DCRef dc;
    BeginPaint(dc);
    SelectFont(NormalFont(), dc);
    HDC hdc = dc.Hdc();
    RECT r;
    FillClientRect(r);
    SetBkColor(hdc, RGB(255, 255, 255));
    // With no characters, ETO_OPAQUE just fills the rectangle with the background colour.
    ExtTextOutW(hdc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);

    SetTextColor(hdc, RGB(0, 0, 0));
    SetBkMode(hdc, TRANSPARENT);
    // 27 is the 20 wide strip plus the same margin of 7 used when the strip is on the right.
    int32_t x = Scale(pointerLeft ? 27 : 7);
    int32_t y = Scale(5);
    int32_t step = LineHeight(dc) + Scale(3);
    const wchar_t* chars = text.Text();
    for (int32_t position = 0; position < text.Length(); y += step) {
        int32_t next = 0;
        // next must come back above zero while text remains, or the loop would not end.
        int32_t n = LineLength(chars + position, text.Length() - position, next);
        ExtTextOutW(hdc, x, y, 0, nullptr, chars + position, n, nullptr);
        position += next;
    }

    const int32_t stripWidth = Scale(20);
    RECT strip = pointerLeft ? RECT{r.left, r.top, r.left + stripWidth, r.bottom}
                             : RECT{r.right - stripWidth, r.top, r.right, r.bottom};
    SetBkColor(hdc, RGB(255, 195, 135));
    ExtTextOutW(hdc, 0, 0, ETO_OPAQUE, &strip, nullptr, 0, nullptr);

    // The arrow points into the corner nearest the cursor.
    SelectBlackBrush(dc);
    SelectNullPen(dc);
    const int32_t inset = Scale(3);
    int32_t ax = pointerLeft ? inset : r.right - inset;
    int32_t sx = pointerLeft ? 1 : -1;
    int32_t ay = pointerTop ? inset : r.bottom - inset;
    int32_t sy = pointerTop ? 1 : -1;
    // Offsets run inwards from the chosen corner, so one set of points serves all four: unscaled,
    // with r.right 236 and the pointer on the right, px 10 gives 233 - 10 = 223.
    auto place = [&](int32_t px, int32_t py) { return POINT{ax + sx * Scale(px), ay + sy * Scale(py)}; };
    POINT head[3] = {place(0, 0), place(10, 0), place(0, 10)};
    POINT shaft[4] = {place(0, 3), place(3, 0), place(12, 9), place(9, 12)};
    Polygon(hdc, head, 3);
    Polygon(hdc, shaft, 4);
}

namespace {

void CloseShownTooltip()
{
    if (HWND shown = gTooltipWindow) {
        // Cleared before the send, so a nested call finds nothing left to close.
        gTooltipWindow = nullptr;
        SendMessageW(shown, WM_CLOSE, 0, 0);
    }
}

Point SignedPoint(LPARAM lParam)
{
    // Coordinates are negative on monitors left of or above the primary one: the word 0xFFF6 must
    // read as -10, not 65526.
    return Point{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
}

}  // namespace

void FilterTooltipMessage(const MSG& msg)
{
    switch (msg.message) {
        case WM_ACTIVATE:
        case WM_CANCELMODE:
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_CHAR:
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
        case WM_SYSCHAR:
        case WM_SYSCOMMAND:
            CloseShownTooltip();
            return;
        case WM_NCMOUSEMOVE:
        case WM_MOUSEMOVE:
            // Moves close nothing here; OnTimer hides the popup once the cursor has left its spot.
            gLastMouseButtons = msg.wParam;
            return;
        case WM_NCLBUTTONDOWN:
        case WM_NCLBUTTONUP:
        case WM_NCRBUTTONDOWN:
        case WM_NCRBUTTONUP:
        case WM_NCMBUTTONDOWN:
        case WM_NCMBUTTONUP:
            CloseShownTooltip();
            // Nonclient messages carry screen coordinates already, unlike the client ones below.
            gLastClickPoint = SignedPoint(msg.lParam);
            gLastMouseButtons = msg.wParam;
            return;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP: {
            CloseShownTooltip();
            Point client = SignedPoint(msg.lParam);
            POINT screen = {client.x, client.y};
            ClientToScreen(msg.hwnd, &screen);
            gLastClickPoint = Point{screen.x, screen.y};
            gLastMouseButtons = msg.wParam;
            return;
        }
    }
}
