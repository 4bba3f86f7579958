/*
 * Checks that Pick returns its first text under Polish and its second under English.
 */
#include "core/Language.h"
#include <gtest/gtest.h>

TEST(Language, PicksByTheProcessWideLanguage)
{
    gUiLanguage = kPolish;
    EXPECT_STREQ(L"Tak", Pick(L"Tak", L"Yes"));
    gUiLanguage = kEnglish;
    EXPECT_STREQ(L"Yes", Pick(L"Tak", L"Yes"));
    gUiLanguage = kPolish;
}
