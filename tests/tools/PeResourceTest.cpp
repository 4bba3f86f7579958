#include <string.h>
#include <algorithm>
#include <functional>
#include "PackTestSupport.h"
#include "pack/PackError.h"
#include "pack/PeImage.h"
#include "pack/ResourceInPlace.h"
#include "pack/ResourceTree.h"
#include "payload/format/ArchiveFormat.h"

// The resource form, checked on the bytes: the stub's resources survive, RCDATA 103 holds the
// archive, and the headers describe the rebuilt or the added section as the loader expects. That
// the result loads and FindResourceW finds the payload is proved under wine by the probe tests.
namespace {

using ArchiveFormat::ReadU32;
using ArchiveFormat::WriteU32;

// The pieces are pointers with sizes, so the copy has to be made while the memory behind them is
// still alive. Callers that build a chain over their own locals flatten it before they return.
std::vector<uint8_t> Flatten(const ByteChain& chain)
{
    std::vector<uint8_t> bytes;
    for (const ByteChain::Piece& piece : chain.Pieces())
        bytes.insert(bytes.end(), piece.data, piece.data + piece.size);
    return bytes;
}

// The stub comes by value, so the caller's vector stays as it was and can be compared with the
// result. The payload is only borrowed by the chain and must live until Flatten has copied it. A
// PackError from the builder passes through to the caller, which the refusal tests rely on.
std::vector<uint8_t> Embed(std::vector<uint8_t> stub, const std::vector<uint8_t>& payload)
{
    ByteChain archive;
    archive.AddBorrowed(payload.data(), payload.size());
    ByteChain out;
    BuildResourceForm(out, stub, archive, "stub");
    return Flatten(out);
}

// Joins the pieces, so that two leaves compare equal however their content is split up.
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
        // Numbers and names become text steps: type 24, id 1 and language 1033 give "/24/1/1033".
        // Two trees can then be compared by path, whatever order their entries have.
        std::string step = path + "/" + (entry.named ? Utf16ToUtf8(entry.name) : std::to_string(entry.id));
        // The collected pointers lead into the tree itself, so the tree must outlive the list and
        // must not change meanwhile.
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
        // The checksum cannot cover itself, so both 16-bit halves of its field are left out. This
        // works only for an even field offset, because i advances by two.
        if (i == field || i == field + 2)
            continue;
        // The bytes are taken as little-endian words. The last byte of a file of odd length counts
        // as a word with a zero high byte.
        sum += file[i] | (i + 1 < file.size() ? file[i + 1] << 8 : 0);
        // The carry is added back at once: 0xFFFF + 0x0002 = 0x10001 becomes 0x0001 + 1 = 0x0002.
        // The sum thus fits in 16 bits again before the next word.
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    // The file length is added after the folding, so the result may exceed 16 bits.
    return uint32_t((sum & 0xFFFF) + (sum >> 16)) + uint32_t(file.size());
}

// The section of the image that holds the resource tree.
const PeSection& ResourceSection(const PeImage& image)
{
    for (const PeSection& section : image.Sections())
        if (section.virtualAddress == image.DirectoryRva(PeImage::kResourceDirectory))
            return section;
    throw std::runtime_error("no resource section");
}

size_t CountOccurrences(const std::vector<uint8_t>& haystack, const std::vector<uint8_t>& needle)
{
    size_t count = 0;
    // The search goes on one byte behind the start of a match, not behind its end, so overlapping
    // matches count too: "aa" occurs twice in "aaa". The step is taken only after a match, so it
    // cannot pass the end.
    for (auto at = haystack.begin();; ++at) {
        at = std::search(at, haystack.end(), needle.begin(), needle.end());
        if (at == haystack.end())
            return count;
        ++count;
    }
}

// Every resource of the stub survives once, with its bytes and code page, and RCDATA 103 is the payload.
void ExpectResourcesKept(const std::vector<uint8_t>& stub, const std::vector<uint8_t>& installer,
                         const std::vector<uint8_t>& payload)
{
    PeImage before(stub.data(), stub.size(), "stub");
    PeImage after(installer.data(), installer.size(), "installer");
    ResourceNode oldTree = ReadResourceTree(before, stub.data(), "stub");
    ResourceNode newTree = ReadResourceTree(after, installer.data(), "installer");
    const ResourceNode* found = FindResourceData(newTree, kRcdataType, ArchiveFormat::kResourceId);
    // A failed ASSERT leaves only this function; the calling test goes on.
    ASSERT_TRUE(found);
    EXPECT_EQ(payload, Content(*found));
    std::vector<std::pair<std::string, const ResourceNode*>> oldLeaves, newLeaves;
    CollectLeaves(oldTree, "", oldLeaves);
    CollectLeaves(newTree, "", newLeaves);
    ASSERT_GE(oldLeaves.size(), 2u) << "the probe has a manifest and a named resource";
    // Exactly one leaf more means that the payload was added and nothing was doubled. The stub
    // must therefore hold no RCDATA 103 of its own.
    EXPECT_EQ(oldLeaves.size() + 1, newLeaves.size());
    for (const auto& old : oldLeaves) {
        SCOPED_TRACE(old.first);
        // The path includes the language level, so a resource that came back under another
        // language would count as lost.
        auto match = std::find_if(newLeaves.begin(), newLeaves.end(),
                                  [&](const auto& l) { return l.first == old.first; });
        // The iterator is dereferenced below, so a missing leaf has to stop the comparison here.
        ASSERT_NE(newLeaves.end(), match);
        EXPECT_EQ(Content(*old.second), Content(*match->second));
        EXPECT_EQ(old.second->codePage, match->second->codePage);
    }
}

// The stub as some other linker or a later tool might leave it: one more section, of plain data,
// at position in the section table; the sections from there on move up by one page of the image.
std::vector<uint8_t> WithSectionAt(std::vector<uint8_t> stub, size_t position)
{
    // The offsets used for patching come from this image, which is built over the stub's buffer.
    // The buffer therefore keeps its size until the last step.
    PeImage image(stub.data(), stub.size(), "stub");
    size_t count = image.Sections().size();
    // The new section takes the address of the one now at position, or the end of the image when
    // it is appended.
    uint32_t rva =
        position < count ? image.Sections()[position].virtualAddress : uint32_t(image.EndOfImage());
    // One section alignment is step enough, since the new section is only one file alignment long.
    uint32_t step = image.SectionAlignment();
    // Headers move from the last one down, so each is copied before its place is overwritten. With
    // three sections and position 1, header 2 goes to place 3, then header 1 to place 2.
    for (size_t i = count; i > position; --i) {
        uint8_t* header = stub.data() + image.SectionHeaderOffset(i);
        memcpy(header, header - PeImage::kSectionHeaderSize, PeImage::kSectionHeaderSize);
        // Offset 12 of a section header is the virtual address. The raw offset stays, because the
        // data do not move in the file.
        WriteU32(header + 12, ReadU32(header + 12) + step);
    }
    // Directories that point at or behind the new section follow their sections. With rva 0x5000
    // and a step of 0x1000, a directory at 0x6000 goes to 0x7000, while an absent one with address
    // 0 stays 0. Addresses inside the moved sections are not adjusted.
    for (int i = 0; i < int(image.DirectoryCount()); ++i) {
        uint8_t* directory = stub.data() + image.DirectoryOffset(i);
        // The security directory holds a file offset instead of an image address, so the step must
        // not be added to it.
        if (i != PeImage::kSecurityDirectory && ReadU32(directory) >= rva)
            WriteU32(directory, ReadU32(directory) + step);
    }
    uint8_t* header = stub.data() + image.SectionHeaderOffset(position);
    memset(header, 0, PeImage::kSectionHeaderSize);
    memcpy(header, ".extra\0\0", 8);
    WriteU32(header + 8, image.FileAlignment());
    WriteU32(header + 12, rva);
    WriteU32(header + 16, image.FileAlignment());
    // The raw data will begin at the present end of the file, so this has to be read before the
    // resize below.
    WriteU32(header + 20, uint32_t(stub.size()));
    WriteU32(header + 36, 0x40000040u);
    WriteU16(stub.data() + image.NumberOfSectionsOffset(), uint16_t(count + 1));
    WriteU32(stub.data() + image.SizeOfImageOffset(), uint32_t(image.EndOfImage()) + step);
    // This comes last, as growing the vector may move the buffer that image was built over. The
    // filler is not zero, so it can be told from padding.
    stub.resize(stub.size() + image.FileAlignment(), 'x');
    return stub;
}

std::vector<uint8_t> WithSectionBehindRelocations(const std::vector<uint8_t>& stub)
{
    PeImage image(stub.data(), stub.size(), "stub");
    // With position equal to the section count, no existing header is shifted.
    return WithSectionAt(stub, image.Sections().size());
}

// The file offset of the stub's first fix-up: an address that the loader adjusts.
size_t FirstFixupOffset(const std::vector<uint8_t>& stub)
{
    PeImage image(stub.data(), stub.size(), "stub");
    size_t blocks;
    // Ten bytes are the eight of the block header, page address and block size, and the first
    // 16-bit entry behind them.
    if (!image.RvaToOffset(image.DirectoryRva(PeImage::kBaseRelocationDirectory), 10, blocks))
        throw std::runtime_error("the stub has no relocations");
    uint16_t entry = ReadU16(&stub[blocks + 8]);
    // The upper four bits of an entry are the kind of fix-up. The callers write four-byte
    // addresses at the returned offset, so another kind would not fit.
    if (entry >> 12 != 3)
        throw std::runtime_error("the stub's first fix-up is not a 32-bit one");
    size_t offset;
    // The lower twelve bits are the offset in the block's page: page 0x1000 with entry 0x3004 has
    // kind 3 and means address 0x1004.
    if (!image.RvaToOffset(ReadU32(&stub[blocks]) + (entry & 0xFFFu), 4, offset))
        throw std::runtime_error("the stub's first fix-up lies outside the file");
    return offset;
}

// In place means that no section header is added: the resource section keeps its address and
// grows, and what lies behind it shifts. The expected values are computed from the stub's headers
// and the new section's size, so the test holds for a stub of another size too.
TEST(ResourceForm, RebuildsTheStubsResourceSectionInPlaceAndMovesTheRelocationsBehindIt)
{
    std::vector<uint8_t> stub = ReadVector(TestStub());
    // An odd length is no multiple of the file alignment, so the payload alone does not fill whole
    // file units.
    std::string noise = NoiseBytes(10001, 1);
    std::vector<uint8_t> payload(noise.begin(), noise.end());
    std::vector<uint8_t> installer = Embed(stub, payload);

    PeImage before(stub.data(), stub.size(), "stub");
    PeImage after(installer.data(), installer.size(), "installer");
    ASSERT_EQ(before.Sections().size(), after.Sections().size());
    for (size_t i = 0; i < before.Sections().size(); ++i)
        EXPECT_EQ(0, memcmp(before.Sections()[i].name, after.Sections()[i].name, 8)) << i;
    // What follows takes the last section for the relocations, so the test cannot go on with
    // another layout.
    ASSERT_EQ(".reloc", std::string(before.Sections().back().name, 6))
        << "the probe ends with its relocations";
    const PeSection& oldResources = ResourceSection(before);
    const PeSection& resources = ResourceSection(after);
    const PeSection& oldRelocations = before.Sections().back();
    const PeSection& relocations = after.Sections().back();

    EXPECT_EQ(oldResources.virtualAddress, resources.virtualAddress);
    EXPECT_EQ(resources.virtualSize, after.DirectorySize(PeImage::kResourceDirectory));
    EXPECT_EQ(0x40000040u, resources.characteristics);
    // The raw data start on the first file page at or behind the old ones: the payload maps from the file.
    EXPECT_EQ(AlignUp(oldResources.rawOffset, 4096), resources.rawOffset);
    // The gap between the old and the new start of the raw data must be zeros, not remains of the
    // old tree.
    EXPECT_TRUE(std::all_of(installer.begin() + oldResources.rawOffset,
                            installer.begin() + resources.rawOffset, [](uint8_t byte) { return byte == 0; }));
    EXPECT_EQ(0u, resources.rawSize % after.FileAlignment());
    // In front of the resources, the stub's bytes are untouched apart from the headers.
    size_t headers = before.SizeOfHeaders();
    EXPECT_TRUE(std::equal(stub.begin() + headers, stub.begin() + oldResources.rawOffset,
                           installer.begin() + headers));

    // The relocations follow the new tree in the image and in the file, unchanged.
    EXPECT_EQ(AlignUp(uint64_t(resources.virtualAddress) + resources.virtualSize, after.SectionAlignment()),
              relocations.virtualAddress);
    // The two sections adjoin in the file without a gap, and further down the file ends with the
    // relocations. No byte lies behind the last section.
    EXPECT_EQ(resources.rawOffset + resources.rawSize, relocations.rawOffset);
    EXPECT_EQ(oldRelocations.virtualSize, relocations.virtualSize);
    ASSERT_EQ(oldRelocations.rawSize, relocations.rawSize);
    EXPECT_TRUE(std::equal(stub.begin() + oldRelocations.rawOffset,
                           stub.begin() + oldRelocations.rawOffset + oldRelocations.rawSize,
                           installer.begin() + relocations.rawOffset));
    EXPECT_EQ(relocations.virtualAddress, after.DirectoryRva(PeImage::kBaseRelocationDirectory));
    EXPECT_EQ(before.DirectorySize(PeImage::kBaseRelocationDirectory),
              after.DirectorySize(PeImage::kBaseRelocationDirectory));
    EXPECT_EQ(installer.size(), size_t(relocations.rawOffset) + relocations.rawSize);

    // The image size is the end of the last section, rounded up: 0x6000 + 0x1234 = 0x7234 gives
    // 0x8000 with an alignment of 0x1000.
    EXPECT_EQ(
        AlignUp(uint64_t(relocations.virtualAddress) + relocations.virtualSize, after.SectionAlignment()),
        ReadU32(installer.data() + after.SizeOfImageOffset()));
    // The old raw size is exchanged for the new one. A total of 0x3000 with resources growing from
    // 0x400 to 0x2E00 becomes 0x5A00.
    EXPECT_EQ(ReadU32(stub.data() + before.SizeOfInitializedDataOffset()) - oldResources.rawSize +
                  resources.rawSize,
              ReadU32(installer.data() + after.SizeOfInitializedDataOffset()));
    EXPECT_EQ(FlatChecksum(installer, after.ChecksumOffset()),
              ReadU32(installer.data() + after.ChecksumOffset()));

    ExpectResourcesKept(stub, installer, payload);
    // The stub's resources are carried once, not twice.
    ResourceNode tree = ReadResourceTree(before, stub.data(), "stub");
    // The manifest is searched for in the whole file, so a leftover of the old resource section
    // would be counted as a second copy.
    const ResourceNode* manifest = FindResourceData(tree, 24, 1);
    ASSERT_TRUE(manifest);
    EXPECT_EQ(1u, CountOccurrences(installer, Content(*manifest)));
}

TEST(ResourceForm, AddsANewLastSectionWhenTheLayoutForbidsRebuildingInPlace)
{
    // The image and the references below describe this unchanged probe; each layout is applied to
    // a copy. Its offsets stay right for the copies, as they begin with the same headers.
    const std::vector<uint8_t> probe = ReadVector(TestStub());
    PeImage image(probe.data(), probe.size(), "stub");
    const PeSection& relocations = image.Sections().back();
    // A fix-up's place holds an absolute address, so the image base must be added to any address
    // written there.
    uint32_t imageBase = uint32_t(image.ImageBase());
    size_t fixup = FirstFixupOffset(probe);
    struct Layout {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> change;
    };
    // Each entry breaks one condition for rebuilding in place: the relocations directly behind the
    // resources and last, nothing else pointing into what moves, and only known fix-ups.
    const Layout layouts[] = {
        {"a section behind the relocations",
         [](std::vector<uint8_t>& s) { s = WithSectionBehindRelocations(s); }},
        {"a section between the resources and the relocations",
         [&](std::vector<uint8_t>& s) { s = WithSectionAt(s, image.Sections().size() - 1); }},
        {"a section in front of the resources keeps its raw data behind them",
         [&](std::vector<uint8_t>& s) {
             // The difference of the two pointers is the index of the resource section, and one
             // less is the section in front of it. The resources must not be the first section.
             size_t previous = size_t(&ResourceSection(image) - image.Sections().data()) - 1;
             ASSERT_NE(0u, image.Sections()[previous].rawSize);
             // Offset 20 is the raw offset. In the image the section still precedes the resources,
             // but in the file its data now lie behind them, where a growing tree would shift
             // them.
             WriteU32(&s[image.SectionHeaderOffset(previous) + 20], relocations.rawOffset);
         }},
        {"the debug directory lies in the relocations",
         [&](std::vector<uint8_t>& s) {
             WriteU32(&s[image.DirectoryOffset(PeImage::kDebugDirectory)], relocations.virtualAddress);
             WriteU32(&s[image.DirectoryOffset(PeImage::kDebugDirectory) + 4], 28);
         }},
        {"the entry point lies in the relocations",
         [&](std::vector<uint8_t>& s) {
             // The relocations move when the tree grows, and an entry point inside them would be
             // left behind.
             WriteU32(&s[image.EntryPointOffset()], relocations.virtualAddress);
         }},
        {"a relocated address points into the resources",
         [&](std::vector<uint8_t>& s) {
             // Loader fix-ups allow for a moved image, not for a tree laid out anew, so such an
             // address would no longer lead to the same bytes.
             WriteU32(&s[fixup], imageBase + ResourceSection(image).virtualAddress + 16);
         }},
        {"a relocated address points just behind the image",
         [&](std::vector<uint8_t>& s) { WriteU32(&s[fixup], imageBase + uint32_t(image.EndOfImage())); }},
        {"a fix-up of a kind the packer does not know",
         [&](std::vector<uint8_t>& s) {
             size_t blocks;
             ASSERT_TRUE(
                 image.RvaToOffset(image.DirectoryRva(PeImage::kBaseRelocationDirectory), 10, blocks));
             // This is the high byte of the first entry, as the word is little-endian. Only the
             // upper half, the kind, is replaced: 0x31 becomes 0x51 and the offset bits stay.
             s[blocks + 9] = uint8_t((s[blocks + 9] & 0x0F) | 0x50);
         }},
    };
    std::string noise = NoiseBytes(10001, 1);
    std::vector<uint8_t> payload(noise.begin(), noise.end());
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.what);
        // Every layout starts from the unchanged probe, so the changes do not add up.
        std::vector<uint8_t> stub = probe;
        layout.change(stub);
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
        // The old resource section stays in the file and in the total, so the new raw size is only
        // added here, unlike in the rebuilt form.
        EXPECT_EQ(ReadU32(stub.data() + before.SizeOfInitializedDataOffset()) + added.rawSize,
                  ReadU32(installer.data() + after.SizeOfInitializedDataOffset()));
        // The directory now leads to the added section. The old tree remains as bytes that the
        // directory no longer points to.
        EXPECT_EQ(added.virtualAddress, after.DirectoryRva(PeImage::kResourceDirectory));
        EXPECT_EQ(added.virtualSize, after.DirectorySize(PeImage::kResourceDirectory));
        EXPECT_EQ(FlatChecksum(installer, after.ChecksumOffset()),
                  ReadU32(installer.data() + after.ChecksumOffset()));

        // Apart from the headers, the stub's bytes are untouched.
        size_t headers = before.SizeOfHeaders();
        // The comparison runs to the end of the stub and so includes the old resources and the
        // relocations.
        EXPECT_TRUE(std::equal(stub.begin() + headers, stub.end(), installer.begin() + headers));
        ExpectResourcesKept(stub, installer, payload);
    }
}

// The resource form with the payload under another id: a stub that carries a large resource of
// its own, not a payload.
std::vector<uint8_t> EmbedAs(std::vector<uint8_t> stub, const std::vector<uint8_t>& payload, uint32_t id)
{
    PeImage image(stub.data(), stub.size(), "stub");
    ResourceNode tree = ReadResourceTree(image, stub.data(), "stub");
    ByteChain content;
    content.AddBorrowed(payload.data(), payload.size());
    SetResource(tree, kRcdataType, id, 0, content);
    ByteChain out;
    // The result of the search is dereferenced without a check, so this helper is only for stubs
    // whose layout allows rebuilding, including those it has built itself.
    RebuildResourceSection(out, stub, image, *FindRebuildableResourceSection(image, stub.data()), tree);
    return Flatten(out);
}

TEST(ResourceForm, ShrinksTheResourceSectionOfAStubWithLargerResources)
{
    // A large resource, then a small one in its place: the rebuilt section shrinks and the
    // relocations move back down.
    const std::vector<uint8_t> stub = ReadVector(TestStub());
    std::vector<uint8_t> large(50000, 'a'), small(700, 'b');
    // The second call replaces resource 104 in the tree and lays the section out again. Its result
    // is measured against a stub that never held the large one.
    std::vector<uint8_t> twice = EmbedAs(EmbedAs(stub, large, 104), small, 104);
    std::vector<uint8_t> direct = EmbedAs(stub, small, 104);
    PeImage image(twice.data(), twice.size(), "twice");
    PeImage directImage(direct.data(), direct.size(), "direct");
    ResourceNode tree = ReadResourceTree(image, twice.data(), "twice");
    const ResourceNode* found = FindResourceData(tree, kRcdataType, 104);
    ASSERT_TRUE(found);
    EXPECT_EQ(small, Content(*found));
    // Equal sizes show that none of the 50000 bytes is left, not even as padding.
    EXPECT_EQ(direct.size(), twice.size());
    EXPECT_EQ(directImage.Sections().back().virtualAddress, image.Sections().back().virtualAddress);
    EXPECT_EQ(directImage.DirectoryRva(PeImage::kBaseRelocationDirectory),
              image.DirectoryRva(PeImage::kBaseRelocationDirectory));
}

// A packed installer is no stub: its old payload would shadow the new one (an RCDATA 103 is found
// before any trailer) or stand in the new one's way.
TEST(InstallerForms, RefuseAStubThatAlreadyCarriesAPayload)
{
    const std::vector<uint8_t> stub = ReadVector(TestStub());
    std::vector<uint8_t> payload(300, 'p');
    ByteChain archive;
    archive.AddBorrowed(payload.data(), payload.size());
    std::vector<uint8_t> copy = stub;
    ByteChain appended;
    BuildAppendedForm(appended, copy, archive, "stub");
    // Both kinds of packed stub are tried with both builders, four runs in all. The message
    // depends on what the stub carries, not on the form that is asked for.
    const struct {
        const char* what;
        std::vector<uint8_t> stub;
        const char* message;
    } cases[] = {
        {"resource form", Embed(stub, payload), "already carries a payload as RCDATA 103"},
        {"appended form", Flatten(appended), "already carries a payload behind a trailer"},
    };
    for (const auto& c : cases) {
        for (Form form : {Form::Resource, Form::Append}) {
            SCOPED_TRACE(std::string(c.what) + (form == Form::Resource ? " as resource" : " as append"));
            // The builder gets a fresh copy, so the second form meets the same bytes as the first.
            std::vector<uint8_t> packed = c.stub;
            ByteChain out;
            try {
                if (form == Form::Resource)
                    BuildResourceForm(out, packed, archive, "stub");
                else
                    BuildAppendedForm(out, packed, archive, "stub");
                // This is reached only when the builder did not throw.
                ADD_FAILURE() << "accepted";
            } catch (const PackError& error) {
                EXPECT_NE(std::string::npos, std::string(error.what()).find(c.message)) << error.what();
            }
        }
    }
}

// A stub of nothing but headers, with a resource directory and no section: SizeOfHeaders says
// 4 KiB, the file holds headerRoom bytes behind the section table.
std::vector<uint8_t> HeadersOnlyStub(size_t headerRoom)
{
    // The DOS header takes 64 bytes, the signature and file header 24, the optional header 224.
    // The empty section table thus starts at 312, and headerRoom is what the file has left for it.
    std::vector<uint8_t> pe(64 + 24 + 224 + headerRoom, 0);
    // The field at 0x3C leads to the signature, which follows the DOS header at once.
    pe[0] = 'M', pe[1] = 'Z', pe[0x3C] = 64;
    memcpy(&pe[64], "PE\0\0", 4);
    WriteU16(&pe[68], 0x14C);
    WriteU16(&pe[64 + 20], 224);
    uint8_t* optional = &pe[88];
    WriteU16(optional, 0x10B);
    WriteU32(optional + 32, 0x1000);  // section alignment
    WriteU32(optional + 36, 0x200);   // file alignment
    WriteU32(optional + 56, 0x1000);  // image size
    WriteU32(optional + 60, 0x1000);  // headers
    // Sixteen directories of 8 bytes behind offset 96 fill the optional header exactly: 96 + 128 =
    // 224.
    WriteU32(optional + 92, 16);
    return pe;
}

TEST(ResourceForm, ChecksTheRoomForASectionHeaderAgainstTheFile)
{
    // A section header takes 40 bytes, so 39 is the largest room that is still too small.
    for (size_t room : {0, 10, 39}) {
        SCOPED_TRACE(room);
        std::vector<uint8_t> stub = HeadersOnlyStub(room);
        try {
            // SizeOfHeaders alone would leave 4096 - 312 = 3784 bytes, plenty for a header. Only
            // the length of the file shows that the room is missing.
            CheckStub(stub, Form::Resource, "stub");
            ADD_FAILURE() << "accepted";
        } catch (const PackError& error) {
            EXPECT_NE(std::string::npos, std::string(error.what()).find("no room for one more section"))
                << error.what();
        }
    }
}

TEST(ResourceForm, RefusesStubsItCannotExtendSafely)
{
    // With a section behind the relocations, rebuilding in place is ruled out, so a new header is
    // needed and the checks for its room apply.
    const std::vector<uint8_t> good = WithSectionBehindRelocations(ReadVector(TestStub()));
    PeImage image(good.data(), good.size(), "stub");
    // The first byte behind the section table, where the next header would go.
    size_t tableEnd = image.SectionHeaderOffset(image.Sections().size());
    struct Refusal {
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* message;
    };
    const Refusal refusals[] = {
        {[](std::vector<uint8_t>& s) { s.push_back('x'); }, "the stub has 1 bytes behind its last section"},
        {[&](std::vector<uint8_t>& s) {
             // The second half of a directory entry is its size; a size other than zero is enough
             // to make the stub count as signed.
             WriteU32(&s[image.DirectoryOffset(PeImage::kSecurityDirectory) + 4], 8);
         },
         "the stub is signed"},
        {[&](std::vector<uint8_t>& s) { s[tableEnd + 17] = 1; }, "no room for one more section"},
        // SizeOfHeaders, which follows SizeOfImage, leaves less than one header's room.
        {[&](std::vector<uint8_t>& s) {
             // Twenty bytes behind the table are fewer than the 40 of a header, although the file
             // itself goes on.
             WriteU32(&s[image.SizeOfImageOffset() + 4], uint32_t(tableEnd + 20));
         },
         "no room for one more section"},
        {[](std::vector<uint8_t>& s) { s[0] = 'X'; }, "not a Windows executable"},
        {[](std::vector<uint8_t>& s) { s.resize(0x200); }, "cut off"},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.message);
        // Each damage is done to a fresh copy, so that only one reason for refusal is present at a
        // time.
        std::vector<uint8_t> stub = good;
        refusal.damage(stub);
        try {
            Embed(stub, std::vector<uint8_t>(100, 1));
            ADD_FAILURE() << "accepted";
        } catch (const PackError& error) {
            EXPECT_NE(std::string::npos, std::string(error.what()).find(refusal.message)) << error.what();
            // Messages begin with the name that was handed to the builder, so a user can see which
            // file is meant.
            EXPECT_EQ(0u, std::string(error.what()).find("stub: ")) << error.what();
        }
    }
}

TEST(ResourceForm, NeedsNoRoomForASectionHeaderWhenItRebuildsInPlace)
{
    std::vector<uint8_t> stub = ReadVector(TestStub());
    PeImage image(stub.data(), stub.size(), "stub");
    // The same kind of damage is refused above when a section must be added: a byte in the next
    // header's place is in use. Rebuilding in place writes no header there, so it must not matter
    // here.
    stub[image.SectionHeaderOffset(image.Sections().size()) + 17] = 1;
    std::vector<uint8_t> payload(100, 1);
    std::vector<uint8_t> installer = Embed(stub, payload);
    PeImage after(installer.data(), installer.size(), "installer");
    EXPECT_EQ(image.Sections().size(), after.Sections().size());
    ExpectResourcesKept(stub, installer, payload);
}

TEST(PeChecksum, IsTheSameWhereverThePiecesSplitTheFile)
{
    std::vector<uint8_t> file = ReadVector(TestStub());
    file.push_back(0x5A);  // an odd length as well
    const size_t field = 0xD8;
    uint32_t expected = FlatChecksum(file, field);
    // Odd piece sizes cut 16-bit words in two, so a half word has to be carried from one piece to
    // the next. The last size gives a single piece with the whole file.
    for (size_t pieceSize : {size_t(1), size_t(3), size_t(7), size_t(4096), file.size()}) {
        ByteChain chain;
        // The last piece may be shorter than the others, hence the minimum.
        for (size_t at = 0; at < file.size(); at += pieceSize)
            chain.AddBorrowed(file.data() + at, std::min(pieceSize, file.size() - at));
        EXPECT_EQ(expected, ComputePeChecksum(chain, field)) << pieceSize;
    }
}

}  // namespace
