#include "writing/BackgroundWriter.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "payload/PayloadTesting.h"
#include "core/TestTexts.h"

using namespace test;

namespace {

FILETIME TimeOf(uint64_t value)
{
    return {DWORD(value), DWORD(value >> 32)};
}

std::vector<int32_t> TagsOf(const InlineArray<int32_t>& tags)
{
    return std::vector<int32_t>(tags.Data(), tags.Data() + tags.Count());
}

}  // namespace

// More files than the writer keeps in flight, with sizes around its byte limit, in several folders:
// each one whole, with its own time, and nothing else left beside them.
TEST(BackgroundWriter, WritesEveryFileWholeWithItsTime)
{
    TempFolder folder;
    for (int f = 0; f < 4; f++)
        ASSERT_TRUE(CreateDirectoryW((folder / (L"d" + std::to_wstring(f))).c_str(), nullptr));
    std::vector<std::wstring> paths;
    std::vector<Bytes> contents;
    {
        BackgroundWriter writer;
        for (int i = 0; i < 300; i++) {
            paths.push_back(folder / (L"d" + std::to_wstring(i % 4) + L"\\f" + std::to_wstring(i) + L".txt"));
            size_t size = i % 50 == 7 ? (1u << 20) + size_t(i) : size_t(i * 37 % 5000);
            Bytes bytes(size);
            for (size_t b = 0; b < size; b++)
                bytes[b] = uint8_t(b * 31 + size_t(i));
            contents.push_back(bytes);
            writer.Write(StrOf(paths.back()), bytes.data(), uint32_t(bytes.size()),
                         TimeOf(0x01D0000000000000ull + uint64_t(i)), i);
        }
        EXPECT_TRUE(TagsOf(writer.Finish()).empty());
    }
    for (size_t i = 0; i < paths.size(); i++) {
        ASSERT_EQ(ReadBytes(paths[i]), contents[i]) << i;
        EXPECT_EQ(LastWriteTime(paths[i]), 0x01D0000000000000ull + i) << i;
    }
    for (int f = 0; f < 4; f++)
        EXPECT_EQ(Listing(folder / (L"d" + std::to_wstring(f))).size(), 75u);
}

// A destination that exists is never written through, and one whose folder is missing is not
// made; both come back as failures, in the order they were handed over, among files that worked.
TEST(BackgroundWriter, ReportsWhatItCouldNotWriteInOrder)
{
    TempFolder folder;
    std::wstring existing = folder / L"existing.txt";
    ASSERT_TRUE(WriteBytes(existing, BytesOf("kept")));
    const uint8_t data[] = {'n', 'e', 'w'};
    BackgroundWriter writer;
    for (int i = 0; i < 20; i++) {
        std::wstring path = i == 5    ? existing
                            : i == 12 ? folder / L"missing\\x.txt"
                                      : folder / (L"f" + std::to_wstring(i));
        writer.Write(StrOf(path), data, sizeof data, TimeOf(0x01D0000000000000ull), i * 10);
    }
    EXPECT_EQ(TagsOf(writer.Finish()), (std::vector<int32_t>{50, 120}));
    EXPECT_FALSE(writer.Failed());
    EXPECT_EQ(ReadBytes(existing), BytesOf("kept"));
    EXPECT_FALSE(Exists(folder / L"missing"));
    EXPECT_EQ(Listing(folder.path).size(), 19u);

    // The writer goes on after a Finish.
    writer.Write(StrOf(existing), data, sizeof data, TimeOf(0x01D0000000000000ull), 7);
    EXPECT_EQ(TagsOf(writer.Finish()), (std::vector<int32_t>{7}));
}
