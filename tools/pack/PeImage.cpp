#include "pack/PeImage.h"
#include "pack/PackError.h"
#include "payload/format/ArchiveFormat.h"
#include <string.h>

using ArchiveFormat::ReadU32;

namespace {

constexpr uint16_t kMagicPe32 = 0x10B;
constexpr uint16_t kMagicPe32Plus = 0x20B;

// A power of two shares no bit with the number below it: 0x200 & 0x1FF is 0, but 0x300 & 0x2FF is
// 0x200. Zero is refused separately, as AlignUp divides by the alignment.
bool IsPowerOfTwo(uint32_t value)
{
    return value != 0 && (value & (value - 1)) == 0;
}

}  // namespace

bool PeImage::LooksLikePe(const uint8_t* bytes, size_t size)
{
    // The first 64 bytes must be there before the offset at 0x3C can be read.
    if (size < 64 || bytes[0] != 'M' || bytes[1] != 'Z')
        return false;
    uint32_t peOffset = ReadU32(bytes + 0x3C);
    // Added in 64 bits: an offset of 0xFFFFFFFE plus 4 would wrap to 2 in 32 bits and pass.
    return uint64_t(peOffset) + 4 <= size && memcmp(bytes + peOffset, "PE\0\0", 4) == 0;
}

PeImage::PeImage(const uint8_t* bytes, size_t size, const std::string& displayName) : bytes(bytes), size(size)
{
    auto fail = [&](const char* why) { throw PackError(displayName + ": " + why); };
    if (!LooksLikePe(bytes, size))
        fail("not a Windows executable (no PE header)");
    coffOffset = ReadU32(bytes + 0x3C) + size_t(4);
    if (coffOffset + 20 > size)
        fail("the PE header is cut off");
    uint16_t numberOfSections = ReadU16(bytes + coffOffset + 2);
    uint16_t optionalSize = ReadU16(bytes + coffOffset + 16);
    optionalOffset = coffOffset + 20;
    sectionTableOffset = optionalOffset + optionalSize;
    // Two bytes are enough to read the magic; the full length needed depends on the format it
    // names.
    if (optionalSize < 2 || sectionTableOffset > size)
        fail("the optional header is cut off");
    uint16_t magic = ReadU16(bytes + optionalOffset);
    if (magic != kMagicPe32 && magic != kMagicPe32Plus)
        fail("the optional header has an unknown format");
    is64 = magic == kMagicPe32Plus;
    // The 64-bit header has wider fields in front of the directory count, which puts it 16 bytes
    // further on.
    size_t countOffset = optionalOffset + (is64 ? 108 : 92);
    directoriesOffset = countOffset + 4;
    // This also covers the fixed fields read below and by the accessors, since all of them lie in
    // front of the directories.
    if (directoriesOffset > sectionTableOffset)
        fail("the optional header is too short");
    numberOfDirectories = ReadU32(bytes + countOffset);
    // The product needs 64 bits: 0x20000000 directories of 8 bytes would come to 0 in 32.
    if (directoriesOffset + 8 * uint64_t(numberOfDirectories) > sectionTableOffset)
        fail("the data directories do not fit the optional header");
    sectionAlignment = ReadU32(bytes + optionalOffset + 32);
    fileAlignment = ReadU32(bytes + optionalOffset + 36);
    sizeOfHeaders = ReadU32(bytes + optionalOffset + 60);
    if (!IsPowerOfTwo(fileAlignment) || !IsPowerOfTwo(sectionAlignment) || sectionAlignment < fileAlignment)
        fail("the section or file alignment is invalid");
    if (sectionTableOffset + kSectionHeaderSize * numberOfSections > size ||
        sectionTableOffset + kSectionHeaderSize * numberOfSections > sizeOfHeaders)
        fail("the section table is cut off");
    for (uint16_t i = 0; i < numberOfSections; ++i) {
        const uint8_t* header = bytes + sectionTableOffset + kSectionHeaderSize * i;
        PeSection section;
        // A name of eight characters fills the field and has no terminating zero.
        memcpy(section.name, header, 8);
        section.virtualSize = ReadU32(header + 8);
        section.virtualAddress = ReadU32(header + 12);
        section.rawSize = ReadU32(header + 16);
        section.rawOffset = ReadU32(header + 20);
        section.characteristics = ReadU32(header + 36);
        // A section without raw data, such as uninitialised data, takes nothing from the file, so
        // its offset is not checked.
        if (section.rawSize != 0 && uint64_t(section.rawOffset) + section.rawSize > size)
            fail("a section reaches past the end of the file");
        sections.push_back(section);
    }
}

uint32_t PeImage::EntryPoint() const
{
    return ReadU32(bytes + EntryPointOffset());
}

uint64_t PeImage::ImageBase() const
{
    // The 32-bit header has another field at offset 24 and its base at 28. In the 64-bit one the
    // base fills both: low half 0x40000000 and high half 1 give 0x140000000.
    if (is64)
        return ReadU32(bytes + optionalOffset + 24) | uint64_t(ReadU32(bytes + optionalOffset + 28)) << 32;
    return ReadU32(bytes + optionalOffset + 28);
}

uint32_t PeImage::DirectoryRva(int index) const
{
    // The cast turns a negative index into a huge one, which then counts as a missing directory.
    return uint32_t(index) < numberOfDirectories ? ReadU32(bytes + DirectoryOffset(index)) : 0;
}

uint32_t PeImage::DirectorySize(int index) const
{
    return uint32_t(index) < numberOfDirectories ? ReadU32(bytes + DirectoryOffset(index) + 4) : 0;
}

bool PeImage::RvaToOffset(uint32_t rva, uint32_t count, size_t& offset) const
{
    uint64_t end = uint64_t(rva) + count;
    // The headers are mapped at the start of the image, so there address and file offset are the
    // same.
    if (end <= sizeOfHeaders && end <= size) {
        offset = rva;
        return true;
    }
    for (const PeSection& section : sections) {
        if (rva < section.virtualAddress)
            continue;
        uint64_t within = rva - section.virtualAddress;
        // Only raw data count, not the zeros that the loader adds behind them. With a section at
        // 0x1000 and 0x200 raw bytes at 0x400, address 0x1010 gives offset 0x410, but 0x200 bytes
        // from there reach too far and give false.
        if (within + count <= section.rawSize) {
            offset = section.rawOffset + size_t(within);
            return true;
        }
    }
    return false;
}

uint64_t PeImage::EndOfSectionData() const
{
    uint64_t end = sizeOfHeaders;
    for (const PeSection& section : sections)
        if (section.rawSize != 0 && uint64_t(section.rawOffset) + section.rawSize > end)
            end = uint64_t(section.rawOffset) + section.rawSize;
    return end;
}

uint64_t PeImage::EndOfImage() const
{
    uint64_t end = AlignUp(sizeOfHeaders, sectionAlignment);
    for (const PeSection& section : sections) {
        // Either size can be the larger one. At address 0x1000, an extent of 0x1234 and an
        // alignment of 0x1000 end the section at 0x3000.
        uint32_t extent = section.virtualSize > section.rawSize ? section.virtualSize : section.rawSize;
        uint64_t sectionEnd = AlignUp(uint64_t(section.virtualAddress) + extent, sectionAlignment);
        if (sectionEnd > end)
            end = sectionEnd;
    }
    return end;
}

uint32_t ComputePeChecksum(const ByteChain& file, size_t checksumOffset)
{
    uint64_t sum = 0;
    uint64_t position = 0;
    int pending = -1;  // the low byte of a word split between two pieces
    // Pieces may have odd lengths, so words are paired by their place in the file, not in the
    // piece: with pieces of 3 and 5 bytes, the third byte waits in pending and joins the first of
    // the next piece.
    file.Visit([&](const uint8_t* p, size_t left) {
        auto take = [&](uint64_t at, uint8_t byte) -> uint8_t {
            return at >= checksumOffset && at < checksumOffset + 4 ? 0 : byte;
        };
        if (pending >= 0 && left > 0) {
            sum += uint32_t(pending) | uint32_t(take(position, *p)) << 8;
            ++p, --left, ++position, pending = -1;
        }
        // Words inside the piece; the checksum field is zeroed on the way.
        for (; left >= 2; p += 2, left -= 2, position += 2)
            sum += uint32_t(take(position, p[0])) | uint32_t(take(position + 1, p[1])) << 8;
        if (left == 1) {
            pending = take(position, *p);
            ++position;
        }
    });
    // The last byte of a file of odd length counts as a word with a zero high byte.
    if (pending >= 0)
        sum += uint32_t(pending);
    // One fold can carry again: 0x1FFFF becomes 0x10000, then 1.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return uint32_t(sum) + uint32_t(position);
}
