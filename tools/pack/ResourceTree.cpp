#include "pack/ResourceTree.h"
#include "pack/PackError.h"
#include "payload/format/ArchiveFormat.h"
#include <algorithm>
#include <unordered_map>

using ArchiveFormat::ReadU32;
using ArchiveFormat::WriteU32;

namespace {

// In an entry's second word the top bit marks a subdirectory and the low 31 bits are an offset
// from the start of the tree: 0x80000018 is the directory at 0x18, 0x00000048 the data entry at
// 0x48.
constexpr uint32_t kSubdirectoryFlag = 0x80000000u;
constexpr uint32_t kNameFlag = 0x80000000u;
// The root has depth 0, so a directory at depth 8 is still read and one at depth 9 fails. This
// stops an entry that leads back to its own directory.
constexpr int kMaxDepth = 8;
// Counts entries over the whole tree. Several entries may share one directory offset, so a small
// table could otherwise expand into a huge tree within the depth limit.
constexpr size_t kMaxNodes = 100000;
constexpr uint32_t kDataAlignment = 8;

class TreeReader {
public:
    TreeReader(const PeImage& image, const uint8_t* bytes, const std::string& displayName)
        : image(image),
          bytes(bytes),
          displayName(displayName),
          base(image.DirectoryRva(PeImage::kResourceDirectory))
    {
    }

    ResourceNode ReadDirectory(uint32_t offset, int depth);

private:
    [[noreturn]] void Fail(const char* why) const
    {
        throw PackError(displayName + ": the resource tree is damaged: " + why);
    }

    // Turns an offset within the resource tree into a pointer to count bytes of the file, or
    // throws. Callers must ask for the full length they are going to read.
    const uint8_t* At(uint64_t offset, uint32_t count) const
    {
        size_t fileOffset;
        // The sum is made in 64 bits, so that an offset near 4 GiB is refused instead of wrapping
        // round to a low RVA.
        if (uint64_t(base) + offset > 0xFFFFFFFFu ||
            !image.RvaToOffset(uint32_t(base + offset), count, fileOffset))
            Fail("an offset points outside the file");
        return bytes + fileOffset;
    }

    std::u16string ReadName(uint32_t offset) const;
    ResourceNode ReadLeaf(uint32_t offset) const;

    const PeImage& image;
    const uint8_t* bytes;
    const std::string& displayName;
    uint32_t base;
    // Shared by the whole recursion, so a reader serves for one tree only.
    size_t nodes = 0;
};

std::u16string TreeReader::ReadName(uint32_t offset) const
{
    // A name is a 16-bit count of UTF-16 units followed by the units, with no terminator: a count
    // of 5 means 2 + 10 bytes.
    uint16_t length = ReadU16(At(offset, 2));
    const uint8_t* chars = At(uint64_t(offset) + 2, 2u * length);
    std::u16string name;
    for (uint16_t i = 0; i < length; ++i)
        name.push_back(char16_t(ReadU16(chars + 2 * i)));
    return name;
}

ResourceNode TreeReader::ReadLeaf(uint32_t offset) const
{
    const uint8_t* entry = At(offset, 16);
    uint32_t rva = ReadU32(entry);
    uint32_t size = ReadU32(entry + 4);
    size_t fileOffset;
    // Unlike the offsets inside the tree, a leaf's data address is an RVA of the image, so it must
    // not go through At, which would add the base.
    if (!image.RvaToOffset(rva, size, fileOffset))
        Fail("resource data lie outside the file");
    ResourceNode leaf;
    leaf.isDirectory = false;
    // An empty resource gets no piece; its size of 0 alone describes it.
    if (size != 0)
        leaf.content.push_back({bytes + fileOffset, size});
    leaf.contentSize = size;
    leaf.codePage = ReadU32(entry + 8);
    return leaf;
}

ResourceNode TreeReader::ReadDirectory(uint32_t offset, int depth)
{
    if (depth > kMaxDepth)
        Fail("it is nested too deeply");
    const uint8_t* header = At(offset, 16);
    ResourceNode node;
    node.characteristics = ReadU32(header);
    node.timeDateStamp = ReadU32(header + 4);
    node.majorVersion = ReadU16(header + 8);
    node.minorVersion = ReadU16(header + 10);
    // The header counts named and numbered entries separately, but they lie in one array. Each
    // entry's own flag tells its sort, so only the sum matters here.
    uint32_t count = uint32_t(ReadU16(header + 12)) + ReadU16(header + 14);
    // Checks the whole array at once, 8 bytes an entry, so the loop can index it freely.
    const uint8_t* entries = At(uint64_t(offset) + 16, 8 * count);
    for (uint32_t i = 0; i < count; ++i) {
        if (++nodes > kMaxNodes)
            Fail("it has too many entries");
        uint32_t name = ReadU32(entries + 8 * i);
        uint32_t target = ReadU32(entries + 8 * i + 4);
        ResourceEntry entry;
        entry.named = (name & kNameFlag) != 0;
        if (entry.named)
            entry.name = ReadName(name & ~kNameFlag);
        else
            entry.id = name;
        if (target & kSubdirectoryFlag)
            entry.node = ReadDirectory(target & ~kSubdirectoryFlag, depth + 1);
        else
            entry.node = ReadLeaf(target);
        node.entries.push_back(std::move(entry));
    }
    return node;
}

ResourceEntry* FindEntry(ResourceNode& node, uint32_t id)
{
    for (ResourceEntry& entry : node.entries)
        if (!entry.named && entry.id == id)
            return &entry;
    return nullptr;
}

// Returns the directory under this id, creating it or turning a leaf into an empty directory. The
// reference points into node.entries and holds only until that vector changes.
ResourceNode& EnsureDirectory(ResourceNode& node, uint32_t id)
{
    if (ResourceEntry* entry = FindEntry(node, id)) {
        if (!entry->node.isDirectory)
            entry->node = ResourceNode();
        return entry->node;
    }
    ResourceEntry entry;
    entry.id = id;
    node.entries.push_back(std::move(entry));
    return node.entries.back().node;
}

// Named entries first, ordered by their names, then the numbered ones in ascending order: the
// loader looks them up by binary search.
std::vector<const ResourceEntry*> SortedEntries(const ResourceNode& node)
{
    std::vector<const ResourceEntry*> sorted;
    for (const ResourceEntry& entry : node.entries)
        sorted.push_back(&entry);
    // The sort is stable, so entries with equal keys keep the order in which they are stored.
    // Names compare by UTF-16 unit, case included.
    std::stable_sort(sorted.begin(), sorted.end(), [](const ResourceEntry* a, const ResourceEntry* b) {
        if (a->named != b->named)
            return a->named;
        return a->named ? a->name < b->name : a->id < b->id;
    });
    return sorted;
}

}  // namespace

ResourceNode ReadResourceTree(const PeImage& image, const uint8_t* bytes, const std::string& displayName)
{
    if (image.DirectoryRva(PeImage::kResourceDirectory) == 0 ||
        image.DirectorySize(PeImage::kResourceDirectory) == 0)
        return ResourceNode();
    TreeReader reader(image, bytes, displayName);
    return reader.ReadDirectory(0, 0);
}

const ResourceNode* FindResourceData(const ResourceNode& root, uint32_t type, uint32_t id)
{
    ResourceEntry* typeEntry = FindEntry(const_cast<ResourceNode&>(root), type);
    if (!typeEntry || !typeEntry->node.isDirectory)
        return nullptr;
    ResourceEntry* idEntry = FindEntry(typeEntry->node, id);
    if (!idEntry)
        return nullptr;
    if (!idEntry->node.isDirectory)
        return &idEntry->node;
    for (const ResourceEntry& language : idEntry->node.entries)
        if (!language.node.isDirectory)
            return &language.node;
    return nullptr;
}

void SetResource(ResourceNode& root, uint32_t type, uint32_t id, uint16_t language, const ByteChain& content)
{
    ResourceNode& languages = EnsureDirectory(EnsureDirectory(root, type), id);
    // Every language the id had goes, not just the one being set.
    languages.entries.clear();
    ResourceEntry entry;
    entry.id = language;
    entry.node.isDirectory = false;
    entry.node.content = content.Pieces();
    entry.node.contentSize = content.Size();
    languages.entries.push_back(std::move(entry));
}

// For a tree of one type, one id and one language, the three directories take 24 bytes each
// (offsets 0, 24 and 48), the data entry lies at 72 and the data at 88. Offsets are keyed by node
// address, so the tree must stay unchanged throughout.
uint64_t AppendResourceSection(ByteChain& out, const ResourceNode& root, uint32_t sectionRva)
{
    // Lay out the directories breadth first, then the names, then the data entries and the data.
    std::vector<const ResourceNode*> directories{&root};
    std::vector<const ResourceEntry*> named;
    std::vector<const ResourceNode*> leaves;
    std::unordered_map<const ResourceNode*, uint64_t> offsets;
    uint64_t size = 0;
    // The list grows while it is walked, hence the index: push_back would invalidate iterators.
    for (size_t i = 0; i < directories.size(); ++i) {
        offsets[directories[i]] = size;
        size += 16 + 8 * uint64_t(directories[i]->entries.size());
        for (const ResourceEntry* entry : SortedEntries(*directories[i])) {
            if (entry->named)
                named.push_back(entry);
            (entry->node.isDirectory ? directories : leaves).push_back(&entry->node);
        }
    }
    std::unordered_map<const ResourceEntry*, uint64_t> nameOffsets;
    for (const ResourceEntry* entry : named) {
        nameOffsets[entry] = size;
        size += 2 + 2 * uint64_t(entry->name.size());
    }
    size = AlignUp(size, 4);
    for (const ResourceNode* leaf : leaves) {
        offsets[leaf] = size;
        size += 16;
    }
    std::vector<uint64_t> dataOffsets;
    for (const ResourceNode* leaf : leaves) {
        size = AlignUp(size, kDataAlignment);
        dataOffsets.push_back(size);
        size += leaf->contentSize;
    }
    // Offsets must leave the top bit free for the flags, and the data's RVAs must fit 32 bits.
    // Once this has passed, the casts to uint32_t below lose nothing.
    if (size >= kSubdirectoryFlag || uint64_t(sectionRva) + size > 0xFFFFFFFFu)
        throw PackError("the resources would reach past 4 GiB");

    uint64_t tableSize = dataOffsets.empty() ? size : dataOffsets[0];
    // Starts zeroed, because the padding after the names and the last word of each data entry are
    // not written below.
    std::vector<uint8_t>& table = out.AddOwned(std::vector<uint8_t>(size_t(tableSize), 0));
    for (const ResourceNode* directory : directories) {
        uint8_t* p = table.data() + offsets[directory];
        std::vector<const ResourceEntry*> entries = SortedEntries(*directory);
        uint16_t namedCount = uint16_t(
            std::count_if(entries.begin(), entries.end(), [](const ResourceEntry* e) { return e->named; }));
        WriteU32(p, directory->characteristics);
        WriteU32(p + 4, directory->timeDateStamp);
        WriteU16(p + 8, directory->majorVersion);
        WriteU16(p + 10, directory->minorVersion);
        WriteU16(p + 12, namedCount);
        WriteU16(p + 14, uint16_t(entries.size() - namedCount));
        p += 16;
        for (const ResourceEntry* entry : entries) {
            WriteU32(p, entry->named ? kNameFlag | uint32_t(nameOffsets[entry]) : entry->id);
            uint32_t target = uint32_t(offsets[&entry->node]);
            WriteU32(p + 4, entry->node.isDirectory ? kSubdirectoryFlag | target : target);
            p += 8;
        }
    }
    for (const ResourceEntry* entry : named) {
        uint8_t* p = table.data() + nameOffsets[entry];
        WriteU16(p, uint16_t(entry->name.size()));
        for (size_t i = 0; i < entry->name.size(); ++i)
            WriteU16(p + 2 + 2 * i, entry->name[i]);
    }
    for (size_t i = 0; i < leaves.size(); ++i) {
        uint8_t* p = table.data() + offsets[leaves[i]];
        // Data entries hold an RVA, not a tree offset: data at 88 in a section at 0x5000 gives
        // 0x5058.
        WriteU32(p, sectionRva + uint32_t(dataOffsets[i]));
        WriteU32(p + 4, uint32_t(leaves[i]->contentSize));
        WriteU32(p + 8, leaves[i]->codePage);
    }
    uint64_t written = tableSize;
    for (size_t i = 0; i < leaves.size(); ++i) {
        // Fills the gap up to the next aligned start: a leaf of 5 bytes at 88 ends at 93, so 3
        // zeros bring the next one to 96. The pieces of a leaf must add up to its contentSize, or
        // what follows would shift against the offsets already written.
        out.AddZeros(size_t(dataOffsets[i] - written));
        for (const ByteChain::Piece& piece : leaves[i]->content)
            out.AddPiece(piece);
        written = dataOffsets[i] + leaves[i]->contentSize;
    }
    return size;
}
