#include "core/Win32.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "core/Language.h"
#include "install/InstallProgress.h"
#include "install/InstallTexts.h"
#include "core/TestTexts.h"

// The engine reads a question's choice, the alert shows texts: in both languages each button has its
// choice, Enter gives the default that the question means, and Escape or the close box the answer
// that loses nothing.
TEST(ButtonList, EveryButtonHasItsChoiceInBothLanguages)
{
    const struct {
        const char* name;
        const ButtonList& buttonList;
        Choice byDefault;
        Choice wayOut;
    } cases[] = {
        {"retry", kRetryButtons, Choice::Retry, Choice::Cancel},
        {"shortcut", kContinueButtons, Choice::Continue, Choice::Cancel},
        {"downgrade", kDowngradeButtons, Choice::No, Choice::No},
        {"continue anyway", kContinueAnywayButtons, Choice::Cancel, Choice::Cancel},
    };
    for (const auto& c : cases) {
        for (const wchar_t* texts : {c.buttonList.texts.polish, c.buttonList.texts.english}) {
            SCOPED_TRACE(testing::Message() << c.name << " " << testing::PrintToString(std::wstring(texts)));
            std::vector<std::wstring> items = SplitText(texts, L'|');
            ASSERT_LE(items.size(), size_t(ButtonList::kMaxButtons));
            int byDefault = -1;
            int wayOut = -1;
            for (int position = 0; position < ButtonList::kMaxButtons; position++) {
                const bool shown = position < int(items.size());
                EXPECT_EQ(shown, c.buttonList.ChoiceAt(position) != Choice::None) << position;
                if (!shown)
                    continue;
                EXPECT_EQ(c.buttonList.PositionOf(c.buttonList.ChoiceAt(position)), position);
                const std::wstring marks =
                    items[position].substr(0, items[position].find_first_not_of(L"+-"));
                if (marks.find(L'+') != std::wstring::npos)
                    byDefault = position;
                if (marks.find(L'-') != std::wstring::npos)
                    wayOut = position;
            }
            EXPECT_EQ(c.buttonList.ChoiceAt(byDefault), c.byDefault);
            EXPECT_EQ(c.buttonList.ChoiceAt(wayOut), c.wayOut);
        }
    }
    EXPECT_EQ(kRetryButtons.ChoiceAt(-1), Choice::None);
    EXPECT_EQ(kRetryButtons.PositionOf(Choice::None), -1);
    EXPECT_EQ(kRetryButtons.PositionOf(Choice::Yes), -1);
}
