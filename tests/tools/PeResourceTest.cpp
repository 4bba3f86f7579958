#include <string.h>
#include <algorithm>
#include <functional>
#include "PackTestSupport.h"
#include "pack/PackError.h"
#include "pack/PeImage.h"
#include "pack/ResourceTree.h"
#include "payload/format/ArchiveFormat.h"

// The resource form, checked on the bytes: the stub's resources survive, RCDATA 103 holds the
// archive, and the headers describe the new section as the loader expects. That the result loads
// and FindResourceW finds the payload is proved under wine by the probe tests.
namespace {

using ArchiveFormat::ReadU32;
using ArchiveFormat::WriteU32;

std::vector<uint8_t> Flatten(const ByteChain& chain)
{
    std::vector<uint8_t> bytes;
    for (const ByteChain::Piece& piece : chain.Pieces())
        bytes.insert(bytes.end(), piece.data, piece.data + piece.size);
    return bytes;
}

std::vector<uint8_t> Embed(std::vector<uint8_t> stub, const std::vector<uint8_t>& payload)
{
    ByteChain archive;
    archive.AddBorrowed(payload.data(), payload.size());
    ByteChain out;
    BuildResourceForm(out, stub, archive, "stub");
    return Flatten(out);
}

std::vector<uint8_t> Content(const ResourceNode& leaf)
{
    std::vector<uint8_t> bytes;
    for (const ByteChain::Piece& piece : leaf.content)
        bytes.insert(bytes.end(), piece.data, piece.data + piece.size);
    return bytes;
}

// Every leaf of the tree by its path of names and numbers.
void CollectLeaves(const ResourceNode& node, const std::string& path,
                   std::vector<std::pair<std::string, const ResourceNode*>>& leaves)
{
    for (const ResourceEntry& entry : node.entries) {
        std::string step = path + "/" + (entry.named ? Utf16ToUtf8(entry.name) : std::to_string(entry.id));
        if (entry.node.isDirectory)
            CollectLeaves(entry.node, step, leaves);
        else
            leaves.push_back({step, &entry.node});
    }
}

// The checksum computed the plain way, over one flat buffer.
uint32_t FlatChecksum(const std::vector<uint8_t>& file, size_t field)
{
    uint64_t sum = 0;
    for (size_t i = 0; i < file.size(); i += 2) {
        if (i == field || i == field + 2)
            continue;
        sum += file[i] | (i + 1 < file.size() ? file[i + 1] << 8 : 0);
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    return uint32_t((sum & 0xFFFF) + (sum >> 16)) + uint32_t(file.size());
}

TEST(ResourceForm, KeepsTheStubsResourcesAndAddsThePayloadInANewLastSection)
{
    std::vector<uint8_t> stub = ReadVector(TestStub());
    std::string noise = NoiseBytes(10001, 1);
    std::vector<uint8_t> payload(noise.begin(), noise.end());
    std::vector<uint8_t> installer = Embed(stub, payload);

    PeImage before(stub.data(), stub.size(), "stub");
    PeImage after(installer.data(), installer.size(), "installer");
    ASSERT_EQ(before.Sections().size() + 1, after.Sections().size());
    const PeSection& added = after.Sections().back();
    EXPECT_EQ(0, memcmp(added.name, ".rsrc2\0\0", 8));
    EXPECT_EQ(0x40000040u, added.characteristics);
    // The new section starts on the first file page after the stub, so the payload maps from the file.
    EXPECT_EQ(AlignUp(uint64_t(stub.size()), 4096), added.rawOffset);
    EXPECT_TRUE(std::all_of(installer.begin() + stub.size(), installer.begin() + added.rawOffset,
                            [](uint8_t byte) { return byte == 0; }));
    EXPECT_EQ(0u, added.rawSize % after.FileAlignment());
    EXPECT_EQ(installer.size(), size_t(added.rawOffset) + added.rawSize);
    EXPECT_EQ(before.EndOfImage(), added.virtualAddress);
    EXPECT_EQ(AlignUp(uint64_t(added.virtualAddress) + added.virtualSize, after.SectionAlignment()),
              ReadU32(installer.data() + after.SizeOfImageOffset()));
    EXPECT_EQ(ReadU32(stub.data() + before.SizeOfInitializedDataOffset()) + added.rawSize,
              ReadU32(installer.data() + after.SizeOfInitializedDataOffset()));
    EXPECT_EQ(added.virtualAddress, after.DirectoryRva(PeImage::kResourceDirectory));
    EXPECT_EQ(added.virtualSize, after.DirectorySize(PeImage::kResourceDirectory));
    EXPECT_EQ(FlatChecksum(installer, after.ChecksumOffset()),
              ReadU32(installer.data() + after.ChecksumOffset()));

    // Apart from the headers, the stub's bytes are untouched.
    size_t headers = before.SizeOfHeaders();
    EXPECT_TRUE(std::equal(stub.begin() + headers, stub.end(), installer.begin() + headers));

    ResourceNode oldTree = ReadResourceTree(before, stub.data(), "stub");
    ResourceNode newTree = ReadResourceTree(after, installer.data(), "installer");
    const ResourceNode* found = FindResource(newTree, kRcdataType, ArchiveFormat::kResourceId);
    ASSERT_TRUE(found);
    EXPECT_EQ(payload, Content(*found));
    std::vector<std::pair<std::string, const ResourceNode*>> oldLeaves, newLeaves;
    CollectLeaves(oldTree, "", oldLeaves);
    CollectLeaves(newTree, "", newLeaves);
    ASSERT_GE(oldLeaves.size(), 2u) << "the probe has a manifest and a named resource";
    EXPECT_EQ(oldLeaves.size() + 1, newLeaves.size());
    for (const auto& old : oldLeaves) {
        SCOPED_TRACE(old.first);
        auto match = std::find_if(newLeaves.begin(), newLeaves.end(),
                                  [&](const auto& l) { return l.first == old.first; });
        ASSERT_NE(newLeaves.end(), match);
        EXPECT_EQ(Content(*old.second), Content(*match->second));
        EXPECT_EQ(old.second->codePage, match->second->codePage);
    }
}

TEST(ResourceForm, ReplacesAPayloadTheStubAlreadyCarries)
{
    std::vector<uint8_t> first(5000, 'a'), second(7000, 'b');
    std::vector<uint8_t> once = Embed(ReadVector(TestStub()), first);
    std::vector<uint8_t> twice = Embed(once, second);
    PeImage image(twice.data(), twice.size(), "twice");
    ResourceNode tree = ReadResourceTree(image, twice.data(), "twice");
    const ResourceNode* found = FindResource(tree, kRcdataType, ArchiveFormat::kResourceId);
    ASSERT_TRUE(found);
    EXPECT_EQ(second, Content(*found));
    std::vector<std::pair<std::string, const ResourceNode*>> leaves;
    CollectLeaves(tree, "", leaves);
    EXPECT_EQ(1, std::count_if(leaves.begin(), leaves.end(),
                               [](const auto& l) { return l.first.rfind("/10/103/", 0) == 0; }));
}

TEST(ResourceForm, RefusesStubsItCannotExtendSafely)
{
    const std::vector<uint8_t> good = ReadVector(TestStub());
    PeImage image(good.data(), good.size(), "stub");
    size_t tableEnd = image.SectionTableOffset() + PeImage::kSectionHeaderSize * image.Sections().size();
    struct Refusal {
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* message;
    };
    const Refusal refusals[] = {
        {[](std::vector<uint8_t>& s) { s.push_back('x'); }, "the stub has 1 bytes behind its last section"},
        {[&](std::vector<uint8_t>& s) {
             WriteU32(&s[image.DirectoryOffset(PeImage::kSecurityDirectory) + 4], 8);
         },
         "the stub is signed"},
        {[&](std::vector<uint8_t>& s) { s[tableEnd + 17] = 1; }, "no room for one more section"},
        // SizeOfHeaders, which follows SizeOfImage, leaves less than one header's room.
        {[&](std::vector<uint8_t>& s) {
             WriteU32(&s[image.SizeOfImageOffset() + 4], uint32_t(tableEnd + 20));
         },
         "no room for one more section"},
        {[](std::vector<uint8_t>& s) { s[0] = 'X'; }, "not a Windows executable"},
        {[](std::vector<uint8_t>& s) { s.resize(0x200); }, "cut off"},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.message);
        std::vector<uint8_t> stub = good;
        refusal.damage(stub);
        try {
            Embed(stub, std::vector<uint8_t>(100, 1));
            ADD_FAILURE() << "accepted";
        } catch (const PackError& error) {
            EXPECT_NE(std::string::npos, std::string(error.what()).find(refusal.message)) << error.what();
            EXPECT_EQ(0u, std::string(error.what()).find("stub: ")) << error.what();
        }
    }
}

TEST(PeChecksum, IsTheSameWhereverThePiecesSplitTheFile)
{
    std::vector<uint8_t> file = ReadVector(TestStub());
    file.push_back(0x5A);  // an odd length as well
    const size_t field = 0xD8;
    uint32_t expected = FlatChecksum(file, field);
    for (size_t pieceSize : {size_t(1), size_t(3), size_t(7), size_t(4096), file.size()}) {
        ByteChain chain;
        for (size_t at = 0; at < file.size(); at += pieceSize)
            chain.AddBorrowed(file.data() + at, std::min(pieceSize, file.size() - at));
        EXPECT_EQ(expected, ComputePeChecksum(chain, field)) << pieceSize;
    }
}

}  // namespace
