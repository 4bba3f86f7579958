/*
 * Builds icon files, icon groups and a small resource tree in memory, runs the packer's resource
 * code on them and compares the resulting bytes. GroupOf writes the group layout that IdsOf reads
 * back, and IconFile writes the layout of an .ico file, so no test needs a real picture. The last
 * test instead runs the whole packer and reads the resources back out of the finished installer.
 */
#include <string.h>
#include "PackTestSupport.h"
#include "pack/InstallerResources.h"
#include "pack/PackError.h"
#include "pack/PeImage.h"
#include "pack/VersionResource.h"

// The maker's icon and the version resource, on the bytes: which images go and stay, which ids the
// new ones take, and what the packer refuses. That Windows reads them is proved under wine by the
// pack_resources test.
namespace {

// A leaf holds its content as a chain of separate pieces, which are joined here so that tests can
// compare them with one vector.
std::vector<uint8_t> Bytes(const ResourceNode& leaf)
{
    std::vector<uint8_t> bytes;
    for (const ByteChain::Piece& piece : leaf.content)
        bytes.insert(bytes.end(), piece.data, piece.data + piece.size);
    return bytes;
}

// Makes an icon group resource: a 6-byte header with type 1 and the count, then 14 bytes for each
// image with its id at offset 12. Only the low byte of the id is written, so ids must stay below
// 256.
std::vector<uint8_t> GroupOf(std::initializer_list<uint16_t> ids)
{
    std::vector<uint8_t> group = {0, 0, 1, 0, uint8_t(ids.size()), 0};
    for (uint16_t id : ids) {
        std::vector<uint8_t> entry(14, 0);
        entry[12] = uint8_t(id);
        group.insert(group.end(), entry.begin(), entry.end());
    }
    return group;
}

// The ids that a group's directory names.
std::vector<uint16_t> IdsOf(const std::vector<uint8_t>& group)
{
    std::vector<uint16_t> ids;
    for (size_t i = 0; i < size_t(group[4]); ++i)
        ids.push_back(uint16_t(group[6 + 14 * i + 12] | group[6 + 14 * i + 13] << 8));
    return ids;
}

// Makes an .ico file: a 6-byte header, a 16-byte entry for each image, then the images one after
// another. The sides are 16, 32, 48 and so on; the image bytes can be anything, since the tests
// only compare them.
std::vector<uint8_t> IconFile(const std::vector<std::vector<uint8_t>>& images)
{
    std::vector<uint8_t> file = {0, 0, 1, 0, uint8_t(images.size()), 0};
    // The first image starts right after the entries. With three images of 7, 8 and 9 bytes the
    // offsets are 54, 61 and 69.
    uint32_t offset = uint32_t(6 + 16 * images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        uint8_t side = uint8_t(16 * (i + 1));
        std::vector<uint8_t> entry = {side, side, 0, 0, 1, 0, 32, 0};
        // Size and offset are each written as four bytes, lowest first.
        for (uint32_t value : {uint32_t(images[i].size()), offset})
            for (int b = 0; b < 4; ++b)
                entry.push_back(uint8_t(value >> (8 * b)));
        file.insert(file.end(), entry.begin(), entry.end());
        offset += uint32_t(images[i].size());
    }
    for (const auto& image : images)
        file.insert(file.end(), image.begin(), image.end());
    return file;
}

TEST(InstallerIcon, ReplacesGroup101AndOnlyTheImagesNoOtherGroupShows)
{
    // The stub: images 1 and 2 in group 101, image 2 also in group 102, image 5 in no group.
    std::vector<uint8_t> one(10, 1), two(10, 2), five(10, 5);
    std::vector<uint8_t> group101 = GroupOf({1, 2}), group102 = GroupOf({2});
    ResourceNode tree;
    // The vectors are declared before the tree and live until the end of the test, so the bytes
    // handed to AddBorrowed stay valid as long as the tree is used.
    auto set = [&](uint32_t type, uint32_t id, const std::vector<uint8_t>& bytes) {
        ByteChain chain;
        chain.AddBorrowed(bytes.data(), bytes.size());
        SetResource(tree, type, id, 0x0409, chain);
    };
    set(kIconType, 1, one);
    set(kIconType, 2, two);
    set(kIconType, 5, five);
    set(kIconGroupType, 101, group101);
    set(kIconGroupType, 102, group102);

    InstallerResources resources;
    resources.icon = ReadIconFile(
        IconFile({std::vector<uint8_t>(7, 0xA), std::vector<uint8_t>(8, 0xB), std::vector<uint8_t>(9, 0xC)}),
        "maker.ico");
    // Stops the test here, since the next line indexes the second image.
    ASSERT_EQ(3u, resources.icon.size());
    EXPECT_EQ(32, resources.icon[1].width);
    ApplyInstallerResources(tree, resources);

    const ResourceNode* group = FindResourceData(tree, kIconGroupType, 101);
    ASSERT_TRUE(group);
    // Id 1 was shown by group 101 alone and is free again. Id 2 still belongs to group 102, so the
    // other two images take 3 and 4.
    EXPECT_EQ((std::vector<uint16_t>{1, 3, 4}), IdsOf(Bytes(*group)));
    EXPECT_EQ(std::vector<uint8_t>(7, 0xA), Bytes(*FindResourceData(tree, kIconType, 1)));
    EXPECT_EQ(two, Bytes(*FindResourceData(tree, kIconType, 2)));
    EXPECT_EQ(std::vector<uint8_t>(9, 0xC), Bytes(*FindResourceData(tree, kIconType, 4)));
    // Image 5 is in no group at all, and is kept because group 101 did not show it.
    EXPECT_EQ(five, Bytes(*FindResourceData(tree, kIconType, 5)));
    EXPECT_EQ(group102, Bytes(*FindResourceData(tree, kIconGroupType, 102)));
    // No version information was given, so no version resource appears.
    EXPECT_EQ(nullptr, FindResourceData(tree, kVersionType, kVersionId));
}

TEST(InstallerIcon, RefusesWhatIsNoIconFile)
{
    std::vector<uint8_t> good = IconFile({std::vector<uint8_t>(7, 1)});
    std::vector<uint8_t> outside = good;
    // Offset 8 of the entry is the low byte of the image size. The file has 6 + 16 + 7 = 29 bytes
    // and the image starts at 22, so a size of 8 would end at 30.
    outside[6 + 8] = 8;  // the image is one byte longer than the file holds
    // The third file announces two images but has only three bytes where 32 bytes of entries
    // should be.
    const struct {
        std::vector<uint8_t> file;
        const char* message;
    } refusals[] = {
        {{'B', 'M', 0, 0, 0, 0, 0, 0}, "not an icon file"},
        {{0, 0, 1, 0, 0, 0}, "holds no image"},
        {{0, 0, 1, 0, 2, 0, 1, 2, 3}, "cut off"},
        {outside, "lies outside it"},
    };
    for (const auto& refusal : refusals) {
        try {
            ReadIconFile(refusal.file, "maker.ico");
            ADD_FAILURE() << refusal.message;
        } catch (const PackError& error) {
            // The message must begin with the name of the file, so that the user learns which one
            // was refused.
            EXPECT_EQ(0u, std::string(error.what()).find("maker.ico: ")) << error.what();
            EXPECT_NE(std::string::npos, std::string(error.what()).find(refusal.message)) << error.what();
        }
    }
}

// Reading stops at the first part that does not go on as a number: "3.1.4-rc2" gives 3, 1, 4 and
// "1..2" gives only 1. Missing numbers are 0, and 70000 becomes 65535, the most that 16 bits hold,
// without ending the reading.
TEST(VersionResource, TakesTheLeadingNumbersOfTheVersion)
{
    const struct {
        const char16_t* text;
        uint16_t numbers[4];
    } cases[] = {
        {u"2.0.1", {2, 0, 1, 0}}, {u"1.2.3.4.5", {1, 2, 3, 4}}, {u"3.1.4-rc2", {3, 1, 4, 0}},
        {u"v2", {0, 0, 0, 0}},    {u"", {0, 0, 0, 0}},          {u"70000.1", {65535, 1, 0, 0}},
        {u"1..2", {1, 0, 0, 0}},  {u"10", {10, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        // Starts from nines, so that a number the parser leaves unwritten shows up.
        uint16_t numbers[4] = {9, 9, 9, 9};
        ParseVersionNumbers(c.text, numbers);
        EXPECT_EQ(0, memcmp(numbers, c.numbers, sizeof numbers)) << Utf16ToUtf8(c.text);
    }
}

TEST(VersionResource, LaysOutEveryBlockWithItsLengthOnFourBytes)
{
    VersionInfo info;
    info.version = u"1.2";
    info.tables.push_back({0x0415, u"Aplikacja", u"Instalator programu Aplikacja", u"Firma", u""});
    std::vector<uint8_t> bytes = BuildVersionResource(info);
    // The first block has 6 bytes of lengths and type and a 32-byte key, padded from 38 to 40, and
    // then the 52-byte fixed part. The reads below stay within that.
    ASSERT_GE(bytes.size(), 40u + 52u);
    EXPECT_EQ(bytes.size(), size_t(bytes[0] | bytes[1] << 8));
    EXPECT_EQ(52, bytes[2] | bytes[3] << 8);
    // The fixed part follows "VS_VERSION_INFO" and its padding, at 40.
    EXPECT_EQ(0xFEEF04BDu, ArchiveFormat::ReadU32(&bytes[40]));
    // The file version starts 8 bytes into the fixed part, with the major number in the high half:
    // 1.2 is 0x00010002.
    EXPECT_EQ(0x00010002u, ArchiveFormat::ReadU32(&bytes[48]));
    std::u16string text(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2);
    EXPECT_NE(std::u16string::npos, text.find(u"041504B0"));
    // The length is given because the text contains nulls: 15 letters, the terminator, one unit of
    // padding and 10 letters make 27.
    EXPECT_NE(std::u16string::npos, text.find(std::u16string(u"FileDescription\0\0Instalator", 27)));
    // An empty copyright is left out, not written empty.
    EXPECT_EQ(std::u16string::npos, text.find(u"LegalCopyright"));
}

TEST(InstallerIcon, ComesFromTheScriptsIconKeyOrTheOption)
{
    TempFolder folder;
    std::vector<uint8_t> icon = IconFile({std::vector<uint8_t>(7, 1), std::vector<uint8_t>(9, 2)});
    WriteBytes(folder / "source/install.script",
               "name=A\nexe-file=a.exe\ncopy-files=*\nicon=art\\setup.ico\n");
    WriteBytes(folder / "source/a.exe", "x");
    WriteBytes(folder / "source/_unsetup.exe", "u");
    WriteBytes(folder / "source/art/setup.ico", std::string(icon.begin(), icon.end()));
    for (const char* form : {"resource", "append"}) {
        SCOPED_TRACE(form);
        std::string output = (folder / "setup.exe").u8string();
        ToolRun run = RunPacker(
            {(folder / "source").u8string(), "-o", output, "--stub", TestStub().u8string(), "--form", form});
        // Without an installer there is nothing to read below, so a failed run ends the test with
        // the tool's messages.
        ASSERT_EQ(0, run.code) << run.messages;
        std::vector<uint8_t> installer = ReadVector(output);
        PeImage image(installer.data(), installer.size(), "setup.exe");
        ResourceNode tree = ReadResourceTree(image, installer.data(), "setup.exe");
        const ResourceNode* group = FindResourceData(tree, kIconGroupType, kInstallerIconGroup);
        ASSERT_TRUE(group);
        EXPECT_EQ(2u, IdsOf(Bytes(*group)).size());
        // The version resource is there although the script gives no version.
        EXPECT_TRUE(FindResourceData(tree, kVersionType, kVersionId));
    }
    // The script names a good icon, yet the run fails on the option's missing file: the option is
    // not passed over in favour of the key.
    ToolRun missing =
        RunPacker({(folder / "source").u8string(), "-o", (folder / "other.exe").u8string(), "--stub",
                   TestStub().u8string(), "--icon", (folder / "none.ico").u8string()});
    EXPECT_EQ(1, missing.code);
    EXPECT_NE(std::string::npos, missing.messages.find("none.ico: no such file")) << missing.messages;
}

}  // namespace
