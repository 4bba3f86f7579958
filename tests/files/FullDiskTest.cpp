#include "files/File.h"
#include <gtest/gtest.h>
#include "core/Error.h"
#include "files/TestFiles.h"

namespace {

// A 256 KiB drive that ctest's entry files_tests_full_disk mounts (tests/own-prefix).
constexpr wchar_t kDrive[] = L"T:\\";
constexpr int32_t kChunk = 4096;
constexpr int32_t kPastCapacity = 1024 * 1024;

const wchar_t* const kNames[] = {L"T:\\big.bin", L"T:\\filler.bin", L"T:\\more.bin"};

class FullDisk : public testing::Test {
protected:
    void SetUp() override
    {
        DWORD attributes = GetFileAttributesW(kDrive);
        ASSERT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            << "drive T: is missing: run these tests through ctest, whose full-disk entry mounts it";
        TearDown();
    }

    void TearDown() override
    {
        for (const wchar_t* name : kNames)
            DeleteFileW(name);
    }

    // Fills the drive to the last byte with a file of its own.
    void FillDrive()
    {
        TestHandle filler(
            CreateFileW(L"T:\\filler.bin", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        ASSERT_NE(INVALID_HANDLE_VALUE, filler.handle);
        std::vector<uint8_t> bytes(kChunk);
        for (int32_t total = 0; total < kPastCapacity; total += kChunk) {
            DWORD written = 0;
            if (!WriteFile(filler.handle, bytes.data(), kChunk, &written, nullptr) || written < kChunk)
                return;
        }
        FAIL() << "drive T: took a whole MiB: it is not the small drive of the full-disk entry of ctest";
    }
};

// Writes chunks until the file raises, and returns what it raised.
Error WriteUntilRaised(File& file)
{
    std::vector<uint8_t> chunk = CountingBytes(kChunk);
    try {
        for (int32_t total = 0; total < kPastCapacity; total += kChunk)
            file.Write(kChunk, chunk.data());
        file.Close();
    } catch (const Error& error) {
        return error;
    }
    return Error();
}

}  // namespace

TEST_F(FullDisk, BufferedWritePastTheCapacityRaisesDiskFullNamingTheFile)
{
    // A buffer that does not divide the drive, so that the last flush only partly fits.
    File file;
    file.Open(Str::FromText(kNames[0]), kFileModeCreate, 100000);
    Error error = WriteUntilRaised(file);
    EXPECT_EQ(ERROR_DISK_FULL, error.Code());
    EXPECT_STREQ(kNames[0], error.Text());

    EXPECT_TRUE(file.Failed());
    uint8_t byte = 0;
    EXPECT_EQ(-3, [&] {
        try {
            file.Write(1, &byte);
        } catch (const Error& e) {
            return e.Code();
        }
        return 0;
    }());
    // A failed file is closed without another attempt to flush.
    EXPECT_NO_THROW(file.Close());
    EXPECT_FALSE(file.IsOpen());
}

// Wine writes what fits and reports success with the shorter count, where Windows fails the call
// with ERROR_DISK_FULL; either way the file must not pass for written.
TEST_F(FullDisk, UnbufferedWriteThatOnlyPartlyFitsRaisesWriteFault)
{
    std::vector<uint8_t> bytes = CountingBytes(300 * 1024);
    File file = File::CreateBinary(kNames[0]);
    Error error;
    try {
        file.Write(static_cast<int32_t>(bytes.size()), bytes.data());
    } catch (const Error& e) {
        error = e;
    }
    EXPECT_EQ(ERROR_WRITE_FAULT, error.Code());
    EXPECT_STREQ(kNames[0], error.Text());
    EXPECT_TRUE(file.Failed());
}

TEST_F(FullDisk, UnbufferedWriteOntoAFullDriveRaisesDiskFull)
{
    FillDrive();
    File file = File::CreateBinary(kNames[2]);
    Error error = WriteUntilRaised(file);
    EXPECT_EQ(ERROR_DISK_FULL, error.Code());
    EXPECT_STREQ(kNames[2], error.Text());
    EXPECT_TRUE(file.Failed());
}
