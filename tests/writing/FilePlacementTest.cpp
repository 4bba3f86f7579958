/*
 * Tests how files are put in place on a real disk, in a temporary folder. The replacement tests
 * look at the destination and its surroundings after success, after a refusal by the system and
 * after giving up half-way: either the whole new content is there, or the old state is unchanged.
 * The remaining tests cover the making of a single folder level and the form of the Program Files
 * path. Payload entries come from small archives built in memory, which UseArchive must make
 * current before ReadPayloadEntry is called.
 */
#include "writing/FilePlacement.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "payload/PayloadTesting.h"
#include "writing/FileReplacement.h"
#include "core/TestTexts.h"

using namespace test;

namespace {

ByteArray ReadPayloadEntry(const wchar_t* name)
{
    ByteArray bytes;
    PayloadArchive::ReadEntry(name, -1, bytes);
    return bytes;
}

}  // namespace

TEST(FilePlacement, ReplacesTheFileAndStampsTheEntrysStoredTime)
{
    // Both 32-bit halves hold uneven digits, so a time that is cut, rounded or has its halves
    // swapped would not compare equal.
    constexpr uint64_t kStored = 0x01C9876543210FEDull;
    Bytes block = ArchiveBuilder().Add({L"app.exe", 0, BytesOf("new program"), 11, kStored}).End().bytes;
    UseArchive use(block);
    TempFolder folder;
    std::wstring destination = folder / L"app.exe";
    // The old content has 33 bytes and the new one 11, so writing over it without cutting the file
    // would leave a visible tail.
    ASSERT_TRUE(WriteBytes(destination, BytesOf("the old program, which was longer")));

    WriteFileReplacing(StrOf(destination), ReadPayloadEntry(L"app.exe"));
    EXPECT_EQ(ReadBytes(destination), BytesOf("new program"));
    EXPECT_EQ(LastWriteTime(destination), kStored);
    EXPECT_FALSE(Exists(destination + L"$$"));
}

TEST(FilePlacement, DestinationHeldOpenStaysAsItWas)
{
    Bytes block = ArchiveBuilder().Raw(L"app.exe", "new").End().bytes;
    UseArchive use(block);
    TempFolder folder;
    std::wstring destination = folder / L"app.exe";
    ASSERT_TRUE(WriteBytes(destination, BytesOf("old")));
    // Share mode 0 refuses every other opening of the file, also for deletion, so the replacement
    // cannot succeed while this handle is open.
    HANDLE held = CreateFileW(destination.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);

    Raised raised = RaisedBy([&] { WriteFileReplacing(StrOf(destination), ReadPayloadEntry(L"app.exe")); });
    // Closed before the checks, because ReadBytes could not open the file either.
    CloseHandle(held);
    EXPECT_EQ(raised.kind, "WinError");
    EXPECT_TRUE(raised.code == ERROR_ACCESS_DENIED || raised.code == ERROR_SHARING_VIOLATION) << raised.code;
    // The error has to name the destination, not the temporary file that the caller knows nothing
    // of.
    EXPECT_EQ(raised.subject, destination);
    EXPECT_EQ(ReadBytes(destination), BytesOf("old"));
    EXPECT_FALSE(Exists(destination + L"$$"));
}

TEST(FilePlacement, NewFileThatCannotBeMadeLeavesNothing)
{
    TempFolder folder;
    std::wstring destination = folder / L"missing\\app.exe";
    Raised raised = RaisedBy([&] { WriteFileReplacing(StrOf(destination), ByteArray()); });
    EXPECT_EQ(raised.kind, "WinError");
    // The parent folder is what is missing, so the code is the one for a path, not
    // ERROR_FILE_NOT_FOUND. The last check shows that the parent was not made on the way.
    EXPECT_EQ(raised.code, ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(raised.subject, destination);
    EXPECT_FALSE(Exists(folder / L"missing"));
}

// A file planted under the temporary name that earlier versions used (a link would be written
// through) is neither written nor removed: the temporary name cannot be foreseen.
TEST(FilePlacement, TextIsUtf8WithCrLfAndNothingElse)
{
    TempFolder folder;
    std::wstring destination = folder / L"setup.uns";
    ASSERT_TRUE(WriteBytes(destination + L"$$", BytesOf("planted")));

    // The single line feed becomes 0D 0A. There is no byte-order mark in front and no line end
    // added after the b.
    WriteTextFileReplacing(StrOf(destination), StrOf(L"a\nb"));
    EXPECT_EQ(ReadBytes(destination), (Bytes{0x61, 0x0D, 0x0A, 0x62}));

    // U+0105 takes two bytes, C4 85. U+1F600 is a surrogate pair in UTF-16 and has to come out as
    // one sequence of four bytes, not as two of three.
    WriteTextFileReplacing(StrOf(destination), StrOf(L"\u0105\U0001F600"));
    EXPECT_EQ(ReadBytes(destination), (Bytes{0xC4, 0x85, 0xF0, 0x9F, 0x98, 0x80}));
    EXPECT_EQ(ReadBytes(destination + L"$$"), BytesOf("planted"));
    EXPECT_EQ(Listing(folder.path), (std::vector<std::wstring>{L"setup.uns", L"setup.uns$$"}));
}

// What a replacement wrote goes with it when it is given up before Complete (a failed or cancelled
// large entry): a new destination disappears, an existing one stays as it was, and no temporary
// file is left.
TEST(FileReplacement, GivenUpLeavesNothingWritten)
{
    TempFolder folder;
    const std::wstring fresh = folder / L"fresh.bin";
    const std::wstring existing = folder / L"existing.bin";
    ASSERT_TRUE(WriteBytes(existing, BytesOf("old")));
    const std::string piece(100000, 'x');
    for (const std::wstring& destination : {fresh, existing}) {
        SCOPED_TRACE(destination);
        // Lives for one pass of the loop: its destructor, run without Complete, is the giving up
        // that is tested.
        FileReplacement replacement(StrOf(destination), 0);
        EXPECT_EQ(replacement.Replaces(), destination == existing);
        replacement.Write(reinterpret_cast<const uint8_t*>(piece.data()), uint32_t(piece.size()));
    }
    EXPECT_EQ(Listing(folder.path), std::vector<std::wstring>{L"existing.bin"});
    EXPECT_EQ(ReadBytes(existing), BytesOf("old"));

    // The same two destinations again, now completed, which also shows that the abandoned attempts
    // left nothing in the way.
    for (const std::wstring& destination : {fresh, existing}) {
        FileReplacement replacement(StrOf(destination), 0);
        replacement.Write(reinterpret_cast<const uint8_t*>(piece.data()), uint32_t(piece.size()));
        replacement.Complete(nullptr);
        // Read while the replacement object still lives, so Complete itself must have put the file
        // in place and let go of it.
        EXPECT_EQ(ReadBytes(destination), BytesOf(piece));
    }
    EXPECT_EQ(Listing(folder.path), (std::vector<std::wstring>{L"existing.bin", L"fresh.bin"}));
}

TEST(EnsureDirectory, MakesTheLastLevelOnly)
{
    TempFolder folder;
    ASSERT_TRUE(WriteBytes(folder / L"plain", BytesOf("file")));
    struct Case {
        std::wstring path;
        bool exists;
    };
    // True means that the name exists afterwards, not that it is a folder: the plain file answers
    // true and stays a file. A separator at the end is accepted, and a missing parent gives false.
    const Case cases[] = {
        {folder.path, true},
        {folder.path + L"\\", true},
        {folder / L"plain", true},
        {folder / L"new", true},
        {folder / L"new with separator\\", true},
        {folder / L"missing\\child", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(EnsureDirectory(StrOf(c.path)), c.exists);
    }
    EXPECT_TRUE(GetFileAttributesW((folder / L"new").c_str()) & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_TRUE(GetFileAttributesW((folder / L"new with separator").c_str()) & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_FALSE(GetFileAttributesW((folder / L"plain").c_str()) & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_FALSE(Exists(folder / L"missing"));
}

TEST(ProgramFilesFolder, IsAnExistingFolderWithASeparator)
{
    Str folder = ProgramFilesFolder();
    // An assertion that stops the test, since the two lines below index back from the end; the
    // shortest path with a root, such as C:\, has 3 characters.
    ASSERT_GE(folder.Length(), 3);
    EXPECT_EQ(folder.Text()[folder.Length() - 1], L'\\');
    // Exactly one separator at the end, so that a folder name can be appended directly.
    EXPECT_NE(folder.Text()[folder.Length() - 2], L'\\');
    DWORD attributes = GetFileAttributesW(folder.Text());
    // INVALID_FILE_ATTRIBUTES has all bits set and would pass the folder test, so it is excluded
    // first.
    EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY));
}
