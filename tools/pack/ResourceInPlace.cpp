#include "pack/ResourceInPlace.h"
#include "pack/PackError.h"
#include "payload/format/ArchiveFormat.h"
#include <algorithm>

using ArchiveFormat::ReadU32;
using ArchiveFormat::WriteU32;

namespace {

constexpr uint64_t kMaxFileSize = 0xFFFFFFFFull;
// Resources are only ever read; a writable section of the payload's size would cost Windows as
// much commit charge.
constexpr uint32_t kResourceSectionFlags = 0x40000040u;  // initialised data, readable
constexpr size_t kDebugEntrySize = 28;
constexpr unsigned kRelocationPadding = 0;
constexpr unsigned kRelocationHighLow = 3;
constexpr unsigned kRelocationDir64 = 10;

uint32_t Extent(const PeSection& section)
{
    return std::max(section.virtualSize, section.rawSize);
}

// The address of the section that follows this one in the image.
uint64_t FollowerAddress(const PeSection& section, uint32_t sectionAlignment)
{
    return AlignUp(uint64_t(section.virtualAddress) + Extent(section), sectionAlignment);
}

// The addresses that the rebuild rewrites or moves: from the resource section to the end of the image.
struct Region {
    uint64_t begin;
    uint64_t end;

    bool Meets(uint64_t rva, uint64_t size) const { return rva < end && rva + size > begin; }
    // An address just behind the image counts: it would be an end pointer of a moved section.
    bool Holds(uint64_t rva) const { return rva >= begin && rva <= end; }
};

bool InAddressOrder(const std::vector<PeSection>& sections)
{
    for (size_t i = 1; i < sections.size(); ++i)
        if (sections[i].virtualAddress < uint64_t(sections[i - 1].virtualAddress) + Extent(sections[i - 1]))
            return false;
    return true;
}

// The base relocations refer to other sections by address, and nothing but their data directory
// refers to them, so a section that holds them and nothing else may move.
bool HoldsOnlyRelocations(const PeImage& image, const PeSection& section)
{
    uint32_t rva = image.DirectoryRva(PeImage::kBaseRelocationDirectory);
    uint32_t size = image.DirectorySize(PeImage::kBaseRelocationDirectory);
    return size != 0 && section.rawSize != 0 && rva == section.virtualAddress && size == section.virtualSize;
}

bool DirectoriesStayClear(const PeImage& image, const Region& region)
{
    for (uint32_t i = 0; i < image.DirectoryCount(); ++i) {
        int index = int(i);
        if (index == PeImage::kResourceDirectory || index == PeImage::kSecurityDirectory ||
            index == PeImage::kBaseRelocationDirectory)
            continue;
        uint32_t size = image.DirectorySize(index);
        if (size != 0 && region.Meets(image.DirectoryRva(index), size))
            return false;
    }
    return true;
}

// Debug data are found by address and by file offset; both shift when sections move.
bool DebugDataStayClear(const PeImage& image, const uint8_t* bytes, const Region& region, uint32_t rawBegin)
{
    uint32_t size = image.DirectorySize(PeImage::kDebugDirectory);
    if (size == 0)
        return true;
    size_t offset;
    if (!image.RvaToOffset(image.DirectoryRva(PeImage::kDebugDirectory), size, offset))
        return false;
    for (size_t at = 0; at + kDebugEntrySize <= size; at += kDebugEntrySize) {
        const uint8_t* entry = bytes + offset + at;
        uint32_t dataSize = ReadU32(entry + 16);
        uint32_t rva = ReadU32(entry + 20);
        uint32_t pointer = ReadU32(entry + 24);
        if ((rva != 0 && region.Meets(rva, dataSize)) ||
            (pointer != 0 && uint64_t(pointer) + dataSize > rawBegin))
            return false;
    }
    return true;
}

// No fix-up may lie in the region, nor may the address that it holds point into it: code or data
// that knows where the old resources or the relocations are would lose them.
bool RelocationsStayClear(const PeImage& image, const uint8_t* bytes, const Region& region)
{
    uint32_t size = image.DirectorySize(PeImage::kBaseRelocationDirectory);
    if (size == 0)
        return true;
    size_t offset;
    if (!image.RvaToOffset(image.DirectoryRva(PeImage::kBaseRelocationDirectory), size, offset))
        return false;
    const uint8_t* block = bytes + offset;
    const uint8_t* end = block + size;
    while (block != end) {
        if (end - block < 8)
            return false;
        uint32_t page = ReadU32(block);
        uint32_t blockSize = ReadU32(block + 4);
        if (blockSize < 8 || blockSize % 2 != 0 || blockSize > size_t(end - block))
            return false;
        for (const uint8_t* p = block + 8; p != block + blockSize; p += 2) {
            unsigned type = ReadU16(p) >> 12;
            if (type == kRelocationPadding)
                continue;
            if (type != kRelocationHighLow && type != kRelocationDir64)
                return false;
            uint32_t width = type == kRelocationHighLow ? 4 : 8;
            uint64_t at = uint64_t(page) + (ReadU16(p) & 0xFFF);
            size_t fileOffset;
            if (region.Meets(at, width) || at > 0xFFFFFFFFu ||
                !image.RvaToOffset(uint32_t(at), width, fileOffset))
                return false;
            uint64_t value = ReadU32(bytes + fileOffset);
            if (width == 8)
                value |= uint64_t(ReadU32(bytes + fileOffset + 4)) << 32;
            if (value >= image.ImageBase() && region.Holds(value - image.ImageBase()))
                return false;
        }
        block += blockSize;
    }
    return true;
}

// The raw data of every section in front of the resources lie in front of theirs in the file too:
// the file is cut at the resource section and built anew from there.
bool RawDataInFront(const PeImage& image, size_t index)
{
    const std::vector<PeSection>& sections = image.Sections();
    uint32_t begin = sections[index].rawOffset;
    if (begin < image.SizeOfHeaders())
        return false;
    for (size_t i = 0; i < index; ++i)
        if (sections[i].rawSize != 0 && uint64_t(sections[i].rawOffset) + sections[i].rawSize > begin)
            return false;
    return true;
}

}  // namespace

std::optional<size_t> FindRebuildableResourceSection(const PeImage& image, const uint8_t* bytes)
{
    const std::vector<PeSection>& sections = image.Sections();
    uint32_t treeRva = image.DirectoryRva(PeImage::kResourceDirectory);
    auto found = std::find_if(sections.begin(), sections.end(), [&](const PeSection& section) {
        return section.virtualAddress == treeRva && section.rawSize != 0;
    });
    if (treeRva == 0 || found == sections.end() || treeRva % kPageSize != 0 ||
        image.SectionAlignment() < kPageSize || !InAddressOrder(sections))
        return std::nullopt;
    size_t index = size_t(found - sections.begin());
    if (!RawDataInFront(image, index))
        return std::nullopt;
    // At most one section can hold the relocations and nothing else.
    if (index + 1 < sections.size() &&
        (index + 2 != sections.size() || !HoldsOnlyRelocations(image, sections.back()) ||
         sections.back().virtualAddress < FollowerAddress(*found, image.SectionAlignment())))
        return std::nullopt;
    Region region = {treeRva, image.EndOfImage()};
    uint32_t entryPoint = image.EntryPoint();
    if ((entryPoint != 0 && region.Meets(entryPoint, 1)) || !DirectoriesStayClear(image, region) ||
        !DebugDataStayClear(image, bytes, region, found->rawOffset) ||
        !RelocationsStayClear(image, bytes, region))
        return std::nullopt;
    return index;
}

void RebuildResourceSection(ByteChain& out, std::vector<uint8_t>& stub, const PeImage& image, size_t section,
                            const ResourceNode& tree)
{
    const std::vector<PeSection>& sections = image.Sections();
    const PeSection& old = sections[section];
    uint32_t fileAlignment = image.FileAlignment();
    uint32_t sectionAlignment = image.SectionAlignment();

    // The gap in front of the section puts its raw data on a page of the file, as its address is
    // on a page of the image: the loader maps the payload from the file instead of copying it.
    uint64_t rawOffset = AlignUp(old.rawOffset, std::max(fileAlignment, kPageSize));
    out.AddBorrowed(stub.data(), old.rawOffset);
    out.AddZeros(size_t(rawOffset - old.rawOffset));
    uint64_t contentSize = AppendResourceSection(out, tree, old.virtualAddress);
    uint64_t rawSize = AlignUp(contentSize, fileAlignment);
    out.AddZeros(size_t(rawSize - contentSize));

    // The relocations, if they are behind, follow the new tree in the image and in the file.
    uint64_t follower = AlignUp(old.virtualAddress + rawSize, sectionAlignment);
    // Unsigned: a smaller tree than the stub's moves the relocations down, and the sum wraps.
    uint64_t shift = follower - FollowerAddress(old, sectionAlignment);
    uint64_t fileEnd = rawOffset + rawSize;
    uint64_t imageEnd = follower;
    bool moves = section + 1 < sections.size();
    const PeSection& moved = sections.back();
    uint64_t movedOffset = fileEnd;
    if (moves) {
        out.AddBorrowed(stub.data() + moved.rawOffset, moved.rawSize);
        fileEnd += moved.rawSize;
        imageEnd = AlignUp(moved.virtualAddress + shift + Extent(moved), sectionAlignment);
    }
    if (fileEnd > kMaxFileSize || imageEnd > kMaxFileSize)
        throw PackError("the installer would be 4 GiB or larger");

    uint8_t* headers = stub.data();
    uint8_t* header = headers + image.SectionHeaderOffset(section);
    WriteU32(header + 8, uint32_t(contentSize));
    WriteU32(header + 16, uint32_t(rawSize));
    WriteU32(header + 20, uint32_t(rawOffset));
    WriteU32(header + 36, kResourceSectionFlags);
    WriteU32(headers + image.DirectoryOffset(PeImage::kResourceDirectory) + 4, uint32_t(contentSize));
    if (moves) {
        uint8_t* movedHeader = headers + image.SectionHeaderOffset(sections.size() - 1);
        WriteU32(movedHeader + 12, uint32_t(moved.virtualAddress + shift));
        WriteU32(movedHeader + 20, uint32_t(movedOffset));
        WriteU32(headers + image.DirectoryOffset(PeImage::kBaseRelocationDirectory),
                 uint32_t(moved.virtualAddress + shift));
    }
    WriteU32(headers + image.SizeOfImageOffset(), uint32_t(imageEnd));
    uint8_t* initialized = headers + image.SizeOfInitializedDataOffset();
    uint32_t others = ReadU32(initialized) >= old.rawSize ? ReadU32(initialized) - old.rawSize : 0;
    WriteU32(initialized, others + uint32_t(rawSize));
}
