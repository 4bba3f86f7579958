#include "pack/InstallerForms.h"
#include "pack/InstallerResources.h"
#include "pack/PackError.h"
#include "pack/PeImage.h"
#include "pack/ResourceInPlace.h"
#include "pack/ResourceTree.h"
#include "payload/format/ArchiveReader.h"
#include "payload/format/ArchiveWriter.h"
#include <string.h>
#include <algorithm>

using ArchiveFormat::ReadU32;
using ArchiveFormat::WriteU32;

namespace {

constexpr uint64_t kMaxFileSize = 0xFFFFFFFFull;
constexpr uint64_t kCertificateAlignment = ArchiveFormat::kCertificateTableAlignment;
constexpr uint32_t kPayloadSectionFlags = 0x40000040u;  // initialised data, readable
constexpr char kPayloadSectionName[8] = {'.', 'r', 's', 'r', 'c', '2', 0, 0};

// A stub fit to carry a payload: no certificate, nothing behind its sections, and no payload of
// either form already (an old RCDATA 103 would shadow an appended payload, and a packed installer
// is no stub).
PeImage OpenStub(const std::vector<uint8_t>& stub, const std::string& stubName)
{
    PeImage image(stub.data(), stub.size(), stubName);
    if (image.DirectorySize(PeImage::kSecurityDirectory) != 0)
        throw PackError(stubName + ": the stub is signed; sign the installer after packing, not the stub");
    uint32_t offset, size;
    if (ArchiveFormat::ParseTrailer(stub.data(), uint32_t(stub.size()), offset, size))
        throw PackError(stubName + ": the stub already carries a payload behind a trailer; use a plain stub");
    ResourceNode tree = ReadResourceTree(image, stub.data(), stubName);
    const ResourceNode* payload = FindResourceData(tree, kRcdataType, ArchiveFormat::kResourceId);
    if (payload && payload->contentSize != 0)
        throw PackError(stubName + ": the stub already carries a payload as RCDATA 103; use a plain stub");
    uint64_t end = image.EndOfSectionData();
    if (stub.size() > end) {
        throw PackError(
            stubName + ": the stub has " + std::to_string(stub.size() - end) +
            " bytes behind its last section (symbols, a signature or a payload); use a plain stub");
    }
    return image;
}

void CheckRoomForSectionHeader(const PeImage& image, const std::vector<uint8_t>& stub,
                               const std::string& stubName)
{
    uint64_t tableEnd = image.SectionHeaderOffset(image.Sections().size());
    uint64_t needed = tableEnd + PeImage::kSectionHeaderSize;
    bool room = needed <= image.SizeOfHeaders() && needed <= stub.size();
    for (const PeSection& section : image.Sections())
        if (section.rawSize != 0 && needed > section.rawOffset)
            room = false;
    if (room)
        room = std::all_of(stub.begin() + tableEnd, stub.begin() + needed, [](uint8_t b) { return b == 0; });
    if (!room)
        throw PackError(stubName + ": the stub's headers have no room for one more section");
}

void WriteSectionHeader(uint8_t* p, uint32_t virtualSize, uint32_t rva, uint32_t rawSize, uint32_t rawOffset)
{
    memset(p, 0, PeImage::kSectionHeaderSize);
    memcpy(p, kPayloadSectionName, 8);
    WriteU32(p + 8, virtualSize);
    WriteU32(p + 12, rva);
    WriteU32(p + 16, rawSize);
    WriteU32(p + 20, rawOffset);
    WriteU32(p + 36, kPayloadSectionFlags);
}

// The way for any other stub: the tree goes into a new last section, and the stub's own resource
// section stays where it is, unused.
void AddResourceSection(ByteChain& out, std::vector<uint8_t>& stub, const PeImage& image,
                        const ResourceNode& tree, const std::string& stubName)
{
    // The section starts on a page of the file as well as of the image: the loader can then map
    // the payload straight from the file, where it would otherwise copy the whole of it into
    // private memory (wine does; it costs the installer tens of megabytes).
    uint64_t rawOffset = AlignUp(stub.size(), std::max(image.FileAlignment(), kPageSize));
    uint64_t rva = image.EndOfImage();
    if (rva > kMaxFileSize)
        throw PackError(stubName + ": the stub's image is too large");
    out.AddBorrowed(stub.data(), stub.size());
    out.AddZeros(size_t(rawOffset - stub.size()));
    uint64_t contentSize = AppendResourceSection(out, tree, uint32_t(rva));
    uint64_t rawSize = AlignUp(contentSize, image.FileAlignment());
    uint64_t imageSize = AlignUp(rva + contentSize, image.SectionAlignment());
    if (rawOffset + rawSize > kMaxFileSize || imageSize > kMaxFileSize)
        throw PackError("the installer would be 4 GiB or larger");
    out.AddZeros(size_t(rawSize - contentSize));

    uint8_t* headers = stub.data();
    size_t count = image.Sections().size();
    WriteSectionHeader(headers + image.SectionHeaderOffset(count), uint32_t(contentSize), uint32_t(rva),
                       uint32_t(rawSize), uint32_t(rawOffset));
    WriteU16(headers + image.NumberOfSectionsOffset(), uint16_t(count + 1));
    WriteU32(headers + image.SizeOfImageOffset(), uint32_t(imageSize));
    uint8_t* initialized = headers + image.SizeOfInitializedDataOffset();
    WriteU32(initialized, ReadU32(initialized) + uint32_t(rawSize));
    WriteU32(headers + image.DirectoryOffset(PeImage::kResourceDirectory), uint32_t(rva));
    WriteU32(headers + image.DirectoryOffset(PeImage::kResourceDirectory) + 4, uint32_t(contentSize));
}

void WriteChecksum(ByteChain& out, std::vector<uint8_t>& stub, const PeImage& image)
{
    WriteU32(stub.data() + image.ChecksumOffset(), ComputePeChecksum(out, image.ChecksumOffset()));
}

}  // namespace

void CheckStub(const std::vector<uint8_t>& stub, Form form, const std::string& stubName)
{
    PeImage image = OpenStub(stub, stubName);
    if (form != Form::Resource)
        return;
    if (image.DirectoryCount() <= PeImage::kResourceDirectory)
        throw PackError(stubName + ": the stub's header has no resource directory entry");
    if (!FindRebuildableResourceSection(image, stub.data()))
        CheckRoomForSectionHeader(image, stub, stubName);
}

namespace {

// The stub with the tree as its resources: rebuilt in place where the layout allows, as a new last
// section otherwise.
void RebuildResources(ByteChain& out, std::vector<uint8_t>& stub, const PeImage& image,
                      const ResourceNode& tree, const std::string& stubName)
{
    if (std::optional<size_t> section = FindRebuildableResourceSection(image, stub.data()))
        RebuildResourceSection(out, stub, image, *section, tree);
    else
        AddResourceSection(out, stub, image, tree, stubName);
}

bool Rewrites(const InstallerResources* resources)
{
    return resources && !resources->Empty();
}

}  // namespace

void BuildResourceForm(ByteChain& out, std::vector<uint8_t>& stub, const ByteChain& archive,
                       const std::string& stubName, InstallerResources* resources)
{
    CheckStub(stub, Form::Resource, stubName);
    PeImage image(stub.data(), stub.size(), stubName);
    ResourceNode tree = ReadResourceTree(image, stub.data(), stubName);
    SetResource(tree, kRcdataType, ArchiveFormat::kResourceId, 0, archive);
    if (Rewrites(resources))
        ApplyInstallerResources(tree, *resources);
    RebuildResources(out, stub, image, tree, stubName);
    WriteChecksum(out, stub, image);
}

void BuildAppendedForm(ByteChain& out, std::vector<uint8_t>& stub, const ByteChain& archive,
                       const std::string& stubName, InstallerResources* resources)
{
    CheckStub(stub, Rewrites(resources) ? Form::Resource : Form::Append, stubName);
    PeImage image(stub.data(), stub.size(), stubName);
    // The stub goes into out first: a chain only borrows from another.
    uint64_t start = out.Size();
    if (Rewrites(resources)) {
        ResourceNode tree = ReadResourceTree(image, stub.data(), stubName);
        ApplyInstallerResources(tree, *resources);
        RebuildResources(out, stub, image, tree, stubName);
    } else {
        out.AddBorrowed(stub.data(), stub.size());
    }
    uint64_t stubSize = out.Size() - start;
    // Zeros in front of the trailer end the file on 8 bytes, where a certificate table starts: a
    // signing tool then adds nothing between the trailer and the table.
    uint64_t padding = (kCertificateAlignment -
                        (stubSize + archive.Size() + ArchiveFormat::kTrailerSize) % kCertificateAlignment) %
                       kCertificateAlignment;
    uint64_t trailerOffset = stubSize + archive.Size() + padding;
    if (trailerOffset + ArchiveFormat::kTrailerSize > kMaxFileSize)
        throw PackError("the installer would be 4 GiB or larger");
    std::vector<uint8_t> trailer;
    ArchiveFormat::AppendTrailer(trailer, uint32_t(stubSize), uint32_t(archive.Size()),
                                 uint32_t(trailerOffset));
    out.Add(archive);
    out.AddZeros(size_t(padding));
    out.AddOwned(std::move(trailer));
    WriteChecksum(out, stub, image);
}

LocatedArchive LocateArchive(const std::vector<uint8_t>& file, const std::string& displayName)
{
    if (file.size() > kMaxFileSize)
        throw PackError(displayName + ": the file is 4 GiB or larger; no installer is");
    bool isPe = PeImage::LooksLikePe(file.data(), file.size());
    if (isPe) {
        // A damaged resource tree leaves the trailer to look at, as it does for the installer.
        try {
            PeImage image(file.data(), file.size(), displayName);
            ResourceNode tree = ReadResourceTree(image, file.data(), displayName);
            const ResourceNode* payload = FindResourceData(tree, kRcdataType, ArchiveFormat::kResourceId);
            if (payload && payload->contentSize != 0)
                return {payload->content[0].data, uint32_t(payload->contentSize), "resource"};
        } catch (const PackError&) {
        }
    }
    uint32_t offset, size;
    if (ArchiveFormat::ParseTrailer(file.data(), uint32_t(file.size()), offset, size))
        return {file.data() + offset, size, "appended"};
    if (!isPe && file.size() >= ArchiveFormat::kEndRecordSize) {
        const uint8_t* end = file.data() + file.size() - ArchiveFormat::kEndRecordSize;
        if (ReadU32(end) == ArchiveFormat::kEndMarker &&
            std::all_of(end + 4, end + ArchiveFormat::kEndRecordSize, [](uint8_t b) { return b == 0; }))
            return {file.data(), uint32_t(file.size()), "archive"};
    }
    throw PackError(displayName + ": no payload found (neither an RCDATA 103 resource nor a trailer)");
}
