#include "payload/format/ArchiveReader.h"
#include "payload/format/RunEncoder.h"
#include "PackTestSupport.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::string Repeat(const std::string& piece, size_t times)
{
    std::string text;
    while (times--)
        text += piece;
    return text;
}

struct RunCase {
    const char* what;
    std::string input;
};

// Inputs that push the encoder to its limits: runs of one byte (distance must still cover the
// length), periods around the 127-byte length limit, repeats just inside and just beyond the
// 65535-byte distance limit.
std::vector<RunCase> Cases()
{
    std::string block = NoiseBytes(1000, 7);
    return {
        {"empty", ""},
        {"one byte", "x"},
        {"shorter than a copy", "abcabc"},
        {"a long run of one byte", std::string(100000, '\0')},
        {"period 3", Repeat("abc", 5000)},
        {"period 126", Repeat(NoiseBytes(126, 1), 300)},
        {"period 127", Repeat(NoiseBytes(127, 2), 300)},
        {"period 128", Repeat(NoiseBytes(128, 3), 300)},
        {"text", TextBytes(3000)},
        {"noise", NoiseBytes(70000, 4)},
        {"repeat at 65535", block + NoiseBytes(65535 - 1000, 5) + block},
        {"repeat at 65536", block + NoiseBytes(65536 - 1000, 6) + block},
        {"repeat at 100000", block + NoiseBytes(99000, 8) + block},
    };
}

TEST(RunEncoder, EveryCodingDecodesToItsInput)
{
    for (const RunCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> input = Bytes(c.input);
        std::vector<uint8_t> coded;
        ASSERT_TRUE(ArchiveFormat::EncodeRuns(input.data(), input.size(), coded, input.size() * 2 + 16));
        // The installer's decoder refuses copies that overlap or reach before the start.
        std::vector<uint8_t> decoded(input.size() + 1, 0xEE);
        ASSERT_TRUE(ArchiveFormat::DecodeRuns(coded.data(), uint32_t(coded.size()), decoded.data(),
                                              uint32_t(input.size())));
        EXPECT_EQ(0xEE, decoded.back()) << "wrote past the end";
        decoded.pop_back();
        EXPECT_EQ(input, decoded);
        EXPECT_LE(coded.size(), input.size() + (input.size() + 126) / 127);
    }
}

TEST(RunEncoder, FindsTheRepeatsItMayUse)
{
    struct Bound {
        std::string input;
        size_t most;
    };
    std::string block = NoiseBytes(1000, 11);
    const Bound bounds[] = {
        // Copies double their distance until they reach the full 127 bytes: 3 bytes per 127.
        {std::string(127 * 1000, 'z'), 3 * 1000 + 64},
        {Repeat("abc", 5000), 15000 / 127 * 3 + 64},
        // A block repeated 65535 bytes back: the first 65535 bytes as literal runs, then 8 copies.
        {block + NoiseBytes(64535, 12) + block, 65535 + 65535 / 127 + 1 + 8 * 3},
    };
    for (const Bound& bound : bounds) {
        std::vector<uint8_t> input = Bytes(bound.input), coded;
        ASSERT_TRUE(ArchiveFormat::EncodeRuns(input.data(), input.size(), coded, input.size() * 2));
        EXPECT_LE(coded.size(), bound.most);
    }
}

TEST(RunEncoder, GivesUpBeyondTheLimit)
{
    std::vector<uint8_t> noise = Bytes(NoiseBytes(5000, 9)), coded;
    EXPECT_FALSE(ArchiveFormat::EncodeRuns(noise.data(), noise.size(), coded, noise.size() - 1));
    std::vector<uint8_t> zeros(5000, 0);
    EXPECT_TRUE(ArchiveFormat::EncodeRuns(zeros.data(), zeros.size(), coded, 200));
    EXPECT_LE(coded.size(), 200u);
}

}  // namespace
