#include "windows/MainForm.h"
#include "core/AppContext.h"
#include "gui/Button.h"
#include "settings/InstallContext.h"
#include "windows/WindowTexts.h"

namespace {

constexpr int32_t kHeaderHeight = 60;
constexpr int32_t kTitleLeft = 58;
constexpr int32_t kCopyrightLeft = 100;
// Room kept free at the header's right edge, so that a shortened text ends clear of the frame.
constexpr int32_t kHeaderMargin = 12;
// Between the longer step of the status lines and the column of words, and below the lines.
constexpr int32_t kStatusGap = 16;
constexpr int32_t kLogoWidth = 32;
constexpr int32_t kLogoHeight = 31;

// The logo of the build at each size that it was drawn for, smallest first.
struct LogoPicture {
    int32_t resource;
    int32_t width;
    int32_t height;
};
constexpr LogoPicture kLogos[] = {{102, 32, 31}, {106, 48, 47}, {107, 64, 62}};

void FillOpaque(HDC hdc, const Rect& r, COLORREF colour)
{
    RECT area = r.ToRECT();
    SetBkColor(hdc, colour);
    ExtTextOutW(hdc, 0, 0, ETO_OPAQUE, &area, nullptr, 0, nullptr);
}

int32_t DrawPiece(HDC hdc, int32_t x, int32_t y, const Str& text)
{
    TextOutW(hdc, x, y, text.Text(), text.Length());
    SIZE size = {0, 0};
    GetTextExtentPoint32W(hdc, text.Text(), text.Length(), &size);
    return x + size.cx;
}

// One line of the header between left and right; a text too long for it ends in an ellipsis after
// a whole letter.
void DrawHeaderLine(HDC hdc, int32_t left, int32_t top, int32_t right, const Str& text)
{
    RECT area = {left, top, right > left ? right : left, top + 1000};
    DrawTextW(hdc, text.Text(), text.Length(), &area, DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

int32_t TextWidthOf(HDC hdc, const Str& text)
{
    SIZE size = {0, 0};
    GetTextExtentPoint32W(hdc, text.Text(), text.Length(), &size);
    return size.cx;
}

bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t';
}

int32_t TextHeightOf(HDC hdc, const wchar_t* text)
{
    SIZE size = {20, 20};
    if (!GetTextExtentPoint32W(hdc, text, lstrlenW(text), &size))
        return 20;
    return size.cy;
}

// The status lines stand at this indent; the detail line a blank's height below the status text,
// in the normal font selected into hdc.
constexpr int32_t kStatusLeft = 64;

int32_t DetailTop(HDC hdc, int32_t dpi)
{
    return MulDiv(108, dpi, 96) + TextHeightOf(hdc, L" ");
}

}  // namespace

void SplitStatusLine(const Str& line, Str& step, Str& word)
{
    const wchar_t* chars = line.Text();
    const int32_t length = line.Length();
    for (int32_t i = 0; i < length; i++) {
        if (chars[i] != L'\t' && !(chars[i] == L' ' && i + 1 < length && chars[i + 1] == L' '))
            continue;
        int32_t end = i;
        while (end < length && IsBlank(chars[end]))
            end++;
        if (end == length)
            break;
        step = Str::FromText(chars, i);
        word = Str::FromText(chars + end, length - end);
        return;
    }
    step = line;
    word = Str();
}

void MainForm::PaintBackground(const DCRef& dc)
{
    HDC hdc = dc.Hdc();
    if (!hdc)
        return;
    const int32_t d = Dpi();
    auto scale = [d](int32_t v) { return MulDiv(v, d, 96); };
    const Rect client = ClientRect();
    const int32_t headerBottom = scale(kHeaderHeight);

    // Header texts stand opaque on the white: black on white, the device context's defaults.
    FillOpaque(hdc, Rect{client.left, client.top, client.right, headerBottom}, RGB(255, 255, 255));
    const int32_t headerRight = client.right - scale(kHeaderMargin);
    SelectFont(titleFont, dc);
    DrawHeaderLine(hdc, scale(kTitleLeft), scale(8), headerRight, MainTitle());
    const int32_t titleHeight = TextHeightOf(hdc, L"W");
    SelectFont(subtitleFont, dc);
    DrawHeaderLine(hdc, scale(kCopyrightLeft), scale(12) + titleHeight, headerRight, gInstall.copyright);

    const int32_t middle = client.right / 2;
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    FillGradient(dc, Rect{client.left, headerBottom, middle, client.bottom}, face, window,
                 kGradientHorizontal);
    FillGradient(dc, Rect{middle, headerBottom, client.right, client.bottom}, window, face,
                 kGradientHorizontal);

    const int32_t bandHeight = scale(18) + (14 * LineHeight(dc) + 4) / 8;
    FillOpaque(hdc, Rect{client.left, client.bottom - bandHeight, client.right, client.bottom}, face);

    SelectFont(NormalFont(), dc);
    SetBkMode(hdc, TRANSPARENT);
    TextOutW(hdc, scale(12), CreditTop(LineHeight(dc)), kCreditLine.Text(), lstrlenW(kCreditLine.Text()));
    PaintStatus(dc);

    // The picture drawn for this size is copied as it is; between the drawn sizes the next larger
    // one is shrunk, which stays sharper than a smaller one stretched.
    DCRef memory;
    OpenMemoryDC(dc, memory);
    SelectBitmap(logoBitmap, memory);
    const int32_t width = scale(kLogoWidth);
    const int32_t height = scale(kLogoHeight);
    if (width == logoWidth && height == logoHeight) {
        BitBlt(hdc, scale(10), scale(10), width, height, memory.Hdc(), 0, 0, SRCCOPY);
        return;
    }
    SetStretchBltMode(hdc, HALFTONE);
    SetBrushOrgEx(hdc, 0, 0, nullptr);
    StretchBlt(hdc, scale(10), scale(10), width, height, memory.Hdc(), 0, 0, logoWidth, logoHeight, SRCCOPY);
}

// The credit line stands on the baseline of the labels of the buttons beside it, which centre their
// labels in the same font; without a button, on the margin below.
int32_t MainForm::CreditTop(int32_t lineHeight)
{
    const int32_t belowMargin = ClientRect().bottom - Scale(12) - lineHeight;
    if (!exitButton || !exitButton->Handle())
        return belowMargin;
    RECT button = {};
    GetWindowRect(exitButton->Handle(), &button);
    MapWindowPoints(nullptr, Handle(), reinterpret_cast<POINT*>(&button), 2);
    return button.top + (button.bottom - button.top - lineHeight) / 2;
}

// The words that tell how a step went stand in one column, measured from the longer step: blanks in
// a proportional font cannot line them up.
void MainForm::PaintStatus(const DCRef& dc)
{
    HDC hdc = dc.Hdc();
    const Str* lines[2] = {&statusText, &statusDetail};
    const int32_t tops[2] = {Scale(96), DetailTop(hdc, Dpi())};
    Str steps[2];
    Str words[2];
    int32_t stepWidth = 0;
    for (int i = 0; i < 2; i++) {
        SplitStatusLine(*lines[i], steps[i], words[i]);
        if (!words[i].IsEmpty() && TextWidthOf(hdc, steps[i]) > stepWidth)
            stepWidth = TextWidthOf(hdc, steps[i]);
    }
    const int32_t left = Scale(kStatusLeft);
    const int32_t column = left + stepWidth + Scale(kStatusGap);
    statusBottom = 0;
    for (int i = 0; i < 2; i++) {
        if (lines[i]->IsEmpty())
            continue;
        DrawPiece(hdc, left, tops[i], steps[i]);
        if (!words[i].IsEmpty())
            DrawPiece(hdc, column, tops[i], words[i]);
        statusBottom = tops[i] + LineHeight(dc);
    }
}

void MainForm::PlaceDialog(Rect& r)
{
    Form::PlaceDialog(r);
    if (statusBottom == 0)
        return;
    POINT below = {0, statusBottom + Scale(kStatusGap)};
    ::ClientToScreen(hwnd, &below);
    if (r.top < below.y) {
        r.bottom += below.y - r.top;
        r.top = below.y;
    }
}

void MainForm::LoadLogo()
{
    const int32_t wanted = MulDiv(kLogoWidth, Dpi(), 96);
    const LogoPicture* chosen = &kLogos[0];
    for (const LogoPicture& logo : kLogos) {
        chosen = &logo;
        if (logo.width >= wanted)
            break;
    }
    LoadResourceBitmap(logoBitmap, AppContext::Instance(), chosen->resource);
    logoWidth = chosen->width;
    logoHeight = chosen->height;
}

int32_t MainForm::HeaderWidth()
{
    DCRef dc;
    GetDC(dc);
    SelectFont(titleFont, dc);
    const int32_t title = Scale(kTitleLeft) + TextWidthOf(dc.Hdc(), MainTitle());
    SelectFont(subtitleFont, dc);
    const int32_t copyright = Scale(kCopyrightLeft) + TextWidthOf(dc.Hdc(), gInstall.copyright);
    return (title > copyright ? title : copyright) + Scale(kHeaderMargin);
}

Rect MainForm::DetailLineBounds()
{
    DCRef dc;
    GetDC(dc);
    SelectFont(NormalFont(), dc);
    const int32_t top = DetailTop(dc.Hdc(), Dpi());
    return Rect{Scale(kStatusLeft), top, ClientRect().right, top + LineHeight(dc)};
}

void MainForm::RebuildBackground() noexcept
{
    try {
        const Rect client = ClientRect();
        DCRef windowDc;
        GetDC(windowDc);
        DCRef memory;
        OpenMemoryDC(windowDc, memory);
        GdiObj picture;
        MakeCompatibleBitmap(picture, windowDc, client.right, client.bottom);
        SelectBitmap(picture, memory);
        PaintBackground(memory);
        RestoreBitmap(memory);
        MakePatternBrush(backgroundBrush, picture);
        backgroundValid = true;
    } catch (...) {
        // The old brush, if any, goes on serving the controls.
    }
}

void MainForm::OnPaint(Message&)
{
    DCRef dc;
    BeginPaint(dc);
    PaintBackground(dc);
}

// Labels, check boxes and buttons ask for their background here and get the matching piece of
// the picture, so they look transparent on the gradient.
void MainForm::AnswerControlColour(Message& m)
{
    Form::DefaultHandler(m);
    if (!backgroundValid)
        RebuildBackground();
    if (backgroundBrush.IsNull())
        return;
    HDC hdc = reinterpret_cast<HDC>(m.wParam);
    SetBkMode(hdc, TRANSPARENT);
    POINT origin = {0, 0};
    ::ClientToScreen(hwnd, &origin);
    RECT child = {0, 0, 0, 0};
    GetWindowRect(reinterpret_cast<HWND>(m.lParam), &child);
    SetBrushOrgEx(hdc, origin.x - child.left, origin.y - child.top, nullptr);
    m.result = reinterpret_cast<LRESULT>(backgroundBrush.Brush());
}

void MainForm::DefaultHandler(Message& m)
{
    switch (m.message) {
        case WM_SIZE:
            Form::DefaultHandler(m);
            RebuildBackground();
            copyProgress.Place();
            return;
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORSTATIC:
            AnswerControlColour(m);
            return;
    }
    Form::DefaultHandler(m);
}
