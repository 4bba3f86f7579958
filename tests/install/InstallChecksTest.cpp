/*
 * Tables of inputs and expected results pin down how two version texts compare and how a byte
 * count reads in English and Polish. The last test runs a whole installation against a filled
 * drive T:, once cancelled and once continued. It relies on the fixture for the clean start, the
 * scripted answers and the cleanup afterwards.
 */
#include "core/Win32.h"
#include <gtest/gtest.h>
#include <string>
#include "core/AppContext.h"
#include "core/Language.h"
#include "install/InstallChecks.h"
#include "install/InstallFixture.h"
#include "install/InstallTesting.h"
#include "settings/InstallContext.h"

// The checks before an installation writes anything, and the figures they show.
using namespace installtest;

namespace {

// The expected result of comparing a with b; order counts only where comparable is true.
struct VersionCase {
    const wchar_t* a;
    const wchar_t* b;
    bool comparable;
    int order;
};

TEST(CompareVersions, ComparesDottedNumbersAsNumbers)
{
    // Digits before a suffix still count, so 1.2.4b is above 1.2.3, while an empty part makes a
    // text incomparable. Fourteen-digit timestamps stay distinct, but twenty nines equal sixteen:
    // huge numbers meet at a ceiling instead of wrapping.
    const VersionCase cases[] = {
        {L"1.10", L"1.9", true, 1},
        {L"1.9", L"1.10", true, -1},
        {L"2", L"2.0.0", true, 0},
        {L"2.0.1", L"2", true, 1},
        {L"010", L"10", true, 0},
        {L"1.2-beta", L"1.2", true, 0},
        {L"1.2.3", L"1.2.4b", true, -1},
        {L"", L"1", false, 0},
        {L"beta", L"1", false, 0},
        {L"1..2", L"1", false, 0},
        {L"1.", L"1", false, 0},
        {L"v2", L"1", false, 0},
        {L"20240101120000", L"20240101110000", true, 1},
        {L"99999999999999999999", L"9999999999999999", true, 0},
    };
    for (const VersionCase& row : cases) {
        // No row expects 7, so a call that returns true without setting order fails.
        int order = 7;
        EXPECT_EQ(CompareVersions(Str::FromText(row.a), Str::FromText(row.b), order), row.comparable)
            << TextOf(Str::FromText(row.a)) << " " << TextOf(Str::FromText(row.b));
        if (row.comparable)
            EXPECT_EQ(order, row.order)
                << TextOf(Str::FromText(row.a)) << " " << TextOf(Str::FromText(row.b));
    }
}

TEST(ByteCountText, RoundsUpToATenthOfTheLargestFittingUnit)
{
    // 12.3 MB is 12897484.8 bytes, so 12897484 still rounds up to 12.3 and one byte more gives
    // 12.4.
    const struct {
        uint64_t bytes;
        const wchar_t* english;
        const wchar_t* polish;
    } cases[] = {
        {0, L"0 KB", L"0 KB"},
        {1, L"0.1 KB", L"0,1 KB"},
        {1024, L"1 KB", L"1 KB"},
        {1025, L"1.1 KB", L"1,1 KB"},
        {839680, L"820 KB", L"820 KB"},
        {1048576, L"1 MB", L"1 MB"},
        {12897484, L"12.3 MB", L"12,3 MB"},
        {12897485, L"12.4 MB", L"12,4 MB"},
        {uint64_t(1536) << 20, L"1.5 GB", L"1,5 GB"},
        {uint64_t(3) << 40, L"3 TB", L"3 TB"},
    };
    for (const auto& row : cases) {
        gUiLanguage = kEnglish;
        EXPECT_EQ(TextOf(ByteCountText(row.bytes)), row.english) << row.bytes;
        gUiLanguage = kPolish;
        EXPECT_EQ(TextOf(ByteCountText(row.bytes)), row.polish) << row.bytes;
    }
}

// An installation that cannot fit asks before it writes anything, Cancel being the default: the
// disk stays as it was. Continue goes on.
TEST_F(InstallTest, AnInstallationThatCannotFitAsksFirst)
{
    ASSERT_NE(GetFileAttributesW(kFullDrive), INVALID_FILE_ATTRIBUTES)
        << "drive T: is missing: run these tests through ctest, whose full-disk entry mounts it";
    // The fixture's helpers read installDir and the engine reads gInstall, so both must name the
    // same folder.
    installDir = kFullDriveFolder;
    gInstall.installDir = Str::FromText(installDir.c_str());
    ASSERT_TRUE(FillDriveLeaving(0));

    // Answers count the buttons from 0, so 1 is Cancel.
    Outcome outcome = Run({{1, nullptr}});

    EXPECT_TRUE(outcome.aborted);
    EXPECT_EQ(AppContext::Current().exitCode, kExitNoSpace);
    ASSERT_EQ(outcome.alerts.size(), 1u);
    EXPECT_EQ(outcome.alerts[0].message.compare(0, 28, L"The disk of\nT:\\Prog\nhas 0 KB"), 0)
        << outcome.alerts[0].message;
    EXPECT_EQ(outcome.alerts[0].buttons, L"C&ontinue|+-&Cancel");
    EXPECT_FALSE(Exists(installDir));

    // Continue: the run goes on, and a disk without a byte free takes not even its journal.
    outcome = Run({{0, nullptr}});
    EXPECT_FALSE(outcome.completed);
    ASSERT_GE(outcome.alerts.size(), 1u);
    EXPECT_EQ(outcome.alerts[0].buttons, L"C&ontinue|+-&Cancel");
    // Run resets the exit code first, so the cancelled run's code cannot linger here.
    EXPECT_NE(AppContext::Current().exitCode, kExitNoSpace);
    DeleteFileW(kFiller);
}

}  // namespace
