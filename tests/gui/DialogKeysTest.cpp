/*
 * Checks that Alt with a label's letter moves the focus to the edit line created after the label
 * and selects its text.
 */
#include "gui/Button.h"
#include "gui/EditLine.h"
#include "gui/ElasticGroup.h"
#include "gui/Label.h"
#include "GuiTestSupport.h"
#include <gtest/gtest.h>

namespace {

// Alt and a label's underlined letter, as the keyboard delivers it to the focused control.
void PressAltMnemonic(Form& form, wchar_t letter)
{
    // Posted, because a sent message would go straight to the window procedure and bypass the
    // message loop. Bit 29 of the last argument says that Alt is down.
    PostMessageW(GetFocus(), WM_SYSCHAR, letter, 0x20000001);
    form.DrainMessages();
}

}  // namespace

TEST(DialogKeys, ALabelsMnemonicFocusesTheControlAfterIt)
{
    TestForm form;
    ElasticGroup* group = new ElasticGroup(false, &form);
    new Button(group, L"&First", 50, L"");
    new Label(group, L"Install &directory:");
    EditLine* field = new EditLine(group);
    field->SetText(L"C:\\Apps");
    Button* last = new Button(group, L"&Last", 51, L"");
    form.SetBounds(Rect{100, 100, 400, 300});
    form.Show();
    last->SetFocus();

    PressAltMnemonic(form, L'd');
    EXPECT_EQ(GetFocus(), field->Handle());
    // Starting values that differ from the expected 0 and 7 show that EM_GETSEL really filled them
    // in.
    DWORD start = 1, end = 0;
    SendMessageW(field->Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 7u);
}
