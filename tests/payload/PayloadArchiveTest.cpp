#include "payload/PayloadArchive.h"
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "core/AppContext.h"
#include "payload/LzmaSamples.h"
#include "payload/PayloadTesting.h"
#include "pack/SolidEncoder.h"
#include "payload/format/ArchiveFormat.h"
#include "core/TestTexts.h"

using namespace test;

namespace {

// The archive's entry names, in its order.
std::vector<std::wstring> Names()
{
    return TextsOf(PayloadArchive::ListNames());
}

std::string Read(const wchar_t* name, int32_t length = -1)
{
    ByteArray bytes;
    PayloadArchive::ReadEntry(name, length, bytes);
    return std::string(bytes.Data(), bytes.Data() + bytes.Count());
}

std::wstring EntryText(const wchar_t* name)
{
    return TextOf(PayloadArchive::ReadText(name));
}

}  // namespace

TEST(PayloadArchive, ReadEntryDecodesEveryKindOfRecord)
{
    const std::string text = "Tarnwell installs, Tarnwell removes, Tarnwell installs again.";
    const Bytes zlib = Deflated(BytesOf(text), 15);
    const uint32_t n = uint32_t(text.size());
    const Bytes lzma = Lzma(BytesOf(text));
    Bytes wrongDecodedCrc = lzma;
    wrongDecodedCrc[5] ^= 1;
    const Bytes program = X86Program(5000, 1);
    const Bytes programLzma = Lzma(program);
    struct Case {
        const char* what;
        Record record;
        bool decodes;
        std::string expected;
    };
    const Case cases[] = {
        {"raw", {L"a", 0, BytesOf("hello"), 5}, true, "hello"},
        {"raw although method 1", {L"a", 1, BytesOf("plain"), 5}, true, "plain"},
        {"empty", {L"a", 0, {}, 0}, true, ""},
        {"runs", {L"a", 0, Joined({Literal("abcd"), Copy(4, 4), Copy(8, 8)}), 16}, true, "abcdabcdabcdabcd"},
        {"empty copy run", {L"a", 0, Joined({Literal("ab"), Copy(0, 2), Literal("c")}), 3}, true, "abc"},
        {"zlib header", {L"a", 1, zlib, n}, true, text},
        {"gzip header", {L"a", 1, Deflated(BytesOf(text), 31), n}, true, text},
        {"zlib stream of an empty file", {L"a", 1, Deflated({}, 15), 0}, true, ""},
        {"lzma", {L"a", 2, lzma, n}, true, text},
        {"lzma of x86 code", {L"a", 3, programLzma, 5000}, true, std::string(program.begin(), program.end())},

        {"CRC mismatch", {L"a", 0, BytesOf("hello"), 5, 0, false}, false, ""},
        {"CRC of an empty entry not 0", {L"a", 0, {}, 0, 0, false}, false, ""},
        {"unknown method", {L"a", 7, BytesOf("abc"), 9}, false, ""},
        {"lzma of a wrong decoded CRC", {L"a", 2, wrongDecodedCrc, n}, false, ""},
        {"lzma of x86 code read without the filter", {L"a", 2, programLzma, 5000}, false, ""},
        {"zlib stream too short for size", {L"a", 1, zlib, n + 1}, false, ""},
        {"zlib stream too long for size", {L"a", 1, zlib, n - 1}, false, ""},
        {"not a zlib stream", {L"a", 1, BytesOf("not deflated"), 40}, false, ""},
        {"copy run overlapping its source", {L"a", 0, Joined({Literal("abcd"), Copy(6, 2)}), 10}, false, ""},
        {"copy run reaching before the output", {L"a", 0, Joined({Literal("ab"), Copy(2, 3)}), 4}, false, ""},
        {"literal run cut off", {L"a", 0, Bytes{5, 'a', 'b'}, 5}, false, ""},
        {"copy run without its distance", {L"a", 0, Joined({Literal("ab"), Bytes{0x82, 2}}), 4}, false, ""},
        {"runs ending short of size", {L"a", 0, Literal("ab"), 4}, false, ""},
        {"runs going past size", {L"a", 0, Literal("abcd"), 2}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes block = ArchiveBuilder().Add(c.record).End().bytes;
        UseArchive use(block);
        if (c.decodes) {
            EXPECT_EQ(Read(L"a"), c.expected);
            continue;
        }
        Raised raised = RaisedBy([] { Read(L"a"); });
        EXPECT_EQ(raised.kind, "CrcError");
        EXPECT_EQ(raised.code, -300);
        EXPECT_EQ(raised.subject, L"a");
    }
}

// A reference reads as the record that it names, with its own time; one that could lead anywhere
// else, or into a loop, refuses the whole archive when it is opened, before anything is installed.
TEST(PayloadArchive, ReferencesServeTheBytesOfAnEarlierRecord)
{
    const std::string text = "the same bytes in two files, stored once";
    const uint32_t n = uint32_t(text.size());
    const Bytes zlib = Deflated(BytesOf(text), 15);
    auto offsetOf = [](uint32_t offset) {
        Bytes bytes;
        PutU32(bytes, offset);
        return bytes;
    };
    // "a" stands at 0, "b" right behind it, and each test record comes third, at 28 + 2 + its size
    // on from "b".
    const Bytes first = ArchiveBuilder().Add({L"a", 1, zlib, n}).bytes;
    const uint32_t b = uint32_t(first.size());
    const Bytes second = ArchiveBuilder().Raw(L"b", "other bytes of another size").bytes;
    const uint32_t c = b + uint32_t(second.size());
    Record reference = {L"c", 4, offsetOf(0), n, 0x01D0000055555555ull};
    Record toB = reference;
    toB.data = offsetOf(b);
    Record toItself = reference;
    toItself.data = offsetOf(c);
    Record inside = reference;
    inside.data = offsetOf(2);
    Record wrongSize = reference;
    wrongSize.size = n + 1;
    Record badCrc = reference;
    badCrc.crcMatches = false;
    Record long5 = reference;
    long5.data = Joined({offsetOf(0), Bytes{0}});
    // A second reference to "a" is fine; one to the reference at c would be a chain.
    Record chained = reference;
    chained.data = offsetOf(c);
    // A solid block at c whose one entry has the size of "a", and a reference to the block's record.
    Record block = {L"", 5, EncodeSolidBlock({{u"s", 0, BytesOf(text), size_t(-1)}}), 0};
    Record toBlock = reference;
    toBlock.name = L"d";
    toBlock.data = offsetOf(c);
    struct Case {
        const char* what;
        std::vector<Record> records;
        bool opens;
    };
    const Case cases[] = {
        {"to the first record", {reference}, true},
        {"to a solid block", {block, toBlock}, false},
        {"two to the same record", {reference, Record{L"d", 4, offsetOf(0), n}}, true},
        {"to a record of another size", {toB}, false},
        {"of another size", {wrongSize}, false},
        {"to itself", {toItself}, false},
        {"into a record", {inside}, false},
        {"to a reference", {reference, chained}, false},
        {"CRC mismatch", {badCrc}, false},
        {"five stored bytes", {long5}, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        ArchiveBuilder builder;
        builder.Append(first).Append(second);
        for (const Record& record : test.records)
            builder.Add(record);
        Bytes block = builder.End().bytes;
        Raised opened = RaisedBy(
            [&] { PayloadArchive::OpenBlock(block.data(), uint32_t(block.size()), L"X:\\setup.exe"); });
        if (!test.opens) {
            EXPECT_EQ(opened.kind, "WinError");
            EXPECT_EQ(opened.code, -300);
            EXPECT_EQ(opened.subject, L"X:\\setup.exe");
            EXPECT_TRUE(Names().empty());
            continue;
        }
        ASSERT_EQ(opened.kind, "none");
        EXPECT_EQ(Read(L"c"), text);
        EXPECT_EQ(PayloadArchive::lastEntryTime.dwLowDateTime, 0x55555555u);
        EXPECT_EQ(Read(L"a"), text);
        EXPECT_EQ(PayloadArchive::lastEntryTime.dwLowDateTime, 0x12345677u);
        PayloadArchive::Release();
    }
}

namespace {

std::vector<SolidItem> SolidItems()
{
    const Bytes program = X86Program(70000, 2);
    std::vector<SolidItem> items(5);
    items[0] = {u"b.txt", 0x01D0000011111111ull, BytesOf("the text of b, then the text of b again"),
                size_t(-1)};
    items[1] = {u"bin\\tool.dll", 0x01D0000022222222ull, program, size_t(-1)};
    items[2] = {u"empty", 0x01D0000033333333ull, {}, size_t(-1)};
    items[3] = {u"copy\\tool.dll", 0x01D0000044444444ull, {}, 1};
    items[4] = {u"a.txt", 0x01D0000055555555ull, BytesOf("a"), size_t(-1)};
    return items;
}

Bytes SolidArchive(const Bytes& stored, bool crcMatches = true)
{
    return ArchiveBuilder()
        .Raw(L"install.script", "name=T")
        .Add({L"", 5, stored, 0, 0, crcMatches})
        .End()
        .bytes;
}

// The stored bytes of a block whose decoded bytes were changed by change before compression.
Bytes ChangedBlock(const std::function<void(SolidContent&)>& change)
{
    SolidContent content = LayOutSolidBlock(SolidItems());
    change(content);
    return CompressSolidBlock(content);
}

}  // namespace

// A solid block's entries are listed in the order of its index, behind the records before it, and
// read with their own times, a program's filter undone and shared bytes served to both names.
TEST(PayloadArchive, SolidBlocksServeTheirEntries)
{
    std::vector<SolidItem> items = SolidItems();
    Bytes block = SolidArchive(EncodeSolidBlock(items));
    UseArchive use(block);
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"install.script", L"b.txt", L"bin\\tool.dll", L"empty",
                                                  L"copy\\tool.dll", L"a.txt"}));
    // Out of order, and twice: the block decoded last serves them all.
    for (size_t i : {4, 1, 3, 0, 2, 1}) {
        const Bytes& expected = items[items[i].sameAs == size_t(-1) ? i : items[i].sameAs].bytes;
        std::wstring name(items[i].name.begin(), items[i].name.end());
        SCOPED_TRACE(name);
        EXPECT_TRUE(Read(name.c_str()) == std::string(expected.begin(), expected.end()));
        EXPECT_EQ(PayloadArchive::lastEntryTime.dwLowDateTime, uint32_t(items[i].modified));
    }
    EXPECT_EQ(Read(L"install.script"), "name=T");
}

// Blocks after the one being read are decoded ahead on threads: they serve reads in archive order,
// out of it and again, and a damaged one is refused when it is taken, from its thread or not.
TEST(PayloadArchive, BlocksDecodedAheadServeReadsInAnyOrder)
{
    ArchiveBuilder builder;
    builder.Raw(L"install.script", "name=T");
    const int kBlocks = 5;
    for (int i = 0; i < kBlocks; i++) {
        std::string text = "block " + std::to_string(i) + std::string(3000 + i, char('a' + i));
        std::u16string name = u"f" + std::u16string(1, char16_t(u'0' + i));
        Bytes stored = EncodeSolidBlock({{name, uint64_t(i), BytesOf(text), size_t(-1)}});
        // The fourth block's stored CRC is wrong.
        builder.Add({L"", 5, stored, 0, 0, i != 3});
    }
    Bytes block = builder.End().bytes;
    UseArchive use(block);
    for (int i : {0, 1, 2, 4, 0, 2, 1, 4, 3, 2}) {
        SCOPED_TRACE(i);
        std::wstring name = L"f" + std::wstring(1, wchar_t(L'0' + i));
        if (i == 3) {
            EXPECT_EQ(RaisedBy([&] { Read(name.c_str()); }).kind, "CrcError");
            continue;
        }
        EXPECT_EQ(Read(name.c_str()), "block " + std::to_string(i) + std::string(3000 + i, char('a' + i)));
    }
}

namespace {

class Collect : public ArchiveFormat::PieceSink {
public:
    void Take(const uint8_t* data, uint32_t size) override
    {
        EXPECT_LE(size, ArchiveFormat::PieceDecoder::kOutputPiece);
        bytes.insert(bytes.end(), data, data + size);
    }
    Bytes bytes;
};

}  // namespace

// An entry of a block larger than a piece goes to its file in pieces, a program's filter undone
// across their borders, and only once its CRC is known to be right: a wrong one hands nothing on.
TEST(PayloadArchive, LargeEntriesOfABlockGoOutInPieces)
{
    const Bytes program = X86Program(2600000, 7);
    const Bytes text = BytesOf(std::string(1500000, 't'));
    SolidContent content = LayOutSolidBlock({{u"tool.dll", 0, program, size_t(-1)},
                                             {u"text.txt", 0, text, size_t(-1)},
                                             {u"bad.dll", 0, program, 0}});
    // The third entry shares the program's bytes under a wrong CRC.
    const uint32_t third = 2 * (28 + 2 * 8);
    content.decoded[third + 12] ^= 1;
    Bytes block = SolidArchive(CompressSolidBlock(content));
    UseArchive use(block);
    for (const auto& [name, expected] :
         {std::pair<const wchar_t*, const Bytes*>{L"tool.dll", &program}, {L"text.txt", &text}}) {
        SCOPED_TRACE(name);
        Collect sink;
        PayloadArchive::ReadEntryInPieces(name, -1, sink);
        EXPECT_TRUE(sink.bytes == *expected);
    }
    Collect sink;
    EXPECT_EQ(RaisedBy([&] { PayloadArchive::ReadEntryInPieces(L"bad.dll", -1, sink); }).kind, "CrcError");
    EXPECT_TRUE(sink.bytes.empty());
}

// The header and the index are checked when the archive is opened, and refuse it whole; the stream
// behind the index, and each entry's bytes, when an entry of the block is read, before it is
// written anywhere.
TEST(PayloadArchive, SolidBlocksRefuseDamage)
{
    const Bytes good = EncodeSolidBlock(SolidItems());
    auto withU32 = [&](uint32_t at, uint32_t value) {
        Bytes stored = good;
        for (int i = 0; i < 4; i++)
            stored[at + i] = uint8_t(value >> (8 * i));
        return stored;
    };
    auto indexField = [](uint32_t entry, uint32_t field, uint32_t value) {
        return [=](SolidContent& content) {
            uint32_t at = 0;
            for (uint32_t i = 0; i < entry; i++)
                at += 28 + 2 * ArchiveFormat::ReadU32(content.decoded.data() + at + 24);
            for (int i = 0; i < 4; i++)
                content.decoded[at + field + i] = uint8_t(value >> (8 * i));
        };
    };
    Bytes trailing = good;
    trailing.push_back(0);
    Bytes changedStream = good;
    changedStream[good.size() / 2] ^= 0x10;
    struct Case {
        const char* what;
        Bytes archive;
        bool opens;
    };
    const Case cases[] = {
        {"dictionary above 64 MiB", SolidArchive(withU32(1, (64u << 20) + 1)), false},
        {"block above 32 MiB", SolidArchive(withU32(5, (32u << 20) + 1)), false},
        {"index larger than the block", SolidArchive(withU32(9, 0xFFFFFF)), false},
        {"more entries than the index holds", SolidArchive(withU32(13, 1000)), false},
        {"fewer entries than the index holds", SolidArchive(withU32(13, 4)), false},
        {"header cut off", SolidArchive(Bytes(good.begin(), good.begin() + 16)), false},
        {"stream ending inside the index", SolidArchive(Bytes(good.begin(), good.begin() + 20)), false},
        {"an unknown flag", SolidArchive(ChangedBlock(indexField(0, 0, 2))), false},
        {"bytes inside the index", SolidArchive(ChangedBlock(indexField(0, 4, 30))), false},
        {"bytes past the block", SolidArchive(ChangedBlock(indexField(4, 8, 0x1000000))), false},
        {"a name past the index", SolidArchive(ChangedBlock(indexField(4, 24, 5000))), false},
        {"stored CRC mismatch", SolidArchive(good, false), true},
        {"a changed stream byte", SolidArchive(changedStream), true},
        {"a byte behind the stream", SolidArchive(trailing), true},
        {"an entry's CRC", SolidArchive(ChangedBlock(indexField(0, 12, 1))), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Raised opened = RaisedBy([&] {
            PayloadArchive::OpenBlock(c.archive.data(), uint32_t(c.archive.size()), L"X:\\setup.exe");
        });
        if (!c.opens) {
            EXPECT_EQ(opened.kind, "WinError");
            EXPECT_EQ(opened.code, -300);
            EXPECT_EQ(opened.subject, L"X:\\setup.exe");
            continue;
        }
        ASSERT_EQ(opened.kind, "none");
        Raised read = RaisedBy([] { Read(L"b.txt"); });
        EXPECT_EQ(read.kind, "CrcError");
        EXPECT_EQ(read.subject, L"b.txt");
        PayloadArchive::Release();
    }
}

// The CRC-32 of the stored bytes catches a changed byte anywhere, in the header, the deflated data
// or the stream's check value, before inflate runs.
TEST(PayloadArchive, ChangedByteOfAZlibEntryIsCaught)
{
    std::string text;
    for (int i = 0; i < 200; i++)
        text += "line " + std::to_string(i) + " of a file that deflates well\n";
    for (int windowBits : {15, 31}) {
        const Bytes stream = Deflated(BytesOf(text), windowBits);
        const Bytes good = ArchiveBuilder().Add({L"a", 1, stream, uint32_t(text.size())}).End().bytes;
        const size_t dataOffset = 28 + 2;  // the record's header and the one-unit name
        for (size_t at : {size_t(0), stream.size() / 2, stream.size() - 1}) {
            SCOPED_TRACE(std::to_string(windowBits) + " at " + std::to_string(at));
            Bytes block = good;
            block[dataOffset + at] ^= 0x01;
            UseArchive use(block);
            Raised raised = RaisedBy([] { Read(L"a"); });
            EXPECT_EQ(raised.kind, "CrcError");
            EXPECT_EQ(raised.code, -300);
        }
        UseArchive use(good);
        EXPECT_EQ(Read(L"a"), text);
    }
}

// A stream damaged before its record was written, so that the record's CRC-32 is right: the
// stream's own check value refuses it (a faulty packer or decoder, not a damaged download).
TEST(PayloadArchive, StreamWhoseCheckValueDoesNotMatchIsRefused)
{
    const std::string text = "Tarnwell writes what it read, or nothing.";
    for (int windowBits : {15, 31}) {
        SCOPED_TRACE(windowBits);
        Bytes stream = Deflated(BytesOf(text), windowBits);
        // The last byte of an Adler-32, or of a gzip stream's size.
        stream.back() ^= 0x01;
        UseArchive use(ArchiveBuilder().Add({L"a", 1, stream, uint32_t(text.size())}).End().bytes);
        Raised raised = RaisedBy([] { Read(L"a"); });
        EXPECT_EQ(raised.kind, "CrcError");
        EXPECT_EQ(raised.subject, L"a");
    }
}

// The copy loop keeps one buffer for every entry: each read leaves exactly the entry's bytes in it,
// and a failed read leaves it empty rather than holding the entry before.
TEST(PayloadArchive, ReadEntryReusesOneBuffer)
{
    const std::string big(5000, 'x');
    Bytes block = ArchiveBuilder()
                      .Add({L"big", 1, Deflated(BytesOf(big), 15), uint32_t(big.size())})
                      .Raw(L"small", "tiny")
                      .Add({L"damaged", 0, BytesOf("bad"), 3, 0, false})
                      .Add({L"short", 1, Deflated(BytesOf(big), 15), uint32_t(big.size() + 1)})
                      .End()
                      .bytes;
    UseArchive use(block);
    ByteArray buffer;
    PayloadArchive::ReadEntry(L"big", -1, buffer);
    ASSERT_EQ(buffer.Count(), 5000);
    const uint8_t* bigBlock = buffer.Data();
    PayloadArchive::ReadEntry(L"small", -1, buffer);
    EXPECT_EQ(std::string(buffer.Data(), buffer.Data() + buffer.Count()), "tiny");
    EXPECT_EQ(buffer.Data(), bigBlock);

    for (const wchar_t* failing : {L"missing", L"damaged", L"short"}) {
        SCOPED_TRACE(failing);
        PayloadArchive::ReadEntry(L"small", -1, buffer);
        EXPECT_NE(RaisedBy([&] { PayloadArchive::ReadEntry(failing, -1, buffer); }).kind, "none");
        EXPECT_EQ(buffer.Count(), 0);
    }
    PayloadArchive::ReadEntry(L"big", -1, buffer);
    EXPECT_EQ(std::string(buffer.Data(), buffer.Data() + buffer.Count()), big);
}

TEST(PayloadArchive, FindsWholeNamesIgnoringCaseFirstOneWins)
{
    Bytes block = ArchiveBuilder()
                      .Raw(L"Install.script", "script")
                      .Raw(L"Readme.txt", "first")
                      .Raw(L"README.TXT", "second")
                      .Raw(L"dir\\\u0104b.txt", "ogonek")
                      .End()
                      .bytes;
    UseArchive use(block);
    EXPECT_EQ(Read(L"install.script"), "script");
    EXPECT_EQ(Read(L"README.txt"), "first");
    EXPECT_EQ(Read(L"DIR\\\u0105B.TXT"), "ogonek");
    EXPECT_EQ(Read(L"Readme.txt and more", 10), "first");

    for (const wchar_t* missing : {L"Readme.tx", L"Readme.txt2", L"", L"dir"}) {
        SCOPED_TRACE(missing);
        Raised raised = RaisedBy([&] { Read(missing); });
        EXPECT_EQ(raised.kind, "WinError");
        EXPECT_EQ(raised.code, 2);
        EXPECT_EQ(raised.subject, missing);
    }
}

// The builder always ends the archive with the end record: a walk that stops anywhere else has met
// damage (a record cut off, a size that no longer fits) and the whole archive is refused, before
// anything could be installed from the records in front of it.
TEST(PayloadArchive, OpenRequiresTheEndRecord)
{
    Bytes one = ArchiveBuilder().Raw(L"one", "1").bytes;
    Bytes behind = ArchiveBuilder().Raw(L"behind", "2").bytes;
    Bytes end = ArchiveBuilder().End().bytes;
    Bytes cutHeader(behind.begin(), behind.begin() + 20);
    Bytes cutName(behind.begin(), behind.begin() + 30);
    Bytes cutData(behind.begin(), behind.end() - 1);
    // A stored size that wraps a 32-bit offset around to a place inside the block.
    Bytes wrapping = behind;
    wrapping[4] = 0xF0;
    wrapping[5] = wrapping[6] = wrapping[7] = 0xFF;
    // One flipped bit of a stored size: the next record then seems to start inside this one's data.
    Bytes grown = behind;
    grown[6] ^= 0x01;
    struct Case {
        const char* what;
        Bytes block;
        bool opens;
        std::vector<std::wstring> names;
    };
    const Case cases[] = {
        {"end record", Joined({one, behind, end}), true, {L"one", L"behind"}},
        {"records behind the end record", Joined({one, end, behind}), true, {L"one"}},
        {"only the end record", end, true, {}},
        {"end marker alone", Bytes(end.begin(), end.begin() + 4), true, {}},
        {"no end record", Joined({one, behind}), false, {}},
        {"header cut off", Joined({one, cutHeader}), false, {}},
        {"name cut off", Joined({one, cutName}), false, {}},
        {"data cut off", Joined({one, cutData, end}), false, {}},
        {"stored size wrapping around", Joined({one, wrapping, one, end}), false, {}},
        {"stored size one bit larger", Joined({one, grown, end}), false, {}},
        {"three bytes after the records", Joined({one, Bytes{0xB4, 0xC3, 0xD2}}), false, {}},
        {"empty block", {}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Raised opened = RaisedBy(
            [&] { PayloadArchive::OpenBlock(c.block.data(), uint32_t(c.block.size()), L"X:\\setup.exe"); });
        if (c.opens) {
            EXPECT_EQ(opened.kind, "none");
        } else {
            EXPECT_EQ(opened.kind, "WinError");
            EXPECT_EQ(opened.code, -300);
            EXPECT_EQ(opened.subject, L"X:\\setup.exe");
        }
        EXPECT_EQ(Names(), c.names);
        EXPECT_EQ(RaisedBy([] { Read(L"one"); }).kind, c.opens && !c.names.empty() ? "none" : "WinError");
        PayloadArchive::Release();
    }
}

// Lookups go through an index of the names made when the archive is opened: every entry of a large
// archive is found, ignoring case, and of names that differ only in case the first one wins.
TEST(PayloadArchive, IndexFindsEveryEntryOfALargeArchive)
{
    constexpr int kFiles = 3000;
    ArchiveBuilder builder;
    for (int i = 0; i < kFiles; i++)
        builder.Raw(L"dir" + std::to_wstring(i % 40) + L"\\File" + std::to_wstring(i) + L".txt",
                    std::to_string(i));
    for (int i = 0; i < kFiles; i += 7)
        builder.Raw(L"DIR" + std::to_wstring(i % 40) + L"\\FILE" + std::to_wstring(i) + L".TXT", "later");
    builder.Raw(L"\u0104\u0106.txt", "first").Raw(L"\u0105\u0107.TXT", "second");
    Bytes block = builder.End().bytes;
    UseArchive use(block);
    EXPECT_EQ(Names().size(), size_t(kFiles + (kFiles + 6) / 7 + 2));
    for (int i = 0; i < kFiles; i++) {
        std::wstring name = L"Dir" + std::to_wstring(i % 40) + L"\\file" + std::to_wstring(i) + L".TXT";
        ASSERT_EQ(Read(name.c_str()), std::to_string(i)) << i;
    }
    EXPECT_EQ(Read(L"\u0105\u0107.txt"), "first");
    for (const wchar_t* missing : {L"dir0\\File1.txt", L"dir1\\File1.tx", L"File1.txt"}) {
        SCOPED_TRACE(missing);
        EXPECT_EQ(RaisedBy([&] { Read(missing); }).code, 2);
    }
}

TEST(PayloadArchive, ReadingAnEntryRemembersItsStoredTime)
{
    Bytes block = ArchiveBuilder()
                      .Add({L"old", 0, BytesOf("o"), 1, 0x01C0000000000001ull})
                      .Add({L"new", 0, BytesOf("n"), 1, 0x01DA123456789ABCull})
                      .End()
                      .bytes;
    UseArchive use(block);
    Read(L"new");
    EXPECT_EQ(PayloadArchive::lastEntryTime.dwHighDateTime, 0x01DA1234u);
    EXPECT_EQ(PayloadArchive::lastEntryTime.dwLowDateTime, 0x56789ABCu);
    Read(L"old");
    EXPECT_EQ(PayloadArchive::lastEntryTime.dwHighDateTime, 0x01C00000u);
    EXPECT_EQ(PayloadArchive::lastEntryTime.dwLowDateTime, 1u);
}

TEST(PayloadArchive, ReadTextDecodesUtf8WithoutItsByteOrderMark)
{
    Bytes block = ArchiveBuilder()
                      .Raw(L"Install.script", "\xEF\xBB\xBFnazwa=Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87\r\n")
                      .Raw(L"mark only", "\xEF\xBB\xBF")
                      .End()
                      .bytes;
    UseArchive use(block);
    EXPECT_EQ(EntryText(L"install.script"), L"nazwa=Za\u017C\u00F3\u0142\u0107\r\n");
    EXPECT_EQ(EntryText(L"mark only"), L"");
}

// The test executable carries the probe archive as its resource 103. Its stored bytes are read from
// the executable file where the section table puts the resource, not through the mapped image.
TEST(PayloadArchive, OpenReadsTheResourceFromTheFile)
{
    AppContext context{};
    AppContext::Build(context, GetModuleHandleW(nullptr));
    PayloadArchive::Open();
    EXPECT_TRUE(PayloadArchive::ReadsFromFile());
    std::vector<std::wstring> expected;
    for (const ProbeEntry& entry : ProbeEntries())
        expected.push_back(entry.name);
    EXPECT_EQ(Names(), expected);
    EXPECT_EQ(EntryText(L"install.script"), L"nazwa=Probe\r\nplik-exe=probe.exe\r\n");
    EXPECT_EQ(Read(L"docs\\readme.txt"), ProbeEntries()[1].content);
    PayloadArchive::Release();
    EXPECT_EQ(Names(), std::vector<std::wstring>{});
    EXPECT_FALSE(PayloadArchive::ReadsFromFile());
    AppContext::Teardown(context);
}
