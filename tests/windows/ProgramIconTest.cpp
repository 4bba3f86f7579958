/*
 * Loads one icon resource through two system loaders at six sizes and checks pixels of each
 * result. The loaded handle goes into an IconHandle, and Draw paints it on an in-memory bitmap and
 * returns the measurements as a Drawn. When Draw gives up early, the sizes stay zero, so the width
 * and height checks in the test fail.
 */
#include "core/Win32.h"
#include <gtest/gtest.h>
#include <stdint.h>
#include <memory>
#include <type_traits>
#include "core/SystemLibrary.h"

// The program icon (resource 101, every frame a PNG) as the system loads it for windows, alerts and
// the shell: each frame must decode, keep its transparent corners and draw an opaque picture.
namespace {

constexpr int kProgramIcon = 101;
constexpr uint32_t kGround = 0x00FF00FF;  // magenta, in no frame of the icon

struct IconCloser {
    void operator()(HICON icon) const noexcept { DestroyIcon(icon); }
};
using IconHandle = std::unique_ptr<std::remove_pointer_t<HICON>, IconCloser>;

struct DcCloser {
    void operator()(HDC dc) const noexcept { DeleteDC(dc); }
};
using MemoryDc = std::unique_ptr<std::remove_pointer_t<HDC>, DcCloser>;

struct GdiCloser {
    void operator()(HGDIOBJ object) const noexcept { DeleteObject(object); }
};
using GdiHandle = std::unique_ptr<std::remove_pointer_t<HGDIOBJ>, GdiCloser>;

HICON LoadWithLoadImage(int size)
{
    return static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kProgramIcon), IMAGE_ICON, size, size, 0));
}

HICON LoadWithScaleDown(int size)
{
    using LoadIconWithScaleDownProc = HRESULT(WINAPI*)(HINSTANCE, PCWSTR, int, int, HICON*);
    auto load = reinterpret_cast<LoadIconWithScaleDownProc>(
        reinterpret_cast<void*>(FindSystemFunction(L"Comctl32.dll", "LoadIconWithScaleDown")));
    HICON icon = nullptr;
    // A function that was not found and a failed load both end as null, which the test's
    // ASSERT_TRUE reports.
    if (!load || load(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kProgramIcon), size, size, &icon) != S_OK)
        return nullptr;
    return icon;
}

struct Drawn {
    int colourWidth = 0;
    int colourHeight = 0;
    uint32_t corner = 0;
    uint32_t centre = 0;
};

// Draws the icon at its size on magenta ground and reads back a corner and the centre.
Drawn Draw(HICON icon, int size)
{
    Drawn drawn;
    ICONINFO info = {};
    if (!GetIconInfo(icon, &info))
        return drawn;
    // GetIconInfo creates both bitmaps for the caller, so the handles free them on every return
    // path.
    GdiHandle mask(info.hbmMask);
    GdiHandle colour(info.hbmColor);
    BITMAP bitmap = {};
    if (colour && GetObjectW(colour.get(), sizeof bitmap, &bitmap)) {
        drawn.colourWidth = bitmap.bmWidth;
        drawn.colourHeight = bitmap.bmHeight;
    }

    BITMAPINFO format = {};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = size;
    // A negative height stores the rows from the top down, so pixels[0] is the top left corner and
    // row y starts at y * size.
    format.bmiHeader.biHeight = -size;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    MemoryDc dc(CreateCompatibleDC(nullptr));
    GdiHandle canvas(CreateDIBSection(dc.get(), &format, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!dc || !canvas)
        return drawn;
    auto* pixels = static_cast<uint32_t*>(bits);
    for (int i = 0; i < size * size; i++)
        pixels[i] = kGround;
    HGDIOBJ previous = SelectObject(dc.get(), canvas.get());
    DrawIconEx(dc.get(), 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
    // GDI may batch drawing calls; the flush completes them before the pixels are read straight
    // from memory.
    GdiFlush();
    // A bitmap cannot be deleted while it is selected, and canvas is destroyed before dc, so the
    // old bitmap goes back first.
    SelectObject(dc.get(), previous);
    drawn.corner = pixels[0] & 0x00FFFFFF;
    // For size 20 the index is 10 * 20 + 10 = 210, row 10 and column 10. The mask drops the top
    // byte, which is no part of the colour and would upset the comparison with kGround.
    drawn.centre = pixels[size / 2 * size + size / 2] & 0x00FFFFFF;
    return drawn;
}

}  // namespace

TEST(ProgramIconTest, EveryFrameSizeLoadsAndDrawsWithItsTransparency)
{
    struct Loader {
        const char* name;
        HICON (*load)(int size);
    };
    const Loader loaders[] = {{"LoadImageW", LoadWithLoadImage},
                              {"LoadIconWithScaleDown", LoadWithScaleDown}};
    for (const Loader& loader : loaders) {
        for (int size : {16, 20, 24, 32, 48, 256}) {
            SCOPED_TRACE(testing::Message() << loader.name << " at " << size << " px");
            IconHandle icon(loader.load(size));
            ASSERT_TRUE(icon);
            Drawn drawn = Draw(icon.get(), size);
            EXPECT_EQ(drawn.colourWidth, size);
            EXPECT_EQ(drawn.colourHeight, size);
            EXPECT_EQ(drawn.corner, kGround);
            EXPECT_NE(drawn.centre, kGround);
        }
    }
}
