/*
 * Checks how the single-line and multi-line edit controls size themselves, which keys they report
 * to their parent and which they claim from the dialog manager. The size tests measure text in the
 * control's own font, work out the expected limits from it and compare them with the reported
 * limits and the placed windows. The key tests send messages directly to the controls, so no
 * message loop or real keyboard takes part.
 */
#include "core/Win32.h"
#include <gtest/gtest.h>
#include <vector>
#include "gui/Button.h"
#include "gui/ControlTestSupport.h"
#include "gui/EditLine.h"
#include "gui/EditText.h"
#include "gui/Space.h"

namespace {

using EditControlsTest = ControlTest;

TEST_F(EditControlsTest, EditLineTakesTheRowButNeverLessThanSevenLetters)
{
    // SetUp has already chosen 96 DPI; this replaces the DPI and fonts and keeps the root group.
    // It comes before the controls are created and measured.
    UseDpi(144);
    auto* row = new ElasticGroup(true, root);
    auto* field = new EditLine(row);
    new Space(row, 10, Space::kAny);
    auto* button = new Button(row, L"Browse...", 3, L"");
    const int32_t seven = 7 * TextExtent(*field, L"o").cx;
    // The text height plus 4 pixels at 96 DPI above and below, which is 2 * 6 = 12 at 144.
    const int32_t height = TextExtent(*field, L"Wy").cy + 2 * MulDiv(4, 144, 96);

    ::SizeLimits limits = field->SizeLimits();
    EXPECT_EQ(seven, limits.minWidth);
    EXPECT_EQ(kNoSizeLimit, limits.maxWidth);
    EXPECT_EQ(height, limits.minHeight);
    EXPECT_EQ(height, limits.maxHeight);

    const int32_t buttonWidth = button->SizeLimits().minWidth;
    row->SizeLimits();
    row->SetBounds({0, 0, 500, 40});
    // The space of 10 is 15 pixels at 144 DPI; the field gets what the space and the button leave
    // over.
    EXPECT_EQ(500 - 15 - buttonWidth, PlacedRect(*field).Width());
    // A row of 20 pixels is too narrow for its children, and the field still keeps its minimum
    // width.
    row->SetBounds({0, 0, 20, 40});
    EXPECT_EQ(seven, PlacedRect(*field).Width());
}

TEST_F(EditControlsTest, EditTextOfTwentyLinesNeverStretches)
{
    auto* box = new EditText(root, L"&Licence");
    box->minLines = 20;
    box->maxLines = 20;
    // Equal minLines and maxLines make both height limits the same. The 4 pixels above and below
    // are unscaled, as the fixture runs at 96 DPI.
    const int32_t height = 20 * TextExtent(*box, L"Wy").cy + 2 * 4;
    ::SizeLimits limits = box->SizeLimits();
    EXPECT_EQ(height, limits.minHeight);
    EXPECT_EQ(height, limits.maxHeight);
    EXPECT_EQ(50, limits.minWidth);
    EXPECT_EQ(kNoSizeLimit, limits.maxWidth);

    root->SizeLimits();
    // Far more height than twenty lines need: the box must leave it unused while still taking the
    // full width.
    root->SetBounds({0, 0, 300, 2000});
    EXPECT_EQ(height, PlacedRect(*box).Height());
    EXPECT_EQ(300, PlacedRect(*box).Width());
    EXPECT_STREQ(L"&Licence", box->tooltip.Text());
    EXPECT_NE(0, GetWindowLongW(box->Handle(), GWL_STYLE) & ES_MULTILINE);
}

// The form that records what its edit line tells it.
class NotifiedForm : public Form {
public:
    NotifiedForm() : Form(kFormDialog | kFormNoTooltip, L"Control Test", nullptr, 1) {}
    // The field's own codes; the native EN_ notifications are not looked at.
    void OnCommand(Message& m) override
    {
        // The high word of wParam is the notification code. The filter relies on kEditNotifyUp
        // being the lowest of the field's own codes and above the native ones.
        if (HIWORD(m.wParam) >= kEditNotifyUp)
            codes.push_back(HIWORD(m.wParam));
    }
    std::vector<int32_t> codes;
};

TEST(EditLineKeys, ArrowsAndKeptKeysReachTheParentAsCodes)
{
    NotifiedForm form;
    auto* field = new EditLine(new ElasticGroup(false, &form));
    field->SetText(L"C:\\Program Files");
    // Puts the caret behind "C:\", so that the x typed later lands at a known place.
    SendMessageW(field->Handle(), EM_SETSEL, 3, 3);
    SendMessageW(field->Handle(), WM_KEYDOWN, VK_UP, 0);
    SendMessageW(field->Handle(), WM_KEYDOWN, VK_DOWN, 0);
    SendMessageW(field->Handle(), WM_CHAR, VK_TAB, 0);
    SendMessageW(field->Handle(), WM_CHAR, VK_RETURN, 0);
    SendMessageW(field->Handle(), WM_CHAR, VK_ESCAPE, 0);
    SendMessageW(field->Handle(), WM_CHAR, L'x', 0);
    EXPECT_EQ((std::vector<int32_t>{kEditNotifyUp, kEditNotifyDown, kEditNotifyTab, kEditNotifyEnter,
                                    kEditNotifyEscape}),
              form.codes);
    // Only the x was inserted, so Tab, Enter and Escape were reported without also changing the
    // text.
    EXPECT_STREQ(L"C:\\xProgram Files", field->GetText().Text());
}

struct DlgCodeCase {
    const char* name;
    bool multiLine;
    int32_t wantedKeys;
    UINT message;
    WPARAM key;
    // 0 is a real answer here, leaving the key to the dialog, so the marker for the native answer
    // has to be negative.
    LRESULT expected;  // -1: the native answer
};

const DlgCodeCase kDlgCodeCases[] = {
    {"line keeps Enter by its bit", false, kWantEnter, WM_KEYDOWN, VK_RETURN, DLGC_WANTALLKEYS},
    {"line keeps Escape as a character", false, kWantEscape, WM_CHAR, VK_ESCAPE, DLGC_WANTALLKEYS},
    {"line keeps the arrows by bit 8", false, kWantUpDown, WM_KEYUP, VK_DOWN, DLGC_WANTALLKEYS},
    {"line leaves Tab without its bit", false, kWantEnter, WM_KEYDOWN, VK_TAB, -1},
    {"line wants nothing without bits", false, 0, WM_KEYDOWN, VK_RETURN, -1},
    {"box leaves Tab to the dialog", true, 0, WM_KEYDOWN, VK_TAB, 0},
    {"box leaves Enter to the dialog", true, 0, WM_CHAR, VK_RETURN, 0},
    {"box keeps Tab by its bit", true, kWantTab, WM_KEYDOWN, VK_TAB, DLGC_WANTALLKEYS},
    {"box answers natively for Escape", true, 0, WM_KEYDOWN, VK_ESCAPE, -1},
};

TEST_F(EditControlsTest, DialogCodesFollowTheWantedKeys)
{
    auto* line = new EditLine(root);
    auto* box = new EditText(root, L"");
    for (const DlgCodeCase& c : kDlgCodeCases) {
        SCOPED_TRACE(c.name);
        Control* field = c.multiLine ? static_cast<Control*>(box) : line;
        // Both controls are reused from case to case, so the bits are set anew each time,
        // including to 0.
        if (c.multiLine)
            box->wantedKeys = c.wantedKeys;
        else
            line->wantedKeys = c.wantedKeys;
        MSG msg = {field->Handle(), c.message, c.key, 0, 0, {0, 0}};
        // Asks as the dialog manager does, with the key in wParam and the pending message in
        // lParam.
        LRESULT answer = SendMessageW(field->Handle(), WM_GETDLGCODE, c.key, reinterpret_cast<LPARAM>(&msg));
        if (c.expected >= 0) {
            EXPECT_EQ(c.expected, answer);
        } else {
            EXPECT_NE(0, answer & DLGC_HASSETSEL);  // the edit control's own answer
            // A native multi-line edit control asks for all keys by itself, so the missing flag
            // proves something only for the single line.
            if (!c.multiLine)
                EXPECT_EQ(0, answer & DLGC_WANTALLKEYS);
        }
    }
}

}  // namespace
