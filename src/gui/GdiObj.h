#pragma once
#include "core/Win32.h"
#include <stdint.h>
#include "core/Error.h"
#include "core/Str.h"
#include "gui/Geometry.h"

class DCRef;

// A shared GDI object (brush, pen, bitmap, font). The handle is deleted exactly when the last
// holder lets go; a DC of the toolkit that has the object selected is one of its holders.
class GdiObj {
public:
    struct Holder {
        int32_t refCount;  // -1: never counted or freed
        HGDIOBJ handle;
    };

    GdiObj() noexcept : holder(nullptr) {}
    GdiObj(const GdiObj& other) noexcept;
    GdiObj(GdiObj&& other) noexcept : holder(other.holder) { other.holder = nullptr; }
    GdiObj& operator=(const GdiObj& other) noexcept;
    GdiObj& operator=(GdiObj&& other) noexcept;
    virtual ~GdiObj();

    // Null for an empty object.
    HGDIOBJ Handle() const noexcept { return holder ? holder->handle : nullptr; }
    HFONT Font() const noexcept { return static_cast<HFONT>(Handle()); }
    HBRUSH Brush() const noexcept { return static_cast<HBRUSH>(Handle()); }
    HPEN Pen() const noexcept { return static_cast<HPEN>(Handle()); }
    HBITMAP Bitmap() const noexcept { return static_cast<HBITMAP>(Handle()); }
    bool IsNull() const noexcept { return Handle() == nullptr; }
    int32_t RefCount() const noexcept { return holder ? holder->refCount : 0; }
    void Release() noexcept;

    // Allocates a holder first (MemoryError), then takes the handle that make() returns; a null
    // handle raises WinError with the system's code. target keeps its object on any failure.
    template <typename Make>
    static void Create(GdiObj& target, Make make);

private:
    explicit GdiObj(Holder* adopted) noexcept : holder(adopted) {}
    static Holder* NewHolder();
    static void DiscardHolder(Holder* unused) noexcept;

    Holder* holder;
};

template <typename Make>
void GdiObj::Create(GdiObj& target, Make make)
{
    Holder* fresh = NewHolder();
    HGDIOBJ handle = make();
    if (!handle) {
        DWORD code = GetLastError();
        DiscardHolder(fresh);
        ThrowWinError(code);
    }
    fresh->handle = handle;
    target = GdiObj(fresh);
}

// Object creation: target keeps its previous object when anything fails (MemoryError, or
// WinError with the system's code).
void MakeSolidBrush(GdiObj& target, COLORREF colour);
void MakeNullPen(GdiObj& target);
void MakeCompatibleBitmap(GdiObj& target, const DCRef& dc, int32_t width, int32_t height);
void MakePatternBrush(GdiObj& target, const GdiObj& bitmap);
// Bitmap resource 102 of the module.
void LoadResourceBitmap(GdiObj& target, HINSTANCE module, int32_t id);
void MakeBoldFont(GdiObj& target, const wchar_t* face, int32_t height);
// Null selects the stock DEFAULT_GUI_FONT.
void MakeFont(GdiObj& target, const LOGFONTW* logFont);

enum DCType : int32_t { kWindowDC = 1, kPaintDC = 2, kMemoryDC = 3 };

// A device context and what the toolkit selected into it. Shared through DCRef; the last
// reference puts the original objects back and gives the DC back to Windows.
struct DC {
    int32_t refCount;
    HDC hdc;  // null once closed
    HWND hwnd;
    int32_t type;
    PAINTSTRUCT paint;
    HGDIOBJ oldFont;
    GdiObj font;
    int32_t lineHeight;  // -1: not measured for the selected font
    HGDIOBJ oldBrush;
    GdiObj brush;
    HGDIOBJ oldPen;
    GdiObj pen;
    HGDIOBJ oldBitmap;
    GdiObj bitmap;
};

class DCRef {
public:
    DCRef() noexcept : dc(nullptr) {}
    DCRef(const DCRef& other) noexcept;
    DCRef(DCRef&& other) noexcept : dc(other.dc) { other.dc = nullptr; }
    DCRef& operator=(const DCRef& other) noexcept;
    DCRef& operator=(DCRef&& other) noexcept;
    ~DCRef() { Release(); }

    DC* Get() const noexcept { return dc; }
    DC* operator->() const noexcept { return dc; }
    // Null without a record or once the DC is closed.
    HDC Hdc() const noexcept { return dc ? dc->hdc : nullptr; }
    bool IsOpen() const noexcept { return Hdc() != nullptr; }
    void Release() noexcept;

    // Replaces the reference by a fresh, zeroed record with count 1.
    void AllocateRecord();

private:
    DC* dc;
};

// Opening: the DCRef is released first; on failure it is null and WinError carries the code.
void OpenWindowDC(HWND window, DCRef& dc);
void OpenPaintDC(HWND window, DCRef& dc);
void OpenMemoryDC(const DCRef& other, DCRef& dc);

// Selection: each undoes the previous selection of its kind first. Nothing happens on a null or
// closed DC.
void SelectFont(const GdiObj& font, const DCRef& dc);
// A font that somebody else owns; returns what SelectObject returned (null for a null handle).
HGDIOBJ SelectFontHandle(HFONT font, const DCRef& dc);
void SelectBrush(const GdiObj& brush, const DCRef& dc);
void SelectPen(const GdiObj& pen, const DCRef& dc);
void SelectBitmap(const GdiObj& bitmap, const DCRef& dc);
void SelectBlackBrush(const DCRef& dc);
void SelectNullPen(const DCRef& dc);

void RestoreFont(const DCRef& dc) noexcept;
void RestoreBrush(const DCRef& dc) noexcept;
void RestorePen(const DCRef& dc) noexcept;
void RestoreBitmap(const DCRef& dc) noexcept;

// Text measurement in the selected font; lengths are UTF-16 units, sizes (width, height).
int32_t LineHeight(const DCRef& dc);
SIZE MeasureLines(const wchar_t* text, int32_t length, const DCRef& dc);
SIZE MeasureSingleLine(const wchar_t* text, int32_t length, const DCRef& dc);
SIZE MeasurePrefixedLine(const wchar_t* text, int32_t length, const DCRef& dc);
SIZE MeasureWrapped(const Str& text, const DCRef& dc);
Str TextFace(const DCRef& dc);

// The length of the line that starts at text and the position after its line end (CR, LF or
// CR LF); shared by measuring and drawing of multi-line texts.
int32_t LineLength(const wchar_t* text, int32_t length, int32_t& next);

constexpr int32_t kGradientHorizontal = 1;
constexpr int32_t kGradientVertical = 0;
// direction 1 runs from left to right, anything else from top to bottom.
void FillGradient(const DCRef& dc, const Rect& r, COLORREF first, COLORREF second, int32_t direction);

// Mixes percent of b into a, channel by channel.
COLORREF BlendColor(COLORREF a, COLORREF b, int32_t percent);
