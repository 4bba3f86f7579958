/*
 * Feeds two entries through a CopyMeter and checks the running totals that reach a scripted
 * progress.
 */
#include "core/Win32.h"
#include <gtest/gtest.h>
#include <stdint.h>
#include <vector>
#include "core/Str.h"
#include "install/CopyMeter.h"
#include "install/InstallTesting.h"

using namespace installtest;

namespace {

TEST(CopyMeter, CountsPiecesWithinTheirEntry)
{
    ScriptedProgress progress;
    {
        CopyMeter meter(progress, 15);
        meter.Next(Str::FromText(L"a"), 10);
        meter.Advance(4);
        meter.Advance(4);
        // A retried write counts the entry from its start again.
        meter.Restart();
        meter.Advance(4);
        meter.Advance(4);
        meter.Advance(4);
        meter.Next(Str::FromText(L"b"), 5);
        meter.Advance(2);
        meter.Finish();
    }
    // Restart reports nothing itself, but takes the total back to 0, so 4 and 8 come again; the
    // third piece would make 12 and is held at the entry's 10. The second entry starts from 10,
    // and Finish fills up to 15.
    const std::vector<uint64_t> expected = {0, 4, 8, 4, 8, 10, 10, 12, 15};
    ASSERT_EQ(progress.copies.size(), expected.size());
    for (size_t i = 0; i < expected.size(); i++)
        EXPECT_EQ(progress.copies[i].done, expected[i]) << i;
    EXPECT_EQ(progress.copies[5].entry, L"a");
    EXPECT_EQ(progress.copies[6].entry, L"b");
    EXPECT_EQ(progress.copyEnds, 1);
}

}  // namespace
