#include "payload/format/ArchiveReader.h"
#include <string.h>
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
    // Byte 100 is the first one behind the filler, so this flips the lowest bit of the trailer's
    // magic and leaves its other fields valid.
    badMagic[100] ^= 1;
    // The trailer sits at 100, so offset plus size may reach 100 but not pass it: 0 + 100 fits, 10
    // + 91 = 101 does not. 10 + 0xFFFFFFFF wraps to 9 in 32 bits, which a plain sum would take for
    // a fit.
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
        // No case expects 7, so a success that leaves an output unwritten fails the comparison.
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

// A PE file (PE32 or PE32+ by magic): headers with a security directory naming tableOffset and
// tableSize, then body bytes, a trailer, zero padding and the certificate table.
Bytes SignedFile(const Bytes& body, const Bytes& trailer, uint32_t padding, uint32_t tableSize,
                 int64_t tableOffset = -1, uint16_t magic = 0x10B)
{
    // DOS header, PE signature, COFF header and optional header: 312 bytes in all, which is the
    // kHeaders the test below counts from.
    Bytes file(64 + 4 + 20 + 224, 0);
    file[0] = 'M', file[1] = 'Z';
    file[0x3C] = 64;
    memcpy(&file[64], "PE\0\0", 4);
    file[64 + 4 + 16] = 224;  // the size of the optional header
    size_t optional = 64 + 24;
    file[optional] = uint8_t(magic), file[optional + 1] = uint8_t(magic >> 8);
    // PE32+ has wider fields in front of its data directories, so they start 16 bytes later. Any
    // magic but 0x20B gets the PE32 layout, so the 0x107 case differs from a good file in its
    // magic alone.
    size_t directories = magic == 0x20B ? 112 : 96;
    // The directory count stands just before the directories. 5 covers indexes 0 to 4, and
    // security is index 4, at 4 * 8 = 32 bytes in.
    file[optional + directories - 4] = 5;  // up to the security directory
    file.insert(file.end(), body.begin(), body.end());
    file.insert(file.end(), trailer.begin(), trailer.end());
    file.insert(file.end(), padding, 0);
    // Must be taken before the table is appended, so that the default names the table's real
    // start. The security directory holds a file offset, not an RVA.
    uint32_t offset = tableOffset < 0 ? uint32_t(file.size()) : uint32_t(tableOffset);
    file.insert(file.end(), tableSize, 0xA5);
    WriteU32(&file[optional + directories + 32], offset);
    WriteU32(&file[optional + directories + 36], tableSize);
    return file;
}

TEST(ParseTrailer, FindsTheTrailerInFrontOfACertificateTable)
{
    const uint32_t kHeaders = 312;
    const Bytes body(40, 0x4D);
    const Bytes good = Trailer(kHeaders, 40, kHeaders + 40);
    Bytes misplaced = good;
    // Byte 12 starts the trailer's last field, its own position: it now says 353 while the trailer
    // lies at 352.
    WriteU32(&misplaced[12], kHeaders + 41);
    struct Case {
        const char* what;
        Bytes file;
        bool found;
    };
    Bytes nonZeroPadding = SignedFile(body, good, 3, 100);
    // Headers, body and trailer take 312 + 40 + 16 = 368 bytes, so this is the middle one of the
    // padding bytes 368 to 370.
    nonZeroPadding[kHeaders + 40 + 16 + 1] = 1;
    // Padding is limited by its length: 7 zero bytes pass, 8 do not. In the row with the table not
    // at the end, the directory says 360 + 100 = 460 while the file has 468 bytes.
    const Case cases[] = {
        {"table right behind the trailer", SignedFile(body, good, 0, 100), true},
        {"zero padding up to the table", SignedFile(body, good, 7, 100), true},
        {"PE32+ header", SignedFile(body, good, 0, 100, -1, 0x20B), true},
        {"more padding than the alignment", SignedFile(body, good, 8, 100), false},
        {"padding that is not zero", nonZeroPadding, false},
        {"trailer offset not its own place", SignedFile(body, misplaced, 0, 100), false},
        {"table not at the end of the file", SignedFile(body, good, 0, 100, kHeaders + 40 + 16 - 8), false},
        {"table offset past the end", SignedFile(body, good, 0, 100, 0x7FFFFFFF), false},
        {"unknown optional header", SignedFile(body, good, 0, 100, -1, 0x107), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint32_t offset = 7;
        uint32_t size = 7;
        EXPECT_EQ(c.found, ParseTrailer(c.file.data(), uint32_t(c.file.size()), offset, size));
        if (c.found) {
            EXPECT_EQ(kHeaders, offset);
            EXPECT_EQ(40u, size);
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
        {"bad CRC, reference", {L"a", 4, Bytes(4), 9, 0, false}, DecodeResult::CrcMismatch},
        {"good CRC, reference", {L"a", 4, Bytes(4), 9}, DecodeResult::Reference},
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
