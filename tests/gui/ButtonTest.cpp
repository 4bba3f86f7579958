/*
 * Compares the sizes that buttons and check marks report with values computed from their own
 * measured text, and checks the default frame, tooltip and check state. The expected button sizes
 * use dialog units, a quarter of the average character width across and an eighth of the text
 * height down, rounded to the nearest pixel.
 */
#include "core/Win32.h"
#include <gtest/gtest.h>
#include "gui/Button.h"
#include "gui/CheckMark.h"
#include "gui/ControlTestSupport.h"

namespace {

using ButtonTest = ControlTest;

TEST_F(ButtonTest, ShortLabelTakesTwelveAndAHalfAverageCharacters)
{
    for (int32_t dpi : {96, 144}) {
        SCOPED_TRACE(dpi);
        UseDpi(dpi);
        auto* ok = new Button(root, L"OK", IDOK, L"");
        const int32_t average = AverageCharWidth(*ok);
        const int32_t textHeight = TextExtent(*ok, L"OK").cy;
        ::SizeLimits limits = ok->SizeLimits();
        // An average of 7 gives 352 / 4 = 88, which is 87.5 rounded up.
        EXPECT_EQ((50 * average + 2) / 4, limits.minWidth);
        // Makes sure this label is short enough for the fixed minimum to decide, not the text rule
        // of the next test.
        EXPECT_GT(limits.minWidth, TextExtent(*ok, L"OK").cx + 4 * average);
        EXPECT_EQ((14 * textHeight + 4) / 8, limits.minHeight);
        EXPECT_EQ(limits.minWidth, limits.maxWidth);
        EXPECT_EQ(limits.minHeight, limits.maxHeight);
        delete ok;
    }
}

TEST_F(ButtonTest, LongLabelTakesItsTextAndFourAverageCharacters)
{
    const wchar_t* label = L"Install for &all users of this computer";
    auto* button = new Button(root, label, 7, L"Restarts the installer.");
    // Without prefix processing the "&" counts like any other character.
    const int32_t text = TextExtent(*button, label).cx;
    EXPECT_EQ(text + 4 * AverageCharWidth(*button), button->SizeLimits().minWidth);
    EXPECT_STREQ(L"Restarts the installer.", button->tooltip.Text());
}

TEST_F(ButtonTest, PaddingReplacesTheTextRules)
{
    UseDpi(144);
    auto* button = new Button(root, L"OK", 7, L"");
    button->padX = 24;
    const SIZE text = TextExtent(*button, L"OK");
    ::SizeLimits limits = button->SizeLimits();
    // Padding is given for 96 dpi and applied on both sides, so 24 becomes 36 at 144 dpi. The
    // height keeps its own rule until padY is set.
    EXPECT_EQ(text.cx + 2 * 36, limits.minWidth);
    EXPECT_EQ((14 * text.cy + 4) / 8, limits.minHeight);
    button->padY = 2;
    EXPECT_EQ(text.cy + 2 * 3, button->SizeLimits().minHeight);
}

TEST_F(ButtonTest, OnlyOkAndYesGetTheDefaultFrame)
{
    for (int32_t id : {IDOK, IDCANCEL, IDYES, IDNO, 50}) {
        SCOPED_TRACE(id);
        auto* button = new Button(root, L"X", id, L"");
        // The low four bits of a button's style hold its type.
        const bool isDefault = (GetWindowLongW(button->Handle(), GWL_STYLE) & 0xF) == BS_DEFPUSHBUTTON;
        EXPECT_EQ(id == IDOK || id == IDYES, isDefault);
        EXPECT_EQ(id, GetDlgCtrlID(button->Handle()));
        EXPECT_TRUE(button->tooltip.IsEmpty());
    }
}

TEST_F(ButtonTest, CheckMarkKeepsItsStateAndAddsTheBox)
{
    auto* checked = new CheckMark(root, L"&Desktop shortcut", 10, true);
    auto* cleared = new CheckMark(root, L"Start menu", 11, false);
    EXPECT_EQ(BST_CHECKED, checked->SendMsg(BM_GETCHECK, 0, 0));
    EXPECT_EQ(BST_UNCHECKED, cleared->SendMsg(BM_GETCHECK, 0, 0));

    const SIZE text = TextExtent(*checked, L"&Desktop shortcut");
    ::SizeLimits limits = checked->SizeLimits();
    EXPECT_EQ(text.cx + 20, limits.minWidth);
    EXPECT_EQ(text.cy, limits.minHeight);
    EXPECT_EQ(limits.minWidth, limits.maxWidth);

    root->SizeLimits();
    root->SetBounds({0, 0, 300, 100});
    // The box starts checked, so a single click has to clear it.
    checked->SendMsg(BM_CLICK, 0, 0);
    EXPECT_EQ(BST_UNCHECKED, checked->SendMsg(BM_GETCHECK, 0, 0));
}

}  // namespace
