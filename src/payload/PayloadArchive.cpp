#include "payload/PayloadArchive.h"
#include <string.h>
#include <wchar.h>
#include <utility>
#include "core/AppContext.h"
#include "core/Error.h"
#include "files/File.h"

const uint8_t* PayloadArchive::archiveData = nullptr;
uint32_t PayloadArchive::archiveSize = 0;
ByteArray PayloadArchive::imageBuffer;
FILETIME PayloadArchive::lastEntryTime = {0, 0};

namespace {

constexpr DWORD kModuleNameRoom = 2999;

// Names in the archive are not aligned, so they are copied before being compared as wide text.
Str EntryName(const PayloadEntry& entry)
{
    Str name = Str::Allocate(int32_t(entry.nameLength));
    if (entry.nameLength != 0)
        memcpy(name.Buffer(), entry.name, 2 * size_t(entry.nameLength));
    return name;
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

ByteArray ReadWholeFile(const Str& path)
{
    File file;
    file.Open(path, kFileModeRead, -4);
    uint32_t size = uint32_t(file.Size());
    if (size > 0x7FFFFFFFu)
        throw MemoryError();
    ByteArray image;
    image.Resize(int32_t(size));
    if (size != 0)
        memset(image.Data(), 0, size);
    if (uint32_t(file.Read(int32_t(size), image.Data())) != size)
        throw EofError(path.Text());
    file.Close();
    return image;
}

}  // namespace

Str ModuleFileName()
{
    HMODULE module = AppContext::Instance();
    wchar_t buffer[kModuleNameRoom];
    DWORD length = GetModuleFileNameW(module, buffer, kModuleNameRoom);
    if (length == 0)
        ThrowLastError();
    // A cut-off path would name some other file.
    if (length >= kModuleNameRoom)
        ThrowWinError(ERROR_INSUFFICIENT_BUFFER);
    return Str::FromText(buffer, int32_t(length));
}

void PayloadArchive::Open()
{
    archiveSize = 0;
    uint32_t size = 0;
    if (const uint8_t* data = LockArchiveResource(AppContext::Instance(), size)) {
        archiveData = data;
        archiveSize = size;
        return;
    }
    Str path = ModuleFileName();
    ByteArray image = ReadWholeFile(path);
    uint32_t offset = 0;
    if (!ArchiveFormat::ParseTrailer(image.Data(), uint32_t(image.Count()), offset, size))
        throw WinError(-300, path.Text());
    imageBuffer = std::move(image);
    archiveData = imageBuffer.Data() + offset;
    archiveSize = size;
}

bool PayloadArchive::Find(const wchar_t* name, int32_t length, PayloadEntry& entry)
{
    ArchiveFormat::ArchiveReader reader(archiveData, archiveSize);
    PayloadEntry candidate;
    while (reader.Next(candidate)) {
        if (int64_t(candidate.nameLength) != length)
            continue;
        if (EntryName(candidate).EqualsIgnoreCase(name, length)) {
            entry = candidate;
            return true;
        }
    }
    return false;
}

StrArray PayloadArchive::ListNames()
{
    StrArray names;
    names.Create();
    ArchiveFormat::ArchiveReader reader(archiveData, archiveSize);
    PayloadEntry entry;
    while (reader.Next(entry))
        names.Append(EntryName(entry));
    return names;
}

void PayloadArchive::ReadEntry(const wchar_t* name, int32_t length, ByteArray& bytes)
{
    if (length < 0)
        length = int32_t(wcslen(name));
    // Emptied first: a caller that keeps one buffer for many entries never finds the bytes of an
    // earlier entry behind a failure. Its block stays for the next entry.
    bytes.Resize(0);
    PayloadEntry entry;
    if (!Find(name, length, entry))
        throw WinError(ERROR_FILE_NOT_FOUND, Str::FromText(name, length).Text());
    lastEntryTime.dwLowDateTime = DWORD(entry.modified);
    lastEntryTime.dwHighDateTime = DWORD(entry.modified >> 32);

    // The check comes first so that a damaged size never decides how much memory is taken.
    if (ArchiveFormat::Crc32(entry.data, entry.storedSize) != entry.crc)
        throw CrcError(Str::FromText(name, length).Text());
    if (entry.size > 0x7FFFFFFFu)
        throw MemoryError();
    // Not zeroed first: a decoder that succeeds has written every one of the size bytes, and a
    // failure empties the buffer, so what a reused block held before never shows.
    bytes.Resize(int32_t(entry.size));
    if (ArchiveFormat::DecodeVerified(entry, bytes.Data()) != ArchiveFormat::DecodeResult::Ok) {
        bytes.Resize(0);
        throw CrcError(Str::FromText(name, length).Text());
    }
}

Str PayloadArchive::ReadText(const wchar_t* name)
{
    ByteArray bytes;
    ReadEntry(name, -1, bytes);
    return Str::FromUtf8(bytes.Data(), bytes.Count());
}

void PayloadArchive::Release() noexcept
{
    archiveData = nullptr;
    archiveSize = 0;
    imageBuffer.Release();
}
