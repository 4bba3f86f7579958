/*
 * Shows one alert for each icon kind, takes its picture while its message loop runs, and checks
 * colours and positions afterwards. The driver's timer calls Look on the shown alert; Look
 * repaints it, captures it, measures its children and hands all of it back by value. The checks
 * run after the alert has ended, so they use that record and never the window. Positions are kept
 * in client coordinates, and ClientPixel shifts them into the picture, which starts at the
 * window's outer corner.
 */
#include "core/Win32.h"
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <vector>
#include "gui/AlertDialog.h"
#include "gui/AlertDriver.h"
#include "gui/Control.h"
#include "gui/GdiObj.h"

namespace {

// The pixels of a window, frame included, as the window itself drew them.
struct Shot {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, top row first

    // The caller keeps x and y inside the picture. COLORREF stores red in the lowest byte, the
    // reverse of the pixels here, so the channels are taken apart and put together again:
    // 0x00112233 becomes 0x00332211, which compares directly with GetSysColor.
    COLORREF At(int x, int y) const
    {
        const uint32_t p = pixels[size_t(y) * width + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
};

Shot Capture(HWND window)
{
    Shot shot;
    RECT r;
    GetWindowRect(window, &r);
    shot.width = r.right - r.left;
    shot.height = r.bottom - r.top;
    shot.pixels.resize(size_t(shot.width) * shot.height);
    // The window DC has its origin at the outer corner of the frame, so the copy from 0, 0 takes
    // in the caption and borders; GetDC would start at the client area.
    HDC source = GetWindowDC(window);
    HDC memory = CreateCompatibleDC(source);
    HBITMAP bitmap = CreateCompatibleBitmap(source, shot.width, shot.height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, shot.width, shot.height, source, 0, 0, SRCCOPY);
    // GetDIBits requires that the bitmap is not selected into a device context, so it is taken out
    // before the pixels are read.
    SelectObject(memory, old);
    BITMAPINFO info = {};
    // The negative height asks for the top row first, as At expects. At 32 bits a pixel the rows
    // need no padding, so width times height elements hold the picture exactly.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), shot.width, -shot.height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    GetDIBits(memory, bitmap, 0, shot.height, shot.pixels.data(), &info, DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(window, source);
    return shot;
}

void WriteBmp(const std::wstring& path, const Shot& shot)
{
    FILE* file = _wfopen(path.c_str(), L"wb");
    // A failed assertion returns from this function only; the test is marked as failed, but the
    // caller goes on with its checks.
    ASSERT_NE(nullptr, file) << "cannot write the screenshot";
    const DWORD imageBytes = DWORD(shot.pixels.size() * 4);
    // The pixels follow the two headers directly, at byte 14 + 40 = 54. A shot of 300 by 200 has
    // 240000 image bytes and gives a file of 240054.
    BITMAPFILEHEADER header = {0x4D42,
                               DWORD(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + imageBytes), 0, 0,
                               DWORD(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER))};
    BITMAPINFOHEADER info = {
        sizeof(BITMAPINFOHEADER), shot.width, -shot.height, 1, 32, BI_RGB, imageBytes, 0, 0, 0, 0};
    fwrite(&header, sizeof(header), 1, file);
    fwrite(&info, sizeof(info), 1, file);
    fwrite(shot.pixels.data(), 4, shot.pixels.size(), file);
    fclose(file);
}

// Where a child sits in its alert's client area.
RECT ClientRectOf(HWND child, HWND alert)
{
    RECT r;
    GetWindowRect(child, &r);
    // With a count of 2 the rectangle is converted as its two corner points, from screen to client
    // coordinates.
    MapWindowPoints(nullptr, alert, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Finds the first static child whose style is, or is not, SS_ICON, as the flag asks. Returns null
// when there is none, which Look uses to tell an alert without an icon.
HWND ChildOfClass(HWND alert, bool icon)
{
    for (HWND child = GetWindow(alert, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (_wcsicmp(ClassOf(child).c_str(), L"Static") == 0 &&
            ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) == icon)
            return child;
    return nullptr;
}

// What the test looks at in a shown alert.
struct AlertPicture {
    Shot shot;
    POINT clientOrigin;  // in the shot
    RECT client;
    int dpi;
    int bandTop;  // client y of the line above the button band
    RECT message;
    RECT icon;
    std::vector<RECT> buttons;
    int wrapWidth;  // sixty average characters
    int lineHeight;
};

// Runs inside the alert's own loop, on its thread. The value-initialised result leaves the icon
// rectangle all zero when the alert has no icon.
AlertPicture Look(HWND alert)
{
    AlertPicture p = {};
    // RDW_UPDATENOW has the frame and all children painted before the call returns, and GdiFlush
    // completes batched drawing; otherwise the capture could miss part of it.
    RedrawWindow(alert, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    GdiFlush();
    p.shot = Capture(alert);
    RECT window;
    GetWindowRect(alert, &window);
    POINT origin = {0, 0};
    ClientToScreen(alert, &origin);
    p.clientOrigin = {origin.x - window.left, origin.y - window.top};
    GetClientRect(alert, &p.client);

    HWND text = ChildOfClass(alert, false);
    HDC dc = GetDC(text);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(text, WM_GETFONT, 0, 0)));
    SIZE o = {}, alphabet = {};
    GetTextExtentPoint32W(dc, L"O", 1, &o);
    GetTextExtentPoint32W(dc, L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &alphabet);
    p.dpi = GetDeviceCaps(dc, LOGPIXELSY);
    SelectObject(dc, old);
    ReleaseDC(text, dc);
    p.lineHeight = o.cy;
    // Multiplying before dividing keeps the fraction of the average width: an alphabet of 350
    // pixels gives 376 * 60 / 52 = 433, while rounding to 7 pixels a letter first would give 420.
    p.wrapWidth = (alphabet.cx + 26) * 60 / 52;
    // The band is one text line plus 30 pixels at 96 DPI high. With a line of 15 pixels it starts
    // 45 above the client's bottom edge.
    p.bandTop = p.client.bottom - (o.cy + MulDiv(30, p.dpi, 96));
    p.message = ClientRectOf(text, alert);
    if (HWND icon = ChildOfClass(alert, true))
        p.icon = ClientRectOf(icon, alert);
    for (HWND button : AlertButtons(alert))
        p.buttons.push_back(ClientRectOf(button, alert));
    return p;
}

COLORREF ClientPixel(const AlertPicture& p, int x, int y)
{
    return p.shot.At(p.clientOrigin.x + x, p.clientOrigin.y + y);
}

// The share of a client rectangle's pixels that have the colour.
double ShareOf(const AlertPicture& p, const RECT& r, COLORREF colour)
{
    int matching = 0, all = 0;
    for (int y = r.top; y < r.bottom; y++) {
        for (int x = r.left; x < r.right; x++) {
            matching += ClientPixel(p, x, y) == colour;
            all++;
        }
    }
    // Right and bottom edges are exclusive; an empty rectangle gives 0 instead of a division by
    // zero.
    return all ? double(matching) / all : 0;
}

// clang-format off
const wchar_t kLongMessage[] =
    L"The file C:\\Program Files\\Example Application\\bin\\example.dll could not be written, because another program is using it or the disk is full. "
    L"Close the other programs and free some space, then choose Retry; choose Cancel to stop the installation and remove what was copied so far.";
// clang-format on

struct KindCase {
    AlertIcon icon;
    const char* name;
    const wchar_t* buttonList;
};

const KindCase kKinds[] = {
    {AlertIcon::Warning, "warning", L"+OK"},
    {AlertIcon::Error, "error", L"+Retry|-Cancel"},
    {AlertIcon::Question, "question", L"+Yes|-No"},
    {AlertIcon::Information, "information", L"+OK"},
    {AlertIcon::None, "none", L"Abort|Retry|Ignore|-Cancel"},
};

// Each icon kind with a long message, drawn like the system's message boxes: the message and the
// icon on the window colour, the buttons right-aligned on a face-coloured band under a line.
// With TARNWELL_SCREENSHOT_DIR set, the pictures are also written there for people to look at.
TEST(AlertScreenshot, AlertsLookLikeMessageBoxes)
{
    const char* directory = getenv("TARNWELL_SCREENSHOT_DIR");
    for (const KindCase& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        AlertPicture picture;
        // The driver has to exist before Run, because its timer ticks in Run's loop. One tick
        // observes the alert, a later one takes the picture and the next sends Escape. Being local
        // to the loop body, it is destroyed before the next kind sets up its own.
        AlertDriver driver(
            {{Input::Call, 0, [&picture](HWND alert) { picture = Look(alert); }}, {Input::Escape}});
        AlertDialog::Run(nullptr, kLongMessage, L"Tarnwell", kind.buttonList, kind.icon);
        ASSERT_FALSE(driver.timedOut);
        const AlertPicture& p = picture;
        // The width stays 0 if Look never ran. The other numbers have no initial value, so nothing
        // may read them before this check.
        ASSERT_GT(p.shot.width, 0);
        if (directory) {
            char name[128];
            snprintf(name, sizeof name, "/alert-%s-%ddpi.bmp", kind.name, p.dpi);
            WriteBmp(std::wstring(directory, directory + strlen(directory)) +
                         std::wstring(name, name + strlen(name)),
                     p.shot);
        }

        const COLORREF window = GetSysColor(COLOR_WINDOW);
        const COLORREF face = GetSysColor(COLOR_BTNFACE);
        const COLORREF line = BlendColor(face, GetSysColor(COLOR_BTNSHADOW), 20);
        EXPECT_EQ(window, ClientPixel(p, 1, 1));
        // The samples just above, on and just below bandTop show that the line is exactly one
        // pixel high here.
        EXPECT_EQ(window, ClientPixel(p, 1, p.bandTop - 1));
        EXPECT_EQ(line, ClientPixel(p, 1, p.bandTop));
        EXPECT_EQ(line, ClientPixel(p, p.client.right - 1, p.bandTop));
        EXPECT_EQ(face, ClientPixel(p, 1, p.bandTop + 1));
        EXPECT_EQ(face, ClientPixel(p, p.client.right - 1, p.client.bottom - 1));

        // The message wraps at about sixty average characters and sits on the window colour.
        EXPECT_LE(p.message.right - p.message.left, p.wrapWidth);
        // Together with the upper bound this shows that the text really wraps near the limit: for
        // a wrapWidth of 420 the message must be 316 to 420 pixels wide.
        EXPECT_GT(p.message.right - p.message.left, p.wrapWidth * 3 / 4);
        EXPECT_GE(p.message.bottom - p.message.top, 3 * p.lineHeight);
        EXPECT_LE(p.message.bottom, p.bandTop);
        // More than half background but not all of it: the text is there, on the right colour.
        EXPECT_GT(ShareOf(p, p.message, window), 0.5);
        EXPECT_LT(ShareOf(p, p.message, window), 1.0) << "the message is drawn";
        if (kind.icon != AlertIcon::None) {
            EXPECT_LT(p.icon.right, p.message.left);
            EXPECT_EQ(p.icon.top, p.message.top);
            // GetSystemMetrics answers for the system DPI, so the size is scaled to the alert's:
            // 32 pixels at 96 become 48 at 144.
            EXPECT_EQ(MulDiv(GetSystemMetrics(SM_CXICON), p.dpi, SystemDpi()), p.icon.right - p.icon.left);
        }
        // The buttons sit on the band, right-aligned, in the order of the button list.
        ASSERT_FALSE(p.buttons.empty());
        // AlertButtons sorts by left edge, so the last entry is the rightmost button. Its margin
        // is 8 pixels at 96 DPI and 12 at 144.
        EXPECT_EQ(p.client.right - MulDiv(8, p.dpi, 96), p.buttons.back().right);
        for (const RECT& b : p.buttons) {
            EXPECT_GT(b.top, p.bandTop);
            EXPECT_LE(b.bottom, p.client.bottom - MulDiv(8, p.dpi, 96));
        }
    }
}

}  // namespace
