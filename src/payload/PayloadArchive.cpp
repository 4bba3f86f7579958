#include "payload/PayloadArchive.h"
#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include "core/AppContext.h"
#include "core/Error.h"
#include "core/NameIndex.h"
#include "files/File.h"
#include "payload/format/ArchiveReader.h"
#include "payload/SolidPrefetch.h"
#include "payload/format/SolidBlock.h"

namespace {

using ArchiveFormat::PieceDecoder;
using ArchiveFormat::PieceStatus;
using ArchiveFormat::ReadU32;
using ArchiveFormat::ReadU64;

// The walk reads the records' headers and names through a window of this size, and small entries
// are read through it too: many small records come with one read, a large one costs one read for
// its header.
constexpr uint32_t kWalkWindow = 64 * 1024;
// Bytes compared between the resource in memory and the place in the file where it should lie.
constexpr uint32_t kResourceProbe = 64;

// The archive's bytes and its index. The stored bytes come either from a block in memory (a
// resource whose place in the file is not known, or a test's block) or from a span of the
// executable file.
struct Archive {
    const uint8_t* block = nullptr;
    File file;
    uint32_t fileOffset = 0;
    uint32_t size = 0;
    Str subject;
    InlineArray<PayloadEntry> entries;
    StrArray names;
    NameIndex index;
    ByteArray window;
    uint32_t windowStart = 0;
    ByteArray stored;
    InlineArray<SolidBlockSpec> blocks;
    // The block decoded last, which serves its entries in any order, and a Retry, without decoding
    // it again; the blocks after it are decoded ahead.
    uint8_t* decoded = nullptr;
    int32_t decodedBlock = -1;
    SolidPrefetch prefetch;
};

Archive gArchive;

// count bytes of the archive at offset; EofError when the file ends before them.
void ReadArchive(uint32_t offset, uint32_t count, uint8_t* destination)
{
    if (count == 0)
        return;
    if (gArchive.block) {
        memcpy(destination, gArchive.block + offset, count);
        return;
    }
    if (count > 0x7FFFFFFFu || gArchive.file.ReadAt(int64_t(gArchive.fileOffset) + offset, int32_t(count),
                                                    destination) != int32_t(count))
        throw EofError(gArchive.subject.Text());
}

// count bytes at offset (count <= kWalkWindow, and within the archive), valid until the next call.
const uint8_t* View(uint32_t offset, uint32_t count)
{
    if (gArchive.block)
        return gArchive.block + offset;
    Archive& a = gArchive;
    uint32_t held = uint32_t(a.window.Count());
    if (offset < a.windowStart || offset - a.windowStart > held || count > held - (offset - a.windowStart)) {
        uint32_t fill = a.size - offset < kWalkWindow ? a.size - offset : kWalkWindow;
        a.window.Resize(int32_t(fill));
        a.windowStart = offset;
        ReadArchive(offset, fill, a.window.Data());
    }
    return a.window.Data() + (offset - a.windowStart);
}

// Names in the archive are not aligned, so they are copied before being compared as wide text.
Str ReadName(uint32_t offset, uint32_t nameLength)
{
    Str name = Str::Allocate(int32_t(nameLength));
    uint32_t bytes = 2 * nameLength;
    if (bytes <= kWalkWindow)
        memcpy(name.Buffer(), View(offset, bytes), bytes);
    else
        ReadArchive(offset, bytes, reinterpret_cast<uint8_t*>(name.Buffer()));
    return name;
}

// The entry whose record starts at offset, by halving: the index is in archive order.
const PayloadEntry* EntryAt(uint32_t offset)
{
    const PayloadEntry* entries = gArchive.entries.Data();
    int32_t low = 0;
    int32_t high = gArchive.entries.Count();
    while (low < high) {
        int32_t middle = low + (high - low) / 2;
        if (entries[middle].recordOffset < offset)
            low = middle + 1;
        else
            high = middle;
    }
    return low < gArchive.entries.Count() && entries[low].recordOffset == offset ? entries + low : nullptr;
}

// A reference takes over the stored bytes of the record that it names, so that every reader after
// the index sees an ordinary record. One that names no earlier entry of its size is damage.
void ResolveReference(PayloadEntry& entry)
{
    ArchiveFormat::EntryView view = {};
    view.storedSize = entry.storedSize;
    view.crc = entry.crc;
    view.offset = entry.recordOffset;
    if (entry.storedSize == ArchiveFormat::kReferenceSize)
        view.data = View(entry.dataOffset, ArchiveFormat::kReferenceSize);
    uint32_t offset = 0;
    const PayloadEntry* target = nullptr;
    if (ArchiveFormat::ReadReference(view, offset))
        target = EntryAt(offset);
    // An entry of a solid block shares its block's record offset, and its data lie in no record.
    if (!target || target->reference || target->block != 0 ||
        !ArchiveFormat::ServesReference(target->method, target->storedSize, target->size, entry.size))
        throw WinError(-300, gArchive.subject.Text());
    entry.method = target->method;
    entry.storedSize = target->storedSize;
    entry.crc = target->crc;
    entry.dataOffset = target->dataOffset;
}

// The first bytes of a block's stream, which hold its index, decoded from its stored bytes as
// far as they reach through the window.
void DecodeSolidIndex(const SolidBlockSpec& block, ByteArray& index)
{
    index.Resize(int32_t(block.header.indexSize));
    ArchiveFormat::LzmaInPlace decoder;
    if (!decoder.Start(block.header.properties, index.Data(), block.header.indexSize))
        throw MemoryError();
    uint32_t done = ArchiveFormat::kSolidHeaderSize;
    while (!decoder.Full() && done < block.storedSize) {
        uint32_t piece = block.storedSize - done < kWalkWindow ? block.storedSize - done : kWalkWindow;
        uint32_t taken = piece;
        if (!decoder.Feed(View(block.dataOffset + done, piece), taken) || taken == 0)
            break;
        done += taken;
    }
    if (!decoder.Full())
        throw WinError(-300, gArchive.subject.Text());
}

// A solid block's entries join the index in the order of its own. A header or an index that
// the installer does not take refuses the whole archive, as a damaged record does; the stream
// behind the index is checked when the block is decoded, before any of its entries is written.
void AddSolidBlock(uint32_t recordOffset, uint32_t dataOffset, uint32_t storedSize, uint32_t crc)
{
    Archive& a = gArchive;
    SolidBlockSpec block = {dataOffset, storedSize, crc, {}};
    if (storedSize < ArchiveFormat::kSolidHeaderSize ||
        !ArchiveFormat::ReadSolidHeader(View(dataOffset, ArchiveFormat::kSolidHeaderSize), storedSize,
                                        block.header))
        throw WinError(-300, a.subject.Text());
    ByteArray index;
    DecodeSolidIndex(block, index);
    ArchiveFormat::SolidIndex walk(index.Data(), block.header);
    ArchiveFormat::SolidEntry solid;
    while (walk.Next(solid)) {
        PayloadEntry entry = {};
        entry.method = ArchiveFormat::kMethodSolid;
        entry.storedSize = solid.size;
        entry.size = solid.size;
        entry.crc = solid.crc;
        entry.modified = solid.modified;
        entry.dataOffset = solid.offset;
        entry.recordOffset = recordOffset;
        entry.block = uint32_t(a.blocks.Count()) + 1;
        entry.flags = solid.flags;
        Str name = Str::Allocate(int32_t(solid.nameLength));
        memcpy(name.Buffer(), solid.name, 2 * solid.nameLength);
        a.index.Add(name, a.entries.Count());
        a.names.Append(name);
        a.entries.Append(entry);
    }
    if (!walk.Complete())
        throw WinError(-300, a.subject.Text());
    a.blocks.Append(block);
}

// One walk over the records, with the reader's bounds rules. The builder always closes the archive
// with the end record, so a walk that stops anywhere else has met damage: refused before anything
// is installed from it, rather than installing the records before the damage.
void BuildIndex()
{
    Archive& a = gArchive;
    a.names.Create();
    uint32_t offset = 0;
    for (;;) {
        uint32_t left = a.size - offset;
        const uint8_t* header = View(offset, left < ArchiveFormat::kRecordHeaderSize ? left : 28);
        uint64_t total = 0;
        ArchiveFormat::RecordKind kind = ArchiveFormat::ClassifyRecord(header, left, total);
        if (kind == ArchiveFormat::RecordKind::End)
            break;
        if (kind == ArchiveFormat::RecordKind::Broken)
            throw WinError(-300, a.subject.Text());
        if (ReadU32(header) == ArchiveFormat::kMethodSolid && ReadU32(header + 4) != ReadU32(header + 8)) {
            AddSolidBlock(offset, offset + ArchiveFormat::kRecordHeaderSize + 2 * ReadU32(header + 24),
                          ReadU32(header + 4), ReadU32(header + 12));
            offset += uint32_t(total);
            continue;
        }
        PayloadEntry entry = {};
        entry.method = ReadU32(header);
        entry.storedSize = ReadU32(header + 4);
        entry.size = ReadU32(header + 8);
        entry.crc = ReadU32(header + 12);
        entry.modified = ReadU64(header + 16);
        uint32_t nameLength = ReadU32(header + 24);
        entry.dataOffset = offset + ArchiveFormat::kRecordHeaderSize + 2 * nameLength;
        entry.recordOffset = offset;
        entry.reference = ArchiveFormat::IsReference(entry.method, entry.storedSize, entry.size);
        Str name = ReadName(offset + ArchiveFormat::kRecordHeaderSize, nameLength);
        if (entry.reference)
            ResolveReference(entry);
        a.index.Add(name, a.entries.Count());
        a.names.Append(name);
        a.entries.Append(entry);
        offset += uint32_t(total);
    }
}

void StartPrefetch()
{
    SolidSource source = {gArchive.block, gArchive.file.Handle(), gArchive.fileOffset};
    gArchive.prefetch.Open(source, gArchive.blocks.Data(), gArchive.blocks.Count());
}

// The locked resource, or null when the module has none (or an empty one).
const uint8_t* LockArchiveResource(HMODULE module, uint32_t& size)
{
    HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(ArchiveFormat::kResourceId), RT_RCDATA);
    if (!info)
        return nullptr;
    DWORD bytes = SizeofResource(module, info);
    if (bytes == 0)
        return nullptr;
    HGLOBAL loaded = LoadResource(module, info);
    if (!loaded)
        return nullptr;
    const void* data = LockResource(loaded);
    if (!data)
        return nullptr;
    size = bytes;
    return static_cast<const uint8_t*>(data);
}

// Where the resource's bytes lie in the executable file: the section that holds them maps its raw
// data from there. False when they do not lie within a section's raw data.
bool ResourceFileOffset(HMODULE module, const uint8_t* data, uint32_t size, uint32_t& offset)
{
    const uint8_t* base = reinterpret_cast<const uint8_t*>(module);
    const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const IMAGE_NT_HEADERS* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
    uintptr_t rva = uintptr_t(data - base);
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; i++, section++) {
        if (rva < section->VirtualAddress)
            continue;
        uintptr_t within = rva - section->VirtualAddress;
        if (within > section->SizeOfRawData || size > section->SizeOfRawData - within)
            continue;
        offset = uint32_t(section->PointerToRawData + within);
        return true;
    }
    return false;
}

// Reads the resource from the file when its first bytes stand where the section table says;
// otherwise from the mapped image.
void UseResource(HMODULE module, const uint8_t* data, uint32_t size, const Str& path)
{
    gArchive.size = size;
    uint32_t offset = 0;
    if (ResourceFileOffset(module, data, size, offset)) {
        try {
            gArchive.file.Open(path, kFileModeRead, 0);
            uint8_t probe[kResourceProbe];
            uint32_t count = size < kResourceProbe ? size : kResourceProbe;
            if (gArchive.file.ReadAt(offset, int32_t(count), probe) == int32_t(count) &&
                memcmp(probe, data, count) == 0) {
                gArchive.fileOffset = offset;
                return;
            }
        } catch (const MemoryError&) {
            throw;
        } catch (const Error&) {
        }
        gArchive.file.Release();
    }
    gArchive.block = data;
}

// The trailer in front of a certificate table that ends the file of fileSize bytes.
bool FindTrailerBeforeTable(const Str& path, uint32_t fileSize, uint32_t& offset, uint32_t& size)
{
    constexpr uint32_t kHeaders = 4096;
    constexpr uint32_t kBefore = ArchiveFormat::kTrailerSize + ArchiveFormat::kCertificateTableAlignment - 1;
    uint8_t headers[kHeaders];
    uint32_t headersSize = fileSize < kHeaders ? fileSize : kHeaders;
    if (gArchive.file.ReadAt(0, int32_t(headersSize), headers) != int32_t(headersSize))
        throw EofError(path.Text());
    uint32_t table = ArchiveFormat::CertificateTableStart(headers, headersSize, fileSize);
    if (table == fileSize)
        return false;
    uint8_t before[kBefore];
    uint32_t count = table < kBefore ? table : kBefore;
    if (gArchive.file.ReadAt(table - count, int32_t(count), before) != int32_t(count))
        throw EofError(path.Text());
    return ArchiveFormat::ParseTrailerBeforeTable(before + count, table, offset, size);
}

// The trailer ends the file, or stands before the certificate table that signing puts at its end:
// the headers and the bytes before the table are read, never the whole file.
void UseAppendedArchive(const Str& path)
{
    gArchive.file.Open(path, kFileModeRead, 0);
    int64_t fileSize = gArchive.file.Size();
    if (fileSize <= int64_t(ArchiveFormat::kTrailerSize) || fileSize > 0xFFFFFFFFll)
        throw WinError(-300, path.Text());
    uint32_t end = uint32_t(fileSize);
    uint8_t trailer[ArchiveFormat::kTrailerSize];
    if (gArchive.file.ReadAt(end - ArchiveFormat::kTrailerSize, int32_t(sizeof trailer), trailer) !=
        int32_t(sizeof trailer))
        throw EofError(path.Text());
    uint32_t offset = 0;
    uint32_t size = 0;
    if (!ArchiveFormat::ParseTrailerAt(trailer, end, offset, size) &&
        !FindTrailerBeforeTable(path, end, offset, size))
        throw WinError(-300, path.Text());
    gArchive.fileOffset = offset;
    gArchive.size = size;
}

const PayloadEntry& FindOrFail(const wchar_t* name, int32_t length)
{
    int32_t number = gArchive.index.Find(name, length);
    if (number < 0)
        throw WinError(ERROR_FILE_NOT_FOUND, Str::FromText(name, length).Text());
    const PayloadEntry& entry = gArchive.entries.Data()[number];
    PayloadArchive::lastEntryTime.dwLowDateTime = DWORD(entry.modified);
    PayloadArchive::lastEntryTime.dwHighDateTime = DWORD(entry.modified >> 32);
    return entry;
}

// The stored bytes of an entry: in place for a block in memory; for a small entry through the
// window, which then serves the entries after it in archive order with the same read; else read
// into the one buffer, which is not kept when it grew beyond a piece.
const uint8_t* StoredBytes(const PayloadEntry& entry)
{
    if (gArchive.block)
        return gArchive.block + entry.dataOffset;
    if (entry.storedSize <= kWalkWindow)
        return View(entry.dataOffset, entry.storedSize);
    if (entry.storedSize > 0x7FFFFFFFu)
        throw MemoryError();
    gArchive.stored.Resize(int32_t(entry.storedSize));
    ReadArchive(entry.dataOffset, entry.storedSize, gArchive.stored.Data());
    return gArchive.stored.Data();
}

void TrimStoredBuffer()
{
    if (gArchive.stored.Count() > int32_t(PieceDecoder::kOutputPiece))
        gArchive.stored.Release();
}

// The entry's solid block whole, unless it is the one decoded last: a block that is damaged
// anywhere is refused before any of its entries is written.
void DecodeSolidBlock(const PayloadEntry& entry, const Str& name)
{
    Archive& a = gArchive;
    int32_t number = int32_t(entry.block) - 1;
    if (a.decodedBlock == number)
        return;
    free(a.decoded);
    a.decoded = nullptr;
    a.decodedBlock = -1;
    bool intact = false;
    uint8_t* decoded = a.prefetch.Take(number, intact);
    if (!decoded)
        throw MemoryError();
    if (!intact) {
        free(decoded);
        throw CrcError(name.Text());
    }
    a.decoded = decoded;
    a.decodedBlock = number;
}

// The entry of a solid block into bytes, taken from its decoded block.
void ReadSolidEntry(const PayloadEntry& entry, const Str& name, ByteArray& bytes)
{
    DecodeSolidBlock(entry, name);
    ArchiveFormat::SolidEntry solid = {};
    solid.flags = entry.flags;
    solid.offset = entry.dataOffset;
    solid.size = entry.size;
    solid.crc = entry.crc;
    bytes.Resize(int32_t(entry.size));
    if (!ArchiveFormat::ExtractSolidEntry(gArchive.decoded, solid, bytes.Data())) {
        bytes.Resize(0);
        throw CrcError(name.Text());
    }
}

// Hands the bytes of an entry of the decoded block to take in pieces of at most one piece, the
// filter undone through the stored buffer: a large entry takes one piece of memory beside its block.
template <typename Take>
void UnfilterInPieces(const PayloadEntry& entry, Take take)
{
    const uint8_t* bytes = gArchive.decoded + entry.dataOffset;
    constexpr uint32_t kPiece = PieceDecoder::kOutputPiece;
    if (!(entry.flags & ArchiveFormat::kSolidX86)) {
        for (uint32_t done = 0; done < entry.size; done += kPiece)
            take(bytes + done, entry.size - done < kPiece ? entry.size - done : kPiece);
        return;
    }
    // The filter keeps up to 4 bytes of a piece for the next one; the last ones stay as they are.
    constexpr uint32_t kCarried = 4;
    constexpr uint32_t kRead = kPiece - kCarried;
    gArchive.stored.Resize(int32_t(kPiece));
    uint8_t* buffer = gArchive.stored.Data();
    ArchiveFormat::X86Unfilter unfilter;
    uint32_t held = 0;
    for (uint32_t done = 0; done < entry.size;) {
        uint32_t piece = entry.size - done < kRead ? entry.size - done : kRead;
        memcpy(buffer + held, bytes + done, piece);
        done += piece;
        held += piece;
        uint32_t ready = unfilter.Convert(buffer, held);
        if (done == entry.size)
            ready = held;
        take(buffer, ready);
        memmove(buffer, buffer + ready, held - ready);
        held -= ready;
    }
}

// The entry of a solid block in pieces, from its decoded block. Its CRC is compared before the
// output has any of it.
void ReadSolidEntryInPieces(const PayloadEntry& entry, const Str& name, ArchiveFormat::PieceSink& output)
{
    DecodeSolidBlock(entry, name);
    uint32_t crc = 0;
    UnfilterInPieces(entry, [&](const uint8_t* data, uint32_t size) {
        crc = ArchiveFormat::UpdateCrc32(crc, data, size);
    });
    if (crc != entry.crc) {
        TrimStoredBuffer();
        throw CrcError(name.Text());
    }
    UnfilterInPieces(entry, [&](const uint8_t* data, uint32_t size) { output.Take(data, size); });
    TrimStoredBuffer();
}

}  // namespace

void PayloadArchive::Open()
{
    Release();
    HMODULE module = AppContext::Instance();
    Str path = ModuleFileName();
    try {
        gArchive.subject = path;
        uint32_t size = 0;
        if (const uint8_t* data = LockArchiveResource(module, size))
            UseResource(module, data, size, path);
        else
            UseAppendedArchive(path);
        BuildIndex();
        StartPrefetch();
    } catch (...) {
        Release();
        throw;
    }
}

void PayloadArchive::OpenBlock(const uint8_t* block, uint32_t size, const wchar_t* subject)
{
    Release();
    try {
        gArchive.subject = Str::FromText(subject);
        gArchive.block = block;
        gArchive.size = block ? size : 0;
        BuildIndex();
        StartPrefetch();
    } catch (...) {
        Release();
        throw;
    }
}

bool PayloadArchive::Find(const wchar_t* name, int32_t length, PayloadEntry& entry)
{
    int32_t number = gArchive.index.Find(name, length);
    if (number < 0)
        return false;
    entry = gArchive.entries.Data()[number];
    return true;
}

StrArray PayloadArchive::ListNames()
{
    StrArray names;
    names.Create();
    names.Insert(0, gArchive.names.Data(), gArchive.names.Count());
    return names;
}

void PayloadArchive::ReadEntry(const wchar_t* name, int32_t length, ByteArray& bytes)
{
    if (length < 0)
        length = int32_t(wcslen(name));
    // Emptied first: a caller that keeps one buffer for many entries never finds the bytes of an
    // earlier entry behind a failure. Its block stays for the next entry.
    bytes.Resize(0);
    const PayloadEntry& entry = FindOrFail(name, length);
    if (entry.block) {
        ReadSolidEntry(entry, Str::FromText(name, length), bytes);
        return;
    }
    ArchiveFormat::EntryView view = {};
    view.method = entry.method;
    view.storedSize = entry.storedSize;
    view.size = entry.size;
    view.crc = entry.crc;
    view.data = StoredBytes(entry);
    // The check comes first so that a damaged size never decides how much memory is taken.
    bool intact = ArchiveFormat::Crc32(view.data, view.storedSize) == view.crc;
    if (intact && entry.size > 0x7FFFFFFFu) {
        TrimStoredBuffer();
        throw MemoryError();
    }
    // Not zeroed first: a decoder that succeeds has written every one of the size bytes, and a
    // failure empties the buffer, so what a reused block held before never shows.
    if (intact)
        bytes.Resize(int32_t(entry.size));
    if (!intact || ArchiveFormat::DecodeVerified(view, bytes.Data()) != ArchiveFormat::DecodeResult::Ok) {
        bytes.Resize(0);
        TrimStoredBuffer();
        throw CrcError(Str::FromText(name, length).Text());
    }
    TrimStoredBuffer();
}

void PayloadArchive::ReadEntryInPieces(const wchar_t* name, int32_t length, ArchiveFormat::PieceSink& output)
{
    if (length < 0)
        length = int32_t(wcslen(name));
    const PayloadEntry& entry = FindOrFail(name, length);
    if (entry.block) {
        ReadSolidEntryInPieces(entry, Str::FromText(name, length), output);
        return;
    }
    PieceDecoder decoder(output);
    PieceStatus status = decoder.Begin(entry.method, entry.storedSize, entry.size);
    if (status == PieceStatus::NoMemory)
        throw MemoryError();
    uint32_t done = 0;
    while (status == PieceStatus::Going && done < entry.storedSize) {
        uint32_t piece = entry.storedSize - done;
        if (piece > PieceDecoder::kOutputPiece)
            piece = PieceDecoder::kOutputPiece;
        const uint8_t* input = gArchive.block + entry.dataOffset + done;
        if (!gArchive.block) {
            gArchive.stored.Resize(int32_t(piece));
            ReadArchive(entry.dataOffset + done, piece, gArchive.stored.Data());
            input = gArchive.stored.Data();
        }
        status = decoder.Feed(input, piece);
        done += piece;
    }
    if (status == PieceStatus::Going)
        status = decoder.Finish();
    if (status != PieceStatus::Done || decoder.Crc() != entry.crc)
        throw CrcError(Str::FromText(name, length).Text());
}

Str PayloadArchive::ReadText(const wchar_t* name)
{
    ByteArray bytes;
    ReadEntry(name, -1, bytes);
    return Str::FromUtf8(bytes.Data(), bytes.Count());
}

void PayloadArchive::Release() noexcept
{
    // The threads read the stored bytes through the file's handle or from the block.
    gArchive.prefetch.Close();
    gArchive.block = nullptr;
    gArchive.file.Release();
    gArchive.fileOffset = 0;
    gArchive.size = 0;
    gArchive.subject.Release();
    gArchive.entries.Release();
    gArchive.names.Release();
    gArchive.index.Release();
    gArchive.window.Release();
    gArchive.windowStart = 0;
    gArchive.stored.Release();
    gArchive.blocks.Release();
    free(gArchive.decoded);
    gArchive.decoded = nullptr;
    gArchive.decodedBlock = -1;
}

bool PayloadArchive::ReadsFromFile() noexcept
{
    return gArchive.file.IsOpen();
}
