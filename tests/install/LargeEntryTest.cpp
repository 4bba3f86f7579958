#include "core/Win32.h"
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>
#include "settings/InstallContext.h"
#include "core/Error.h"
#include "core/Language.h"
#include "install/CopyEntry.h"
#include "install/CopyMeter.h"
#include "install/InstallTesting.h"
#include "payload/ArchiveBuilder.h"
#include "payload/PayloadArchive.h"
#include "payload/format/PieceDecoder.h"
#include "payload/format/RunEncoder.h"

using namespace installtest;

namespace {

constexpr uint64_t kStoredTime = 0x01D5A1B2C3D4E5F6ull;
const wchar_t kFullDriveFile[] = L"T:\\large.bin";

// More than three pieces, half of it noise, so that a copy of it ends on a full disk of 256 KiB.
std::string LargeContent()
{
    std::mt19937 random(16);
    std::string content;
    const size_t size = 3 * ArchiveFormat::PieceDecoder::kOutputPiece + 4321;
    while (content.size() < size) {
        size_t run = 1 + random() % 3000;
        bool noise = random() % 2 == 0;
        char letter = char('a' + random() % 26);
        for (size_t i = 0; i < run && content.size() < size; i++)
            content.push_back(noise ? char(random()) : letter);
    }
    return content;
}

test::Bytes RunCoded(const std::string& content)
{
    test::Bytes runs;
    ArchiveFormat::EncodeRuns(reinterpret_cast<const uint8_t*>(content.data()), content.size(), runs,
                              2 * content.size());
    return runs;
}

// Entries too large for one piece, copied piece by piece straight into their files.
class LargeEntryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        content = new std::string(LargeContent());
        const test::Bytes bytes = test::BytesOf(*content);
        const uint32_t size = uint32_t(bytes.size());
        block =
            new test::Bytes(test::ArchiveBuilder()
                                .Add({L"deflated.bin", 1, test::Deflated(bytes, 15), size, kStoredTime})
                                .Add({L"runs.bin", 0, RunCoded(*content), size, kStoredTime})
                                .Add({L"raw.bin", 1, bytes, size, kStoredTime})
                                .Add({L"damaged.bin", 1, test::Deflated(bytes, 15), size, kStoredTime, false})
                                .End()
                                .bytes);
        PayloadArchive::OpenBlock(block->data(), uint32_t(block->size()), L"large entries");
    }

    static void TearDownTestSuite()
    {
        PayloadArchive::Release();
        delete block;
        delete content;
    }

    void SetUp() override
    {
        folder = TempFolder() + L"\\tarnwell-large-entries";
        RemoveTree(folder);
        DeleteFileW(kFullDriveFile);
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
        gUiLanguage = kEnglish;
        gInstall.title = Str::FromText(L"Large Setup");
    }

    void TearDown() override
    {
        RemoveTree(folder);
        DeleteFileW(kFullDriveFile);
    }

    void Copy(ScriptedProgress& progress, const wchar_t* entry, const std::wstring& destination)
    {
        CopyEntry(progress, Str::FromText(entry), Str::FromText(destination.c_str()));
    }

    static std::string* content;
    static test::Bytes* block;
    std::wstring folder;
};

std::string* LargeEntryTest::content = nullptr;
test::Bytes* LargeEntryTest::block = nullptr;

TEST_F(LargeEntryTest, EveryMethodIsInstalledByteForByteOverAnOldFileAndIntoANewOne)
{
    ScriptedProgress progress;
    for (const wchar_t* entry : {L"deflated.bin", L"runs.bin", L"raw.bin"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(entry)));
        const std::wstring fresh = folder + L"\\fresh-" + entry;
        const std::wstring existing = folder + L"\\existing-" + entry;
        ASSERT_TRUE(WriteFileBytes(existing, "an older and shorter file"));
        Copy(progress, entry, fresh);
        Copy(progress, entry, existing);
        for (const std::wstring& destination : {fresh, existing}) {
            EXPECT_TRUE(ReadFileBytes(destination) == *content);
            EXPECT_EQ(LastWriteTime(destination), kStoredTime);
        }
    }
    EXPECT_TRUE(progress.alerts.empty());
}

// The check of the stored bytes is complete only after the last piece: by then the file has had
// most of them, and it goes again, the old file it was to replace staying as it was.
TEST_F(LargeEntryTest, DamagedEntryLeavesNothingAndAsksNothing)
{
    ScriptedProgress progress;
    const std::wstring fresh = folder + L"\\fresh.bin";
    const std::wstring existing = folder + L"\\existing.bin";
    ASSERT_TRUE(WriteFileBytes(existing, "the old file"));
    for (const std::wstring& destination : {fresh, existing}) {
        int32_t code = 0;
        try {
            Copy(progress, L"damaged.bin", destination);
        } catch (const CrcError& error) {
            code = error.Code();
        }
        EXPECT_EQ(code, -300);
    }
    EXPECT_FALSE(Exists(fresh));
    EXPECT_EQ(ReadFileBytes(existing), "the old file");
    EXPECT_TRUE(progress.alerts.empty());
    // No temporary file either: with the old file gone, the folder is empty.
    DeleteFileW(existing.c_str());
    EXPECT_TRUE(RemoveDirectoryW(folder.c_str()));
}

// The small drive T: of the full-disk entry of ctest holds a part of the file: the question comes with the
// part written, Retry decodes the entry again from its start, and Cancel leaves no part behind.
TEST_F(LargeEntryTest, FullDiskAsksAndCancelLeavesNothing)
{
    ASSERT_NE(GetFileAttributesW(L"T:\\"), INVALID_FILE_ATTRIBUTES)
        << "drive T: is missing: run these tests through ctest, whose full-disk entry mounts it";
    bool partWritten = false;
    ScriptedProgress progress({{0, [&] { partWritten = Exists(kFullDriveFile); }}, {1, nullptr}});
    bool aborted = false;
    try {
        Copy(progress, L"deflated.bin", kFullDriveFile);
    } catch (const Abort&) {
        aborted = true;
    }
    EXPECT_TRUE(aborted);
    ASSERT_EQ(progress.alerts.size(), 2u);
    for (const SeenAlert& alert : progress.alerts) {
        // clang-format off
        EXPECT_EQ(alert.message,
                  L"There is no space on the destination disk.\n\n"
                  L"You can try to delete some unused files and press the Retry button or cancel installation by pressing the Cancel button.");
        // clang-format on
        EXPECT_EQ(alert.title, L"Large Setup");
    }
    EXPECT_FALSE(partWritten) << "the part written was still there when the question came";
    EXPECT_FALSE(Exists(kFullDriveFile));
}

// Each piece written is counted as it is written, and a stop asked for between two pieces ends the
// copy there, leaving no part of the file.
TEST_F(LargeEntryTest, PiecesAreCountedAndAStopBetweenThemLeavesNothing)
{
    const uint64_t size = content->size();
    const std::wstring destination = folder + L"\\large.bin";
    for (size_t stopAt : {SIZE_MAX, size_t(2)}) {
        ScriptedProgress progress;
        progress.stopAt = stopAt;
        bool aborted = false;
        try {
            CopyMeter meter(progress, size);
            ByteArray buffer;
            meter.Next(Str::FromText(L"deflated.bin"), size);
            CopyEntry(progress, Str::FromText(L"deflated.bin"), Str::FromText(destination.c_str()), buffer,
                      &meter);
            meter.Finish();
        } catch (const Abort&) {
            aborted = true;
        }
        if (stopAt == SIZE_MAX) {
            EXPECT_FALSE(aborted);
            const std::vector<uint64_t> expected = {0, 1u << 20, 2u << 20, 3u << 20, size, size};
            ASSERT_EQ(progress.copies.size(), expected.size());
            for (size_t i = 0; i < expected.size(); i++)
                EXPECT_EQ(progress.copies[i].done, expected[i]) << i;
            EXPECT_TRUE(ReadFileBytes(destination) == *content);
            EXPECT_TRUE(DeleteFileW(destination.c_str()));
        } else {
            EXPECT_TRUE(aborted);
            EXPECT_EQ(progress.copies.size(), stopAt + 1);
            EXPECT_FALSE(Exists(destination));
            EXPECT_TRUE(RemoveDirectoryW(folder.c_str())) << "a part of the file was left";
        }
        EXPECT_EQ(progress.copyEnds, 1);
    }
}

}  // namespace
