#include "core/Win32.h"
#include <gtest/gtest.h>
#include <string>
#include "core/Language.h"
#include "install/CopyEntry.h"
#include "core/TestTexts.h"

// Which write failures the user is asked to mend. Wine reports a file held by another program as
// access denied only, so the sharing violation that Windows reports for it is never met by the
// fault tests that hold a real file.
TEST(RetryQuestion, AskedOnlyForWhatTheUserCanMend)
{
    enum class Asked { No, DiskFull, InUse };
    const struct {
        int32_t code;
        Asked asked;
    } cases[] = {
        {ERROR_DISK_FULL, Asked::DiskFull},
        {ERROR_ACCESS_DENIED, Asked::InUse},
        {ERROR_SHARING_VIOLATION, Asked::InUse},
        {ERROR_HANDLE_DISK_FULL, Asked::No},
        {ERROR_LOCK_VIOLATION, Asked::No},
        {ERROR_WRITE_FAULT, Asked::No},
        {ERROR_PATH_NOT_FOUND, Asked::No},
        {ERROR_FILE_NOT_FOUND, Asked::No},
        {ERROR_NOT_ENOUGH_MEMORY, Asked::No},
        {-300, Asked::No},
        {0, Asked::No},
    };
    const Str destination = Str::FromText(L"C:\\Program Files\\Księgowość\\app.exe");
    for (int32_t language : {kPolish, kEnglish}) {
        gUiLanguage = language;
        const std::wstring diskFull =
            language == kPolish ? L"Brak miejsca na dysku docelowym." : L"There is no space";
        const std::wstring inUse =
            (language == kPolish ? L"Plik \"" : L"The file \"") + TextOf(destination) + L"\"\n";
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "code " << c.code << ", language " << language);
            Str question = RetryQuestion(c.code, destination);
            switch (c.asked) {
                case Asked::No:
                    EXPECT_TRUE(question.IsNull());
                    break;
                case Asked::DiskFull:
                    EXPECT_EQ(TextOf(question).substr(0, diskFull.size()), diskFull);
                    break;
                case Asked::InUse:
                    EXPECT_EQ(TextOf(question).substr(0, inUse.size()), inUse);
                    break;
            }
        }
    }
    gUiLanguage = kPolish;
}
