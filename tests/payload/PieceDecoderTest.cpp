#include "payload/format/PieceDecoder.h"
#include <gtest/gtest.h>
#include <random>
#include <string>
#include "payload/ArchiveBuilder.h"
#include "payload/LzmaSamples.h"
#include "payload/format/ArchiveReader.h"
#include "payload/format/RunEncoder.h"

using namespace test;
using namespace ArchiveFormat;

namespace {

class Collect : public PieceSink {
public:
    void Take(const uint8_t* data, uint32_t size) override
    {
        EXPECT_LE(size, PieceDecoder::kOutputPiece);
        bytes.insert(bytes.end(), data, data + size);
    }
    Bytes bytes;
};

struct Decoded {
    bool ok;
    Bytes bytes;
};

// The whole-entry decoder's verdict and output.
Decoded Whole(uint32_t method, const Bytes& stored, uint32_t size)
{
    EntryView entry = {};
    entry.method = method;
    entry.storedSize = uint32_t(stored.size());
    entry.size = size;
    entry.data = stored.data();
    Bytes output(size);
    bool ok = DecodeVerified(entry, output.data()) == DecodeResult::Ok;
    return {ok, ok ? output : Bytes()};
}

// The piece decoder fed in pieces of the given size; its CRC must be the stored bytes' CRC.
Decoded InPieces(uint32_t method, const Bytes& stored, uint32_t size, size_t piece)
{
    Collect sink;
    PieceDecoder decoder(sink);
    PieceStatus status = decoder.Begin(method, uint32_t(stored.size()), size);
    for (size_t at = 0; status == PieceStatus::Going && at < stored.size(); at += piece) {
        size_t n = std::min(piece, stored.size() - at);
        status = decoder.Feed(stored.data() + at, uint32_t(n));
    }
    if (status == PieceStatus::Going)
        status = decoder.Finish();
    if (status == PieceStatus::Done)
        EXPECT_EQ(decoder.Crc(), CrcOf(stored));
    return {status == PieceStatus::Done, status == PieceStatus::Done ? sink.bytes : Bytes()};
}

// Half compressible: runs of one letter between stretches of noise.
Bytes Sample(size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    Bytes bytes;
    while (bytes.size() < size) {
        size_t run = 1 + random() % 4000;
        uint8_t letter = uint8_t('a' + random() % 26);
        bool noise = random() % 2 == 0;
        for (size_t i = 0; i < run && bytes.size() < size; i++)
            bytes.push_back(noise ? uint8_t(random()) : letter);
    }
    return bytes;
}

Bytes Runs(const Bytes& data)
{
    Bytes out;
    EXPECT_TRUE(EncodeRuns(data.data(), data.size(), out, data.size() * 2 + 16));
    return out;
}

// A gzip stream written by hand around raw deflate data: flags choose the optional header fields.
Bytes Gzip(const std::string& text, uint8_t flags, const Bytes& extraFields)
{
    Bytes deflated = Deflated(BytesOf(text), -15);
    Bytes out{0x1F, 0x8B, 8, flags, 1, 2, 3, 4, 0, 3};
    out.insert(out.end(), extraFields.begin(), extraFields.end());
    out.insert(out.end(), deflated.begin(), deflated.end());
    PutU32(out, CrcOf(BytesOf(text)));
    PutU32(out, uint32_t(text.size()));
    return out;
}

Bytes WithByte(Bytes bytes, size_t at, uint8_t value)
{
    bytes[at] = value;
    return bytes;
}

}  // namespace

// The stream's wrapper, read by the whole-entry decoder itself and by zlib in the piece decoder:
// both read the optional fields of a gzip header, both compare the stream's check values (the
// Adler-32, a gzip stream's CRC-32, size and header CRC) with what was decoded, both refuse a preset
// dictionary, a window above 32 KiB, a bad header check or reserved flags, and both want the check
// value's bytes present.
TEST(PieceDecoder, ReadsStreamWrappersAsTheWholeEntryDecoder)
{
    const std::string text = "Tarnwell installs, Tarnwell removes, Tarnwell installs again.";
    const uint32_t n = uint32_t(text.size());
    const Bytes zlib = Deflated(BytesOf(text), 15);
    // FEXTRA, FNAME, FCOMMENT and FHCRC, the last the low half of the CRC-32 of the header before it.
    Bytes fields = {3, 0, 'x', 'y', 'z', 'a', '.', 't', 'x', 't', 0, 'h', 'i', 0, 0, 0};
    const Bytes unchecked = Gzip(text, 0x1E, fields);
    uint32_t headerCrc = CrcOf(Bytes(unchecked.begin(), unchecked.begin() + 10 + fields.size() - 2));
    fields[fields.size() - 2] = uint8_t(headerCrc);
    fields[fields.size() - 1] = uint8_t(headerCrc >> 8);
    const Bytes gzip = Gzip(text, 0x1E, fields);
    // A valid header check for a zlib header asking for a dictionary, and for a 64 KiB window.
    Bytes dictionary = zlib;
    dictionary[1] = 0xBB;
    Bytes wideWindow = zlib;
    wideWindow[0] = 0x88;
    wideWindow[1] = 0x1C;
    struct Case {
        const char* what;
        Bytes stored;
        bool ok;
    };
    const Case cases[] = {
        {"gzip with every optional field", gzip, true},
        {"gzip with a wrong header CRC", unchecked, false},
        {"gzip with a wrong CRC", WithByte(gzip, gzip.size() - 6, uint8_t(gzip[gzip.size() - 6] ^ 1)), false},
        {"gzip with a wrong size", WithByte(gzip, gzip.size() - 1, 9), false},
        {"zlib with a wrong Adler-32", WithByte(zlib, zlib.size() - 1, uint8_t(zlib.back() ^ 1)), false},
        {"zlib asking for a dictionary", dictionary, false},
        {"zlib with a 64 KiB window", wideWindow, false},
        {"zlib with a bad header check", WithByte(zlib, 1, uint8_t(zlib[1] + 1)), false},
        {"gzip with a reserved flag", Gzip(text, 0x20, {}), false},
        {"gzip cut off in its extra field", Bytes(gzip.begin(), gzip.begin() + 13), false},
        {"gzip cut off in its name", Bytes(gzip.begin(), gzip.begin() + 20), false},
        {"zlib without its last check byte", Bytes(zlib.begin(), zlib.end() - 1), false},
        {"gzip without its last size byte", Bytes(gzip.begin(), gzip.end() - 1), false},
    };
    for (const Case& c : cases) {
        Decoded whole = Whole(1, c.stored, n);
        EXPECT_EQ(whole.ok, c.ok) << c.what;
        if (c.ok)
            EXPECT_TRUE(whole.bytes == BytesOf(text)) << c.what;
        for (size_t piece : {size_t(1), size_t(7), c.stored.size()}) {
            SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(piece));
            Decoded pieces = InPieces(1, c.stored, n, piece);
            EXPECT_EQ(pieces.ok, whole.ok);
            EXPECT_TRUE(pieces.bytes == whole.bytes);
        }
    }
}

// Whatever the pieces, the piece decoder accepts exactly what the whole-entry decoder accepts and
// gives the same bytes: across piece borders fall a run's control byte, its distance, a copy from
// the output before the last piece, and the end of a zlib stream.
TEST(PieceDecoder, AgreesWithTheWholeEntryDecoder)
{
    const std::string text = "Tarnwell installs, Tarnwell removes, Tarnwell installs again.";
    const Bytes zlib = Deflated(BytesOf(text), 15);
    const uint32_t n = uint32_t(text.size());
    const Bytes large = Sample(3 * PieceDecoder::kOutputPiece + 12345, 7);
    const uint32_t largeSize = uint32_t(large.size());
    const Bytes largeZlib = Deflated(large, 15);
    const Bytes largeRuns = Runs(large);
    Bytes trailing = zlib;
    trailing.push_back(0x42);
    const Bytes lzma = Lzma(BytesOf(text));
    const Bytes largeLzma = Lzma(large);
    const Bytes program = X86Program(3 * PieceDecoder::kOutputPiece + 7, 3);
    const uint32_t programSize = uint32_t(program.size());
    const Bytes programLzma = Lzma(program);
    Bytes lzmaTrailing = lzma;
    lzmaTrailing.push_back(0);
    Bytes wideDictionary = lzma;
    WriteU32(wideDictionary.data() + 1, kMaxLzmaDictionary);
    Bytes tooWideDictionary = lzma;
    WriteU32(tooWideDictionary.data() + 1, kMaxLzmaDictionary + 1);
    struct Case {
        const char* what;
        uint32_t method;
        Bytes stored;
        uint32_t size;
    };
    const Case cases[] = {
        {"raw", 0, BytesOf("hello"), 5},
        {"raw although method 1", 1, BytesOf("plain"), 5},
        {"empty", 0, {}, 0},
        {"runs", 0, Joined({Literal("abcd"), Copy(4, 4), Copy(8, 8)}), 16},
        {"empty copy run", 0, Joined({Literal("ab"), Copy(0, 2), Literal("c")}), 3},
        {"empty literal run", 0, Joined({Literal("ab"), Literal(""), Literal("c")}), 3},
        {"runs ignored after the size", 0, Joined({Literal("ab"), Bytes{0x7F}}), 2},
        {"zlib", 1, zlib, n},
        {"gzip", 1, Deflated(BytesOf(text), 31), n},
        {"zlib stream of an empty file", 1, Deflated({}, 15), 0},
        {"byte after the zlib stream", 1, trailing, n},
        {"large raw", 0, large, largeSize},
        {"large zlib", 1, largeZlib, largeSize},
        {"large runs", 0, largeRuns, largeSize},
        {"large zlib one byte short", 1, largeZlib, largeSize + 1},
        {"large zlib one byte long", 1, largeZlib, largeSize - 1},
        {"large zlib cut off", 1, Bytes(largeZlib.begin(), largeZlib.end() - 100), largeSize},
        {"large runs one byte long", 0, largeRuns, largeSize - 1},
        {"lzma", 2, lzma, n},
        {"lzma with the largest dictionary", 2, wideDictionary, n},
        {"large lzma", 2, largeLzma, largeSize},
        {"large lzma of x86 code", 3, programLzma, programSize},
        {"large lzma of x86 code read without the filter", 2, programLzma, programSize},
        {"large lzma one byte short", 2, largeLzma, largeSize + 1},
        {"large lzma one byte long", 2, largeLzma, largeSize - 1},
        {"large lzma cut off", 2, Bytes(largeLzma.begin(), largeLzma.end() - 100), largeSize},
        {"large lzma with a changed byte", 2, WithByte(largeLzma, 40000, uint8_t(largeLzma[40000] ^ 0x10)),
         largeSize},

        {"method 4", 4, BytesOf("abc"), 9},
        {"zlib stream too short for size", 1, zlib, n + 1},
        {"zlib stream too long for size", 1, zlib, n - 1},
        {"not a zlib stream", 1, BytesOf("not deflated"), 40},
        {"copy run overlapping its source", 0, Joined({Literal("abcd"), Copy(6, 2)}), 10},
        {"copy run reaching before the output", 0, Joined({Literal("ab"), Copy(2, 3)}), 4},
        {"literal run cut off", 0, Bytes{5, 'a', 'b'}, 5},
        {"copy run without its distance", 0, Joined({Literal("ab"), Bytes{0x82, 2}}), 4},
        {"runs ending short of size", 0, Literal("ab"), 4},
        {"runs going past size", 0, Literal("abcd"), 2},
        {"lzma too short for size", 2, lzma, n + 1},
        {"lzma too long for size", 2, lzma, n - 1},
        {"byte after the lzma stream", 2, lzmaTrailing, n},
        {"lzma without its last byte", 2, Bytes(lzma.begin(), lzma.end() - 1), n},
        {"lzma header cut off", 2, Bytes(lzma.begin(), lzma.begin() + 8), n},
        {"lzma of a wrong decoded CRC", 2, WithByte(lzma, 5, uint8_t(lzma[5] ^ 1)), n},
        {"lzma with a dictionary beyond the bound", 2, tooWideDictionary, n},
        {"lzma with lc + lp of 5", 2, WithByte(lzma, 0, (2 * 5 + 1) * 9 + 4), n},
        {"lzma of a bad properties byte", 2, WithByte(lzma, 0, 9 * 5 * 5), n},
    };
    for (const Case& c : cases) {
        Decoded whole = Whole(c.method, c.stored, c.size);
        for (size_t piece :
             {size_t(1), size_t(2), size_t(3), size_t(4093), size_t(PieceDecoder::kOutputPiece)}) {
            if (c.stored.size() > 100000 && piece < 4093)
                continue;
            SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(piece));
            Decoded pieces = InPieces(c.method, c.stored, c.size, piece);
            EXPECT_EQ(pieces.ok, whole.ok);
            EXPECT_TRUE(pieces.bytes == whole.bytes);
        }
    }
}

// What the packer writes comes back as the file, whole and in pieces, across the window's borders
// and through the x86 filter, which it takes for a program only.
TEST(PieceDecoder, LzmaRecordsDecodeToTheirFiles)
{
    struct Case {
        const char* what;
        Bytes file;
        uint32_t method;
    };
    const Case cases[] = {
        {"text", BytesOf("Tarnwell installs, Tarnwell removes, Tarnwell installs again."), kMethodLzma},
        {"small program", X86Program(5000, 1), kMethodLzmaX86},
        {"program without its PE signature", WithByte(X86Program(5000, 1), 0x80, 'N'), kMethodLzma},
        {"large sample", Sample(2 * PieceDecoder::kOutputPiece + 3, 9), kMethodLzma},
        {"large program", X86Program(2 * PieceDecoder::kOutputPiece + 1, 2), kMethodLzmaX86},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint32_t method = 0;
        const Bytes stored = Lzma(c.file, method);
        EXPECT_EQ(method, c.method);
        const uint32_t size = uint32_t(c.file.size());
        EXPECT_TRUE(Whole(method, stored, size).bytes == c.file);
        for (size_t piece : {size_t(1), size_t(4093), size_t(PieceDecoder::kOutputPiece)}) {
            if (size > 100000 && piece == 1)
                continue;
            EXPECT_TRUE(InPieces(method, stored, size, piece).bytes == c.file) << "pieces of " << piece;
        }
    }
}

// The x86 filter pays where it is used: the same program compresses clearly better through it.
TEST(PieceDecoder, X86FilterShrinksPrograms)
{
    const Bytes program = X86Program(256 * 1024, 4);
    Bytes notProgram = program;
    notProgram[0] = 'N';
    EXPECT_LT(Lzma(program).size() * 10, Lzma(notProgram).size() * 9);
}

TEST(PieceDecoder, RefusesAnUnknownMethodBeforeAnyInput)
{
    Collect sink;
    PieceDecoder decoder(sink);
    EXPECT_EQ(decoder.Begin(7, 3, 9), PieceStatus::BadMethod);
    PieceDecoder raw(sink);
    EXPECT_EQ(raw.Begin(7, 9, 9), PieceStatus::Going);
}
