#include "files/File.h"
#include <gtest/gtest.h>
#include <functional>
#include "core/Error.h"
#include "files/TestFiles.h"
#include "core/TestTexts.h"

namespace {

// The error a call raises; code 0 when it raises none.
Error Raised(const std::function<void()>& call)
{
    // Only Error is caught here; an exception of another type passes through and fails the test
    // that made the call.
    try {
        call();
    } catch (const Error& error) {
        return error;
    }
    return Error();
}

}  // namespace

TEST(FileRead, ShortFileThroughALargeBufferGivesWhatItHasThenNothing)
{
    ScratchFile scratch(L"four.bin");
    ASSERT_TRUE(WriteAllBytes(scratch.path, {1, 2, 3, 4}));
    File file;
    file.Open(StrOf(scratch.path), kFileModeRead, -4);
    uint8_t bytes[10] = {};
    EXPECT_EQ(4, file.Read(10, bytes));
    EXPECT_EQ(std::vector<uint8_t>({1, 2, 3, 4}), std::vector<uint8_t>(bytes, bytes + 4));
    EXPECT_EQ(0, file.Read(10, bytes));
}

TEST(FileRead, PiecesOfAnyBufferSizeReassembleTheFile)
{
    ScratchFile scratch(L"counting.bin");
    std::vector<uint8_t> content = CountingBytes(10000);
    ASSERT_TRUE(WriteAllBytes(scratch.path, content));
    for (int32_t bufferSize : {0, 7, -4}) {
        SCOPED_TRACE(bufferSize);
        File file;
        file.Open(StrOf(scratch.path), kFileModeRead, bufferSize);
        EXPECT_EQ(10000, file.Size());
        std::vector<uint8_t> got(10000);
        EXPECT_EQ(3, file.Read(3, got.data()));
        EXPECT_EQ(9000, file.Read(9000, got.data() + 3));
        EXPECT_EQ(997, file.Read(5000, got.data() + 9003));
        EXPECT_EQ(content, got);
        EXPECT_EQ(0, file.Read(1, got.data()));
    }
}

TEST(FileWrite, PiecesOfAnyBufferSizeReachTheDiskOnClose)
{
    ScratchFile scratch(L"written.bin");
    std::vector<uint8_t> content = CountingBytes(1509);
    for (int32_t bufferSize : {0, 5, -1}) {
        SCOPED_TRACE(bufferSize);
        File file;
        file.Open(StrOf(scratch.path), kFileModeCreate, bufferSize);
        size_t at = 0;
        for (size_t piece : {3, 4, 1500, 0, 2}) {
            file.Write(static_cast<int32_t>(piece), content.data() + at);
            at += piece;
        }
        file.Close();
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(content, ReadAllBytes(scratch.path));
    }
}

TEST(FileWrite, PendingOutputIsFlushedByCloseAndReopenButDroppedByRelease)
{
    const uint8_t bytes[3] = {7, 8, 9};
    const std::vector<uint8_t> written(bytes, bytes + 3);

    ScratchFile released(L"released.bin");
    File file;
    file.Open(StrOf(released.path), kFileModeCreate, -4);
    file.Write(3, bytes);
    file.Release();
    EXPECT_TRUE(ReadAllBytes(released.path).empty());

    ScratchFile reopened(L"reopened.bin");
    ScratchFile next(L"next.bin");
    file.Open(StrOf(reopened.path), kFileModeCreate, -4);
    file.Write(3, bytes);
    file.Open(StrOf(next.path), kFileModeCreate, 0);
    EXPECT_EQ(written, ReadAllBytes(reopened.path));
    EXPECT_TRUE(Str::FromText(next.Text()).Equals(file.Name().Text()));

    // Copies share one buffer: what one wrote, another closes.
    ScratchFile shared(L"shared.bin");
    file.Open(StrOf(shared.path), kFileModeCreate, -4);
    File copy = file;
    file.Write(3, bytes);
    file.Release();
    copy.Close();
    EXPECT_EQ(written, ReadAllBytes(shared.path));
}

TEST(FileErrors, FailedOpenNamesTheFileAndLeavesTheFileEmpty)
{
    ScratchFile missing(L"missing.bin");
    File file;
    Error error = Raised([&] { file.Open(StrOf(missing.path), kFileModeRead, -4); });
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, error.Code());
    EXPECT_STREQ(missing.Text(), error.Text());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(file.Name().IsNull());

    error = Raised([&] { file.Open(StrOf(missing.path), 1, 0); });
    EXPECT_EQ(-3, error.Code());
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(missing.Text()));
}

TEST(FileErrors, CallsOnAnEmptyOrClosedFileRaiseInternalError)
{
    ScratchFile scratch(L"closed.bin");
    File empty;
    File closed;
    closed.Open(StrOf(scratch.path), kFileModeCreate, -4);
    closed.Close();
    closed.Close();
    empty.Close();
    for (File* file : {&empty, &closed}) {
        uint8_t byte = 0;
        EXPECT_EQ(-3, Raised([&] { file->Read(1, &byte); }).Code());
        EXPECT_EQ(-3, Raised([&] { file->Write(1, &byte); }).Code());
        EXPECT_EQ(-3, Raised([&] { file->Size(); }).Code());
        EXPECT_EQ(-3, Raised([&] { file->Flush(); }).Code());
    }
}

TEST(FileErrors, AfterAFailureTheSystemIsNotCalledAgain)
{
    ScratchFile scratch(L"readonly.bin");
    ASSERT_TRUE(WriteAllBytes(scratch.path, {1, 2, 3}));
    File file;
    file.Open(StrOf(scratch.path), kFileModeRead, 0);
    uint8_t byte = 0;
    Error error = Raised([&] { file.Write(1, &byte); });
    EXPECT_EQ(ERROR_ACCESS_DENIED, error.Code());
    EXPECT_STREQ(scratch.Text(), error.Text());
    EXPECT_TRUE(file.Failed());

    // The handle could still read, so an InternalError here means the call never reached it.
    EXPECT_EQ(-3, Raised([&] { file.Write(1, &byte); }).Code());
    EXPECT_EQ(-3, Raised([&] { file.Read(1, &byte); }).Code());
    EXPECT_EQ(-3, Raised([&] { file.Size(); }).Code());
    EXPECT_EQ(0, Raised([&] { file.Close(); }).Code());
}

TEST(FileOpen, ReadingBesideAHolderWithDeleteAccessSucceedsOnTheRetry)
{
    ScratchFile scratch(L"held.bin");
    ASSERT_TRUE(WriteAllBytes(scratch.path, {5, 6}));
    TestHandle holder(CreateFileW(scratch.Text(), GENERIC_READ | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_NE(INVALID_HANDLE_VALUE, holder.handle);
    {
        TestHandle plain(
            CreateFileW(scratch.Text(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_EQ(INVALID_HANDLE_VALUE, plain.handle)
            << "the first attempt must fail for the retry to matter";
        EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), GetLastError());
    }
    File file;
    file.Open(StrOf(scratch.path), kFileModeRead, -4);
    uint8_t bytes[2] = {};
    EXPECT_EQ(2, file.Read(2, bytes));
    EXPECT_EQ(6, bytes[1]);
}

TEST(FileOpen, ReadingBesideAWriterReportsTheSharingViolation)
{
    ScratchFile scratch(L"written-by-other.bin");
    ASSERT_TRUE(WriteAllBytes(scratch.path, {5, 6}));
    TestHandle writer(CreateFileW(scratch.Text(), GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
    ASSERT_NE(INVALID_HANDLE_VALUE, writer.handle);
    File file;
    Error error = Raised([&] { file.Open(StrOf(scratch.path), kFileModeRead, -4); });
    EXPECT_EQ(ERROR_SHARING_VIOLATION, error.Code());
    EXPECT_STREQ(scratch.Text(), error.Text());
    EXPECT_FALSE(file.IsOpen());
}

TEST(FileText, EncodesEveryCodePointInTheFilesEncoding)
{
    struct Case {
        int32_t encoding;
        bool translateNewlines;
        std::wstring text;
        std::vector<uint8_t> bytes;
    };
    // The UTF-8 cases sit where the length of a code point changes: 7F takes one byte, 80 and 07FF
    // two, 0800 and FFFF three, and the pair D83D DE00 (U+1F600) four. In the single-byte encoding
    // only the low byte remains, so 0105 becomes 05.
    const Case cases[] = {
        {kEncodingUtf8, true, L"a\nb", {0x61, 0x0D, 0x0A, 0x62}},
        {kEncodingUtf8, false, L"a\nb", {0x61, 0x0A, 0x62}},
        {kEncodingUtf8, true, L"\xDBFF\xDFFF", {0xF4, 0x8F, 0xBF, 0xBF}},
        {kEncodingUtf8,
         true,
         L"\x7F\x80\x07FF\x0800\xFFFF\xD83D\xDE00",
         {0x7F, 0xC2, 0x80, 0xDF, 0xBF, 0xE0, 0xA0, 0x80, 0xEF, 0xBF, 0xBF, 0xF0, 0x9F, 0x98, 0x80}},
        // A lone surrogate is written as it stands, also when it ends the text.
        {kEncodingUtf8,
         true,
         L"\xD800"
         L"a\xDC00",
         {0xED, 0xA0, 0x80, 0x61, 0xED, 0xB0, 0x80}},
        {kEncodingUtf16Le, true, L"a\n\xD83D\xDE00", {0x61, 0, 0x0D, 0, 0x0A, 0, 0x3D, 0xD8, 0x00, 0xDE}},
        {kEncodingUtf16Le, false, L"\n\x0105", {0x0A, 0, 0x05, 0x01}},
        {kEncodingUtf16Be, true, L"a\n\xD83D\xDE00", {0, 0x61, 0, 0x0D, 0, 0x0A, 0xD8, 0x3D, 0xDE, 0x00}},
        {kEncodingSingleByte, true, L"a\n\x0105", {0x61, 0x0D, 0x0A, 0x05}},
    };
    ScratchFile scratch(L"text.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "encoding " << c.encoding << ", case of " << c.bytes.size() << " bytes");
        File file = File::CreateBinary(scratch.Text());
        // Both settings replace those CreateBinary gave and must be in place before the text is
        // written, as they decide how it becomes bytes.
        file.encoding = c.encoding;
        file.translateNewlines = c.translateNewlines;
        file.WriteText(c.text.data(), static_cast<int32_t>(c.text.size()));
        file.Close();
        EXPECT_EQ(c.bytes, ReadAllBytes(scratch.path));
    }
}

TEST(FileText, CreateTextWritesUtf8WithCrLfAndNoByteOrderMark)
{
    ScratchFile scratch(L"created.txt");
    ASSERT_TRUE(WriteAllBytes(scratch.path, CountingBytes(50)));
    File file = File::CreateText(StrOf(scratch.path));
    file.WriteText(Str::FromText(L"a\nb"));
    file.Close();
    EXPECT_EQ(std::vector<uint8_t>({0x61, 0x0D, 0x0A, 0x62}), ReadAllBytes(scratch.path));
}

TEST(FileText, BadEncodingOrCodePointRaisesInternalErrorAndWritesNothing)
{
    ScratchFile scratch(L"bad.txt");
    File file = File::CreateBinary(scratch.Text());
    file.encoding = 4;
    EXPECT_EQ(-3, Raised([&] { file.WriteChar('a'); }).Code());
    // The encoding is valid again, so the next error is about the code point: 0x110000 is one
    // above the highest, 0x10FFFF.
    file.encoding = kEncodingUtf16Le;
    EXPECT_EQ(-3, Raised([&] { file.WriteChar(0x110000); }).Code());
    file.Close();
    EXPECT_TRUE(ReadAllBytes(scratch.path).empty());
}
