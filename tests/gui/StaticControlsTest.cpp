#include "core/Win32.h"
#include <gtest/gtest.h>
#include "gui/ControlTestSupport.h"
#include "gui/Label.h"
#include "gui/StaticIcon.h"
#include "gui/StaticText.h"

namespace {

using StaticControlsTest = ControlTest;

TEST_F(StaticControlsTest, LabelMnemonicTakesNoRoomAndTwoUnitsAreAdded)
{
    for (int32_t dpi : {96, 144}) {
        SCOPED_TRACE(dpi);
        UseDpi(dpi);
        auto* label = new Label(root, L"Install &directory:");
        // Measured without the "&", which marks the mnemonic and is not drawn.
        const SIZE plain = TextExtent(*label, L"Install directory:");
        ::SizeLimits limits = label->SizeLimits();
        EXPECT_EQ(plain.cx + MulDiv(2, dpi, 96), limits.minWidth);
        EXPECT_EQ(limits.minWidth, limits.maxWidth);
        EXPECT_EQ(plain.cy, limits.minHeight);

        label->padX = 4;
        label->padY = 2;
        limits = label->SizeLimits();
        // Padding counts on both sides and is scaled before doubling: at 144 dpi the extra width
        // is 3 + 2 * 6 = 15.
        EXPECT_EQ(plain.cx + MulDiv(2, dpi, 96) + 2 * MulDiv(4, dpi, 96), limits.maxWidth);
        EXPECT_EQ(plain.cy + 2 * MulDiv(2, dpi, 96), limits.maxHeight);
        delete label;
    }
}

TEST_F(StaticControlsTest, EmptyLabelIsOneLineHigh)
{
    auto* label = new Label(root, L"");
    ::SizeLimits limits = label->SizeLimits();
    // No text leaves just the two added units.
    EXPECT_EQ(2, limits.minWidth);
    EXPECT_EQ(TextExtent(*label, L"Wy").cy, limits.minHeight);
}

TEST_F(StaticControlsTest, LabelIsCentredInATallerRow)
{
    auto* label = new Label(root, L"Folder:");
    const int32_t height = label->SizeLimits().minHeight;
    // The 11 spare pixels are halved and rounded down, giving 5 above and 6 below.
    label->SetBounds({10, 20, 200, 20 + height + 11});
    const Rect placed = PlacedRect(*label);
    EXPECT_EQ(10, placed.left);
    EXPECT_EQ(200, placed.right);
    EXPECT_EQ(20 + 5, placed.top);
    EXPECT_EQ(20 + 5 + height, placed.bottom);
}

TEST_F(StaticControlsTest, HiddenLabelIgnoresItsMnemonic)
{
    auto* label = new Label(root, L"&Folder:");
    // SS_NOPREFIX makes the static control treat "&" as plain text, so a hidden label does not
    // claim its letter.
    const auto style = [label] { return GetWindowLongW(label->Handle(), GWL_STYLE); };
    EXPECT_EQ(0, style() & SS_NOPREFIX);
    label->Hide();
    EXPECT_NE(0, style() & SS_NOPREFIX);
    label->Show();
    EXPECT_EQ(0, style() & SS_NOPREFIX);
    EXPECT_NE(0, style() & WS_VISIBLE);
}

TEST_F(StaticControlsTest, StaticIconIsCentredAcrossAndStaysAtTheTop)
{
    auto* icon = new StaticIcon(root);
    icon->iconWidth = 32;
    icon->iconHeight = 32;
    ::SizeLimits limits = icon->SizeLimits();
    EXPECT_EQ(32, limits.minWidth);
    EXPECT_EQ(32, limits.maxHeight);
    icon->SetBounds({0, 10, 101, 110});
    const Rect placed = PlacedRect(*icon);
    // (101 - 32) / 2 rounds down to 34; the spare height stays below the icon.
    EXPECT_EQ(34, placed.left);
    EXPECT_EQ(66, placed.right);
    EXPECT_EQ(10, placed.top);
    EXPECT_EQ(42, placed.bottom);
}

TEST_F(StaticControlsTest, StaticTextWrapsAtSixtyAverageCharacters)
{
    const wchar_t* message =
        L"The installation folder could not be created because the disk is full or write protected. "
        L"Free some space on the disk or choose another folder, then try once more; "
        L"the files copied so far will be removed again.";
    auto* text = new StaticText(root, message);
    text->wrapWidth = -60;
    const int32_t wrap =
        (TextExtent(*text, L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz").cx + 26) * 60 / 52;
    const int32_t line = TextExtent(*text, L"Wy").cy;
    ::SizeLimits limits = text->SizeLimits();
    EXPECT_LE(limits.minWidth, wrap);
    EXPECT_GT(limits.minWidth, wrap - TextExtent(*text, L"protected.").cx - 10);
    EXPECT_GE(limits.minHeight, 3 * line);
    EXPECT_EQ(0, limits.minHeight % line);
    EXPECT_EQ(limits.minWidth, limits.maxWidth);
    EXPECT_EQ(limits.minHeight, limits.maxHeight);

    text->wrapWidth = 150;
    EXPECT_LE(text->SizeLimits().minWidth, 150);
}

TEST_F(StaticControlsTest, StaticTextWithoutWrappingKeepsItsLines)
{
    // Without a wrap width only the line break splits the text, and the widest line sets the
    // width.
    auto* text = new StaticText(root, L"a\r\nwider line");
    const int32_t line = TextExtent(*text, L"Wy").cy;
    ::SizeLimits limits = text->SizeLimits();
    EXPECT_EQ(2 * line, limits.minHeight);
    EXPECT_EQ(TextExtent(*text, L"wider line").cx, limits.minWidth);

    text->padX = 3;
    text->padY = 2;
    limits = text->SizeLimits();
    EXPECT_EQ(TextExtent(*text, L"wider line").cx + 6, limits.minWidth);
    EXPECT_EQ(2 * line + 4, limits.minHeight);
    text->SetBounds({10, 10, 110, 60});
    const Rect placed = PlacedRect(*text);
    EXPECT_EQ(13, placed.left);
    EXPECT_EQ(12, placed.top);
    // The padding of 3 applies left and right and that of 2 at the top, while the bottom edge
    // stays at 60.
    EXPECT_EQ(107, placed.right);
    EXPECT_EQ(60, placed.bottom);
}

}  // namespace
