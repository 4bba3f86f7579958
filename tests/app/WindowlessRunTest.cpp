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
        EXPECT_EQ(silent.Ask(kDiskFull.Text(), L"T", kRetryButtons.Text(), AlertIcon::Error), 1) << language;
        EXPECT_EQ(silent.Ask(L"Failed to add a shortcut.", L"T", kContinueButtons.Text(), AlertIcon::Error),
                  0)
            << language;
        EXPECT_EQ(
            silent.Ask(L"Install the older version?", L"T", kDowngradeButtons.Text(), AlertIcon::Warning), 1)
            << language;
    }
    EXPECT_EQ(silent.OwnerWindow(), nullptr);
    gUiLanguage = kPolish;
}
