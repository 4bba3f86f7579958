#include "gui/GdiObj.h"
#include <limits.h>
#include <new>
#include "core/SystemLibrary.h"

namespace {

// One more owner of a counted holder; a holder counted -1 is never freed and needs no count.
template <typename Holder>
Holder* Share(Holder* holder) noexcept
{
    if (holder && holder->refCount != -1)
        holder->refCount++;
    return holder;
}

}  // namespace

GdiObj::GdiObj(const GdiObj& other) noexcept : holder(Share(other.holder)) {}

GdiObj& GdiObj::operator=(const GdiObj& other) noexcept
{
    Holder* taken = Share(other.holder);
    Release();
    holder = taken;
    return *this;
}

GdiObj& GdiObj::operator=(GdiObj&& other) noexcept
{
    // Without this test a self-move would release the holder and then read back null.
    if (this != &other) {
        Release();
        holder = other.holder;
        other.holder = nullptr;
    }
    return *this;
}

GdiObj::~GdiObj()
{
    Release();
}

void GdiObj::Release() noexcept
{
    Holder* old = holder;
    holder = nullptr;
    if (!old || old->refCount == -1)
        return;
    if (--old->refCount == 0) {
        if (old->handle)
            DeleteObject(old->handle);
        delete old;
    }
}

GdiObj::Holder* GdiObj::NewHolder()
{
    Holder* fresh = new (std::nothrow) Holder{1, nullptr};
    if (!fresh)
        throw MemoryError();
    return fresh;
}

// Frees only the record and never calls DeleteObject: Create comes here when no handle was made.
void GdiObj::DiscardHolder(Holder* unused) noexcept
{
    delete unused;
}

void MakeSolidBrush(GdiObj& target, COLORREF colour)
{
    LOGBRUSH brush = {BS_SOLID, colour, 0};
    GdiObj::Create(target, [&] { return CreateBrushIndirect(&brush); });
}

void MakeNullPen(GdiObj& target)
{
    GdiObj::Create(
        target, [] { return CreatePen(PS_NULL, 0, 0); });
}

void MakeCompatibleBitmap(GdiObj& target, const DCRef& dc, int32_t width, int32_t height)
{
    HDC hdc = dc.Hdc();
    if (!hdc)
        throw InternalError();
    GdiObj::Create(target, [&] { return CreateCompatibleBitmap(hdc, width, height); });
}

void MakePatternBrush(GdiObj& target, const GdiObj& bitmap)
{
    GdiObj::Create(
        target, [&] { return CreatePatternBrush(bitmap.Bitmap()); });
}

void LoadResourceBitmap(GdiObj& target, HINSTANCE module, int32_t id)
{
    GdiObj::Create(
        target, [&] { return LoadBitmapW(module, MAKEINTRESOURCEW(id)); });
}

void MakeBoldFont(GdiObj& target, const wchar_t* face, int32_t height)
{
    GdiObj::Create(
        target,
        [&] {
            return CreateFontW(height, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0,
                               face);
        });
}

void MakeFont(GdiObj& target, const LOGFONTW* logFont)
{
    GdiObj::Create(
        target,
        [&] {
            return logFont ? CreateFontIndirectW(logFont)
                           : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
        });
}

DCRef::DCRef(const DCRef& other) noexcept : dc(Share(other.dc)) {}

DCRef& DCRef::operator=(const DCRef& other) noexcept
{
    DC* taken = Share(other.dc);
    Release();
    dc = taken;
    return *this;
}

DCRef& DCRef::operator=(DCRef&& other) noexcept
{
    if (this != &other) {
        Release();
        dc = other.dc;
        other.dc = nullptr;
    }
    return *this;
}

namespace {

void PutBack(DC* dc, HGDIOBJ& old, GdiObj& object) noexcept
{
    if (old) {
        if (dc->hdc)
            SelectObject(dc->hdc, old);
        old = nullptr;
    }
    object.Release();
}

void PutBackFont(DC* dc) noexcept
{
    PutBack(dc, dc->oldFont, dc->font);
    // The cached height belongs to the font that has just gone.
    dc->lineHeight = -1;
}

// Puts back what the toolkit selected, then returns the DC the way it was obtained.
void Close(DC* dc) noexcept
{
    PutBackFont(dc);
    PutBack(dc, dc->oldBrush, dc->brush);
    PutBack(dc, dc->oldPen, dc->pen);
    PutBack(dc, dc->oldBitmap, dc->bitmap);
    if (!dc->hdc)
        return;
    switch (dc->type) {
        case kWindowDC:
            ReleaseDC(dc->hwnd, dc->hdc);
            break;
        case kPaintDC:
            EndPaint(dc->hwnd, &dc->paint);
            break;
        case kMemoryDC:
            DeleteDC(dc->hdc);
            break;
    }
    dc->hdc = nullptr;
}

// The record of an open DC, or null when there is nothing to select into.
DC* OpenRecord(const DCRef& dc) noexcept
{
    DC* record = dc.Get();
    return record && record->hdc ? record : nullptr;
}

void SelectShared(const GdiObj& object, DC* dc, HGDIOBJ& old, GdiObj& member)
{
    PutBack(dc, old, member);
    if (object.IsNull())
        return;
    member = object;
    old = SelectObject(dc->hdc, object.Handle());
}

// Opening shares the failure path: the record goes, the DCRef is null, the code is raised.
void FinishOpen(DCRef& dc, HDC hdc, HWND window, int32_t type)
{
    if (!hdc) {
        // Read before Release, whose clean-up could change the thread's last error.
        DWORD code = GetLastError();
        dc.Release();
        ThrowWinError(code);
    }
    dc->hdc = hdc;
    dc->hwnd = window;
    dc->type = type;
}

}  // namespace

void DCRef::Release() noexcept
{
    DC* old = dc;
    dc = nullptr;
    if (!old || old->refCount == -1)
        return;
    if (--old->refCount == 0) {
        Close(old);
        delete old;
    }
}

void DCRef::AllocateRecord()
{
    Release();
    DC* fresh = new (std::nothrow) DC();
    if (!fresh)
        throw MemoryError();
    fresh->refCount = 1;
    fresh->lineHeight = -1;
    dc = fresh;
}

void OpenWindowDC(HWND window, DCRef& dc)
{
    dc.AllocateRecord();
    FinishOpen(dc, GetDC(window), window, kWindowDC);
}

void OpenPaintDC(HWND window, DCRef& dc)
{
    // The record must exist first, because BeginPaint writes straight into its paint member.
    dc.AllocateRecord();
    FinishOpen(dc, BeginPaint(window, &dc->paint), window, kPaintDC);
}

void OpenMemoryDC(const DCRef& other, DCRef& dc)
{
    // other may be dc itself: a reference of our own keeps its DC open until the new one exists.
    DCRef base = other;
    dc.AllocateRecord();
    // If base is null or closed, CreateCompatibleDC receives null and makes a DC that matches the
    // screen.
    FinishOpen(dc, CreateCompatibleDC(base.Hdc()), nullptr, kMemoryDC);
}

void SelectFont(const GdiObj& font, const DCRef& dc)
{
    DC* record = OpenRecord(dc);
    if (!record)
        return;
    if (record->font.Handle() && record->font.Handle() == font.Handle())
        return;
    SelectShared(font, record, record->oldFont, record->font);
    record->lineHeight = -1;
}

HGDIOBJ SelectFontHandle(HFONT font, const DCRef& dc)
{
    DC* record = OpenRecord(dc);
    if (!record)
        return nullptr;
    PutBackFont(record);
    if (!font)
        return nullptr;
    record->oldFont = SelectObject(record->hdc, font);
    return record->oldFont;
}

void SelectBrush(const GdiObj& brush, const DCRef& dc)
{
    if (DC* record = OpenRecord(dc))
        SelectShared(brush, record, record->oldBrush, record->brush);
}

void SelectPen(const GdiObj& pen, const DCRef& dc)
{
    if (DC* record = OpenRecord(dc))
        SelectShared(pen, record, record->oldPen, record->pen);
}

void SelectBitmap(const GdiObj& bitmap, const DCRef& dc)
{
    if (DC* record = OpenRecord(dc))
        SelectShared(bitmap, record, record->oldBitmap, record->bitmap);
}

void SelectBlackBrush(const DCRef& dc)
{
    GdiObj brush;
    // The local brush ends with this function, but the record's reference keeps the handle: the
    // count goes 1, 2, 1. On a closed DC nothing takes a reference and the brush is deleted on
    // return.
    MakeSolidBrush(brush, RGB(0, 0, 0));
    SelectBrush(brush, dc);
}

void SelectNullPen(const DCRef& dc)
{
    GdiObj pen;
    MakeNullPen(pen);
    SelectPen(pen, dc);
}

void RestoreFont(const DCRef& dc) noexcept
{
    if (DC* record = dc.Get())
        PutBackFont(record);
}

void RestoreBrush(const DCRef& dc) noexcept
{
    if (DC* record = dc.Get())
        PutBack(record, record->oldBrush, record->brush);
}

void RestorePen(const DCRef& dc) noexcept
{
    if (DC* record = dc.Get())
        PutBack(record, record->oldPen, record->pen);
}

void RestoreBitmap(const DCRef& dc) noexcept
{
    if (DC* record = dc.Get())
        PutBack(record, record->oldBitmap, record->bitmap);
}

int32_t LineHeight(const DCRef& dc)
{
    DC* record = dc.Get();
    if (!record)
        return 20;
    if (record->lineHeight == -1) {
        SIZE size = {20, 20};
        if (record->hdc)
            GetTextExtentPoint32W(record->hdc, L"Wy", 2, &size);
        record->lineHeight = size.cy;
    }
    return record->lineHeight;
}

int32_t LineLength(const wchar_t* text, int32_t length, int32_t& next)
{
    int32_t n = 0;
    while (n < length && text[n] != L'\r' && text[n] != L'\n')
        n++;
    next = n;
    if (n < length)
        next = (text[n] == L'\r' && n + 1 < length && text[n + 1] == L'\n') ? n + 2 : n + 1;
    return n;
}

SIZE MeasureLines(const wchar_t* text, int32_t length, const DCRef& dc)
{
    SIZE extent = {0, 0};
    if (!text || length <= 0)
        return extent;
    HDC hdc = dc.Hdc();
    int32_t lines = 0;
    for (int32_t position = 0; position < length; lines++) {
        int32_t next = 0;
        int32_t n = LineLength(text + position, length - position, next);
        SIZE line = {10 * n, 20};
        if (hdc)
            GetTextExtentPoint32W(hdc, text + position, n, &line);
        if (line.cx > extent.cx)
            extent.cx = line.cx;
        position += next;
    }
    extent.cy = lines * (dc.Get() ? LineHeight(dc) : 20);
    return extent;
}

namespace {

SIZE CalculateText(const wchar_t* text, int32_t length, const DCRef& dc, RECT bounds, UINT format,
                   SIZE fallback)
{
    HDC hdc = dc.Hdc();
    if (!hdc || DrawTextW(hdc, text, length, &bounds, format | DT_CALCRECT) == 0)
        return fallback;
    return SIZE{bounds.right, bounds.bottom};
}

}  // namespace

SIZE MeasureSingleLine(const wchar_t* text, int32_t length, const DCRef& dc)
{
    return CalculateText(text, length, dc, RECT{0, 0, INT_MAX, INT_MAX},
                         DT_NOPREFIX | DT_NOCLIP | DT_SINGLELINE, SIZE{10 * length, 20});
}

SIZE MeasurePrefixedLine(const wchar_t* text, int32_t length, const DCRef& dc)
{
    // Without DT_NOPREFIX an ampersand marks the next letter, so "&Open" measures as "Open". The
    // fallback still counts the ampersand: 10 * 5 = 50.
    return CalculateText(text, length, dc, RECT{0, 0, 100000, 1}, DT_NOCLIP | DT_SINGLELINE,
                         SIZE{10 * length, 20});
}

SIZE MeasureWrapped(const Str& text, const DCRef& dc)
{
    return CalculateText(text.Text(), text.Length(), dc, RECT{0, 0, INT_MAX, 1}, DT_NOPREFIX | DT_WORDBREAK,
                         SIZE{0, 0});
}

Str TextFace(const DCRef& dc)
{
    HDC hdc = dc.Hdc();
    int length = hdc ? GetTextFaceW(hdc, 0, nullptr) : 0;
    if (length <= 1)
        return Str();
    Str face = Str::Allocate(length - 1);
    int copied = GetTextFaceW(hdc, length, face.Buffer());
    if (copied <= 0)
        return Str();
    if (copied < length) {
        // The face changed between the two calls; keep what arrived.
        return Str::FromText(face.Text(), copied - 1);
    }
    return face;
}

namespace {

using GradientFillProc = BOOL(WINAPI*)(HDC, PTRIVERTEX, ULONG, PVOID, ULONG, ULONG);

// msimg32 is not imported: Windows would look for it beside the installer first.
GradientFillProc GradientFillFunction()
{
    static LateSystemFunction<GradientFillProc> late(L"msimg32.dll", "GradientFill");
    return late.Get();
}

TRIVERTEX Vertex(int32_t x, int32_t y, COLORREF colour)
{
    TRIVERTEX vertex = {};
    vertex.x = x;
    vertex.y = y;
    // TRIVERTEX channels have 16 bits. Multiplying by 257 spreads the 8-bit range exactly: 0 stays
    // 0 and 255 becomes 65535.
    vertex.Red = static_cast<COLOR16>(GetRValue(colour) * 257);
    vertex.Green = static_cast<COLOR16>(GetGValue(colour) * 257);
    vertex.Blue = static_cast<COLOR16>(GetBValue(colour) * 257);
    return vertex;
}

}  // namespace

void FillGradient(const DCRef& dc, const Rect& r, COLORREF first, COLORREF second, int32_t direction)
{
    HDC hdc = dc.Hdc();
    GradientFillProc gradientFill = hdc ? GradientFillFunction() : nullptr;
    if (!gradientFill)
        return;
    TRIVERTEX vertices[2] = {Vertex(r.left, r.top, first), Vertex(r.right, r.bottom, second)};
    GRADIENT_RECT mesh = {0, 1};
    gradientFill(hdc, vertices, 2, &mesh, 1,
                 direction == kGradientHorizontal ? GRADIENT_FILL_RECT_H : GRADIENT_FILL_RECT_V);
}

COLORREF BlendColor(COLORREF a, COLORREF b, int32_t percent)
{
    // Both parts are cut to whole numbers separately. Mixing 25 percent of 100 into 200 gives 150
    // + 25 = 175, while 255 into 255 gives 191 + 63 = 254. percent is not clamped, so callers keep
    // it within 0 to 100.
    auto mix = [percent](int32_t x, int32_t y) { return x * (100 - percent) / 100 + y * percent / 100; };
    return RGB(mix(GetRValue(a), GetRValue(b)), mix(GetGValue(a), GetGValue(b)),
               mix(GetBValue(a), GetBValue(b)));
}
