#pragma once
#include <stddef.h>
#include <stdint.h>
#include <string>
#include <vector>
#include "pack/ByteChain.h"

// The headers of a PE file (32 or 64 bit), read from its bytes without any system help: enough to
// find its resources, to add a section or to move one.
struct PeSection {
    char name[8];
    uint32_t virtualSize;
    uint32_t virtualAddress;
    uint32_t rawSize;
    uint32_t rawOffset;
    uint32_t characteristics;
};

class PeImage {
public:
    static constexpr int kResourceDirectory = 2;
    static constexpr int kSecurityDirectory = 4;
    static constexpr int kBaseRelocationDirectory = 5;
    static constexpr int kDebugDirectory = 6;
    static constexpr size_t kSectionHeaderSize = 40;

    // Parses the headers of the bytes, which must outlive the image; a file that is no PE, or whose
    // headers contradict themselves, raises PackError naming displayName.
    PeImage(const uint8_t* bytes, size_t size, const std::string& displayName);
    // Whether the bytes start like a PE file at all (the MZ and PE signatures).
    static bool LooksLikePe(const uint8_t* bytes, size_t size);

    // The data directory; a directory the header does not have is empty.
    uint32_t DirectoryRva(int index) const;
    uint32_t DirectorySize(int index) const;
    uint32_t DirectoryCount() const { return numberOfDirectories; }
    // The file offset of rva..rva+count, false unless all of it lies in the file's data.
    bool RvaToOffset(uint32_t rva, uint32_t count, size_t& offset) const;
    // Where the data of the headers and the sections end; bytes behind it are an overlay.
    uint64_t EndOfSectionData() const;
    // The first address behind every section, aligned to the section alignment.
    uint64_t EndOfImage() const;

    const std::vector<PeSection>& Sections() const { return sections; }
    size_t SectionTableOffset() const { return sectionTableOffset; }
    uint32_t FileAlignment() const { return fileAlignment; }
    uint32_t SectionAlignment() const { return sectionAlignment; }
    uint32_t SizeOfHeaders() const { return sizeOfHeaders; }
    uint32_t EntryPoint() const;
    uint64_t ImageBase() const;

    // File offsets of the header fields that adding or moving a section changes or consults.
    size_t NumberOfSectionsOffset() const { return coffOffset + 2; }
    size_t SizeOfInitializedDataOffset() const { return optionalOffset + 8; }
    size_t EntryPointOffset() const { return optionalOffset + 16; }
    size_t SizeOfImageOffset() const { return optionalOffset + 56; }
    size_t ChecksumOffset() const { return optionalOffset + 64; }
    size_t DirectoryOffset(int index) const { return directoriesOffset + 8 * size_t(index); }
    size_t SectionHeaderOffset(size_t index) const { return sectionTableOffset + kSectionHeaderSize * index; }

private:
    const uint8_t* bytes;
    size_t size;
    size_t coffOffset = 0;
    size_t optionalOffset = 0;
    size_t directoriesOffset = 0;
    uint32_t numberOfDirectories = 0;
    size_t sectionTableOffset = 0;
    bool is64 = false;
    uint32_t fileAlignment = 0;
    uint32_t sectionAlignment = 0;
    uint32_t sizeOfHeaders = 0;
    std::vector<PeSection> sections;
};

// The PE checksum of the whole file that the chain makes up: 16-bit words added with end-around
// carry, the checksum field itself counted as zero, plus the file's length.
uint32_t ComputePeChecksum(const ByteChain& file, size_t checksumOffset);

// The loader's page. Wine maps a section from the file only when its raw data start on one; any
// other section it reads into private memory.
constexpr uint32_t kPageSize = 4096;

inline uint64_t AlignUp(uint64_t value, uint32_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

inline uint16_t ReadU16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

inline void WriteU16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
