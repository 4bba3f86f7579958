#include "core/Win32.h"
#include <gtest/gtest.h>
#include <string>
#include "core/Error.h"
#include "install/CopyEntry.h"
#include "install/InstallFixture.h"
#include "install/InstallTesting.h"
#include "install/TestPayload.h"
#include "payload/ArchiveBuilder.h"
#include "settings/InstallContext.h"

// A payload entry copied into the installation folder: the names that it never writes, and the small
// files that the copy writes behind itself on threads of their own.
using namespace installtest;

namespace {

// Each of these would write outside the folder, into a device or a stream, or somewhere else than
// it says once Windows has dropped its trailing dots and blanks.
TEST_F(InstallTest, CopyEntryRefusesNamesThatLeaveTheFolder)
{
    const wchar_t* const names[] = {
        L"",
        L"..\\escape.txt",
        L"bin\\..\\..\\escape.txt",
        L"C:\\x",
        L"\\x",
        L"/x",
        L"\\\\?\\C:\\x",
        L"\\\\server\\share\\x",
        L"x:stream",
        L"a\\.\\b",
        L"...",
        L". .",
        L"a.\\b",
        L"a \\b",
        L"a\\",
        L"a\\\\b",
        L"nul",
        L"bin\\COM1.txt",
        L"LPT9",
        L"aux.dll",
        L"a*b",
        L"a?b",
        L"a\"b",
        L"a<b",
        L"a>b",
        L"a|b",
        L"a\x01"
        L"b",
    };
    ScriptedProgress progress;
    const std::wstring destination = root + L"\\destination.bin";
    for (const wchar_t* name : names) {
        int32_t code = 0;
        std::wstring subject;
        try {
            CopyEntry(progress, Str::FromText(name), Str::FromText(destination.c_str()));
        } catch (const Error& error) {
            code = error.Code();
            subject = error.Text() ? error.Text() : L"";
        }
        EXPECT_EQ(code, -300) << name;
        EXPECT_EQ(subject, name);
        EXPECT_FALSE(Exists(destination)) << name;
    }
    EXPECT_TRUE(progress.alerts.empty());
    EXPECT_FALSE(Exists(root + L"\\escape.txt"));
    CopyEntry(progress, Str::FromText(L"bin\\a.dll"), Str::FromText(destination.c_str()));
    EXPECT_EQ(ReadFileBytes(destination), TestEntry(L"bin\\a.dll").content);
}

// Enough small files for the copy to write them on threads of its own, in a few folders, each with
// its own bytes and time.
class ManySmallFilesTest : public OwnPayloadTest {
protected:
    static constexpr int kFiles = 200;

    static std::wstring Name(int i) { return L"f" + std::to_wstring(i % 4) + L"\\file" + std::to_wstring(i); }
    static std::string Content(int i) { return std::string(size_t(i * 53 % 3000 + 1), char('a' + i % 26)); }
    static uint64_t Time(int i) { return testpayload::kBaseTime + uint64_t(i) * testpayload::kHour; }

    void SetUp() override
    {
        OwnPayloadTest::SetUp();
        test::ArchiveBuilder builder;
        builder.Add({L"_unsetupu.exe", 1, test::BytesOf("uninstaller"), 11});
        for (int i = 0; i < kFiles; i++) {
            std::string content = Content(i);
            builder.Add({Name(i), 1, test::BytesOf(content), uint32_t(content.size()), Time(i)});
        }
        OpenPayload(builder);
        Prepare();
    }

    // After Reset too: every file, no shortcuts.
    void Prepare()
    {
        Script(L"copy-files=f*");
        gInstall.wantStartMenuShortcut = false;
        gInstall.wantDesktopShortcut = false;
    }
};

TEST_F(ManySmallFilesTest, EveryFileIsWrittenWholeWithItsTime)
{
    Outcome outcome = Run();
    ASSERT_TRUE(outcome.completed) << outcome.errorCode;
    for (int i = 0; i < kFiles; i++) {
        EXPECT_EQ(ReadFileBytes(In(Name(i))), Content(i)) << i;
        EXPECT_EQ(LastWriteTime(In(Name(i))), Time(i)) << i;
    }
    EXPECT_EQ(ReadFileBytes(In(L"_unsetupu.exe")), "uninstaller");
}

// Files that the threads could not write are written again where the question can be asked: on a
// full disk it is asked, Cancel rolls everything back, and nothing the threads wrote stays. A stop
// in the middle of the copy ends it there in the same way.
TEST_F(ManySmallFilesTest, FullDiskAsksAndAStopRollsBackEverything)
{
    ASSERT_NE(GetFileAttributesW(kFullDrive), INVALID_FILE_ATTRIBUTES)
        << "drive T: is missing: run these tests through ctest, whose full-disk entry mounts it";
    installDir = kFullDriveFolder;
    gInstall.installDir = Str::FromText(installDir.c_str());
    ASSERT_TRUE(FillDriveButTwoPages());
    // The files need more than the two pages: first the question whether to go on at all.
    Outcome full = Run({{0, nullptr}, {1, nullptr}});
    DeleteFileW(kFiller);
    EXPECT_TRUE(full.aborted);
    ASSERT_EQ(full.alerts.size(), 3u);
    EXPECT_EQ(full.alerts[0].buttons, L"C&ontinue|+-&Cancel");
    EXPECT_EQ(full.alerts[1].buttons, L"+&Retry|-&Cancel");
    EXPECT_EQ(full.alerts[2].message, kCancelled);
    ExpectNothingLeft();

    Reset();
    Prepare();
    ScriptedProgress progress;
    progress.stopAt = kFiles / 2;
    Outcome stopped = Run(progress);
    EXPECT_TRUE(stopped.aborted);
    EXPECT_EQ(progress.copies.size(), size_t(kFiles / 2 + 1));
    ASSERT_EQ(stopped.alerts.size(), 1u);
    EXPECT_EQ(stopped.alerts[0].message, kCancelled);
    ExpectNothingLeft();
}

}  // namespace
