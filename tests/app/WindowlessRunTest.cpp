#include "app/WindowlessRun.h"
#include <gtest/gtest.h>
#include "core/Language.h"
#include "install/InstallTexts.h"

// Nobody answers a silent installation: a Retry question would ask for ever, so it is cancelled
// (the installation fails and is rolled back); the shortcut question goes on without the shortcut;
// the downgrade question keeps the newer version.
TEST(SilentProgress, AnswersWhatCannotLoopAndLosesNothing)
{
    SilentProgress silent;
    for (int32_t language : {kPolish, kEnglish}) {
        gUiLanguage = language;
        EXPECT_EQ(silent.Ask(kDiskFull.Text(), L"T", kRetryButtons, AlertIcon::Error), Choice::Cancel)
            << language;
        EXPECT_EQ(silent.Ask(L"Failed to add a shortcut.", L"T", kContinueButtons, AlertIcon::Error),
                  Choice::Continue)
            << language;
        EXPECT_EQ(silent.Ask(L"Install the older version?", L"T", kDowngradeButtons, AlertIcon::Warning),
                  Choice::No)
            << language;
        EXPECT_EQ(silent.Ask(L"Not enough space.", L"T", kContinueAnywayButtons, AlertIcon::Warning),
                  Choice::Cancel)
            << language;
    }
    EXPECT_EQ(silent.OwnerWindow(), nullptr);
    gUiLanguage = kPolish;
}
