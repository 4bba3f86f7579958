/*
 * Checks what ShowError puts on screen for a memory error, for a system error with an owner, and
 * when no window can be made. An AlertDriver is created before each ShowError call with the input
 * that dismisses the alert, and records what it saw for the checks afterwards. The language and
 * the application context are process-wide, so whatever a test changes is put back.
 */
#include "core/Win32.h"
#include <gtest/gtest.h>
#include <string>
#include "core/AppContext.h"
#include "core/Error.h"
#include "core/ErrorMessage.h"
#include "core/Language.h"
#include "gui/AlertDriver.h"
#include "gui/ErrorReport.h"
#include "gui/Form.h"

namespace {

class ErrorReportTest : public ::testing::Test {
protected:
    // Runs even when an ASSERT leaves the test early, so the language cannot carry over into the
    // next test.
    void TearDown() override { gUiLanguage = savedLanguage; }

    // Read while the fixture is constructed, before the test body changes the language.
    int32_t savedLanguage = gUiLanguage;
};

TEST_F(ErrorReportTest, MemoryErrorReadsAsTheFixedSentence)
{
    struct Case {
        int32_t language;
        const wchar_t* sentence;
    };
    const Case cases[] = {
        {kPolish, L"Brak pamięci. Operacja nie może być wykonana."},
        {kEnglish, L"Out of memory. Operation could not be completed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        gUiLanguage = c.language;
        AlertDriver driver({{Input::Escape}});
        ShowError(L"Install failed", nullptr, MemoryError());
        // The recorded fields mean something only if the alert was seen in time, so the test stops
        // here otherwise.
        ASSERT_FALSE(driver.timedOut);
        EXPECT_EQ(c.sentence, driver.seen.message);
        EXPECT_EQ(L"Install failed", driver.seen.title);
        EXPECT_EQ(L"OK", driver.seen.buttons);
        EXPECT_TRUE(driver.seen.focusedIsDefault);
        EXPECT_FALSE(driver.seen.closeGreyed);
    }
}

TEST_F(ErrorReportTest, OtherErrorsShowTheirMessageOverTheOwner)
{
    gUiLanguage = kEnglish;
    Form owner(kFormDialog | kFormNoTooltip, L"Report Owner", nullptr, 1);
    const WinError error(ERROR_ACCESS_DENIED, L"C:\\Program Files\\App\\app.exe");
    AlertDriver driver({{Input::CloseBox}}, owner.Handle());
    ShowError(L"Error - Tarnwell", &owner, error);
    ASSERT_FALSE(driver.timedOut);
    // The expected text is built from the same error, because the system's wording depends on its
    // language.
    EXPECT_EQ(ErrorMessage(error).Text(), driver.seen.message);
    EXPECT_EQ(owner.Handle(), driver.seen.ownerWindow);
    EXPECT_TRUE(driver.seen.hasIcon);
}

TEST_F(ErrorReportTest, AnAlertThatCannotBeBuiltIsDroppedQuietly)
{
    // Without the application context no window can be made.
    AppContext& context = AppContext::Current();
    // Saved before the teardown, since Build needs it to restore the context.
    const HINSTANCE instance = context.instance;
    AppContext::Teardown(context);
    AlertDriver driver({{Input::Escape}});
    ShowError(L"Error", nullptr, WinError(ERROR_FILE_NOT_FOUND));
    // The context is rebuilt before the checks, so that a failed check leaves it usable for later
    // tests.
    AppContext::Build(context, instance);
    EXPECT_FALSE(driver.seen.seen);
    EXPECT_EQ(nullptr, FindAlert(false));
    EXPECT_EQ(instance, AppContext::Instance());
}

}  // namespace
