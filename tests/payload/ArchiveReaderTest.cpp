#include "payload/format/ArchiveReader.h"
#include <gtest/gtest.h>
#include "payload/ArchiveBuilder.h"

using namespace test;
using namespace ArchiveFormat;

TEST(ParseTrailer, AcceptsOnlyAnArchiveBeforeTheTrailer)
{
    const Bytes front(100, 0x4D);
    struct Case {
        const char* what;
        Bytes file;
        bool found;
        uint32_t offset;
        uint32_t size;
    };
    Bytes badMagic = Joined({front, Trailer(10, 20, 100)});
    badMagic[100] ^= 1;
    const Case cases[] = {
        {"archive inside", Joined({front, Trailer(10, 20, 100)}), true, 10, 20},
        {"archive right up to the trailer", Joined({front, Trailer(0, 100, 100)}), true, 0, 100},
        {"empty archive at the trailer", Joined({front, Trailer(100, 0, 100)}), true, 100, 0},
        {"trailer alone", Trailer(0, 0, 0), false, 0, 0},
        {"wrong magic", badMagic, false, 0, 0},
        {"wrong trailer offset", Joined({front, Trailer(10, 20, 99)}), false, 0, 0},
        {"archive reaching into the trailer", Joined({front, Trailer(10, 91, 100)}), false, 0, 0},
        {"archive starting behind the trailer", Joined({front, Trailer(101, 0, 100)}), false, 0, 0},
        {"size wrapping around", Joined({front, Trailer(10, 0xFFFFFFFFu, 100)}), false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint32_t offset = 7;
        uint32_t size = 7;
        bool found = ParseTrailer(c.file.data(), uint32_t(c.file.size()), offset, size);
        EXPECT_EQ(found, c.found);
        if (found) {
            EXPECT_EQ(offset, c.offset);
            EXPECT_EQ(size, c.size);
        }
    }
}

// The installer words both as a corrupted entry; the packer's --verify tells them apart.
TEST(DecodeEntry, ChecksTheCrcBeforeTheMethod)
{
    struct Case {
        const char* what;
        Record record;
        DecodeResult result;
    };
    const Case cases[] = {
        {"good raw", {L"a", 7, BytesOf("abc"), 3}, DecodeResult::Ok},
        {"bad CRC, bad method", {L"a", 7, BytesOf("abc"), 9, 0, false}, DecodeResult::CrcMismatch},
        {"good CRC, bad method", {L"a", 7, BytesOf("abc"), 9}, DecodeResult::BadMethod},
        {"good CRC, damaged runs", {L"a", 0, Copy(3, 1), 4}, DecodeResult::Corrupt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes block = ArchiveBuilder().Add(c.record).End().bytes;
        ArchiveReader reader(block.data(), uint32_t(block.size()));
        EntryView entry;
        ASSERT_TRUE(reader.Next(entry));
        Bytes output(entry.size);
        EXPECT_EQ(DecodeEntry(entry, output.data()), c.result);
    }
}
