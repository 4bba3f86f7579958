#include "windows/MainForm.h"
#include "settings/InstallContext.h"

namespace {

// The credit line in the grey band at the bottom of the main window.
constexpr wchar_t kCreditLine[] = L"Tarnwell installer";

constexpr int32_t kHeaderHeight = 60;
constexpr int32_t kLogoWidth = 32;
constexpr int32_t kLogoHeight = 31;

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
    SelectFont(titleFont, dc);
    DrawPiece(hdc, scale(58), scale(8), MainTitle());
    const int32_t titleHeight = TextHeightOf(hdc, L"W");
    SelectFont(subtitleFont, dc);
    DrawPiece(hdc, scale(100), scale(12) + titleHeight, gInstall.copyright);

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
    TextOutW(hdc, scale(12), client.bottom - scale(12) - LineHeight(dc), kCreditLine, lstrlenW(kCreditLine));
    if (!statusText.IsEmpty())
        DrawPiece(hdc, scale(kStatusLeft), scale(96), statusText);
    if (!statusDetail.IsEmpty())
        DrawPiece(hdc, scale(kStatusLeft), DetailTop(hdc, d), statusDetail);

    // The logo keeps its own pixels at every DPI; only its place scales.
    DCRef memory;
    OpenMemoryDC(dc, memory);
    SelectBitmap(logoBitmap, memory);
    BitBlt(hdc, scale(10), scale(10), kLogoWidth, kLogoHeight, memory.Hdc(), 0, 0, SRCCOPY);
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
        HBRUSH brush = CreatePatternBrush(picture.Bitmap());
        if (!brush)
            return;
        if (backgroundBrush)
            DeleteObject(backgroundBrush);
        backgroundBrush = brush;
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
    if (!backgroundBrush)
        return;
    HDC hdc = reinterpret_cast<HDC>(m.wParam);
    SetBkMode(hdc, TRANSPARENT);
    POINT origin = {0, 0};
    ::ClientToScreen(hwnd, &origin);
    RECT child = {0, 0, 0, 0};
    GetWindowRect(reinterpret_cast<HWND>(m.lParam), &child);
    SetBrushOrgEx(hdc, origin.x - child.left, origin.y - child.top, nullptr);
    m.result = reinterpret_cast<LRESULT>(backgroundBrush);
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
