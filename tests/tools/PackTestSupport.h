/*
 * Gives the packer's tests their scratch folders, repeatable input, runs of the tool inside the
 * test process and a way back from an installer to its entries. A typical test writes a source
 * folder into a TempFolder, calls RunPacker and passes the output to DecodeInstaller, which hands
 * solid blocks on to DecodeSolidBlock; both add to one list in archive order. Helpers that prepare
 * a test throw when they fail, while the decoding ones record test failures.
 */
#pragma once
#include <stdint.h>
#include <stdlib.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#endif
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <map>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "pack/InstallerForms.h"
#include "pack/PackTool.h"
#include "pack/Text.h"
#include "payload/format/ArchiveReader.h"
#include "payload/format/SolidBlock.h"

// Helpers of the host tests: scratch folders, files, runs of the tool and the decoded payload of
// an installer.
namespace fs = std::filesystem;

// Owns a new folder for the life of the object. It cannot be copied, because two objects would
// then remove the same folder.
class TempFolder {
public:
    TempFolder()
    {
#ifdef _WIN32
        for (unsigned attempt = 0; path.empty(); ++attempt) {
            fs::path candidate =
                fs::temp_directory_path() / ("tarnwell-pack-" + std::to_string(GetCurrentProcessId()) + "-" +
                                             std::to_string(GetTickCount()) + "-" + std::to_string(attempt));
            // create_directory returns false when the folder already exists, and then the next
            // attempt number is tried. Other errors throw, so the loop does not spin on a folder
            // that cannot be made.
            if (fs::create_directory(candidate))
                path = candidate;
        }
#else
        std::string pattern = (fs::temp_directory_path() / "tarnwell-pack-XXXXXX").string();
        // mkdtemp writes the chosen name over the Xs, so it needs the string's own buffer.
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        path = pattern;
#endif
    }
    ~TempFolder()
    {
        // The overload with an error code does not throw on failure; an exception leaving a
        // destructor would end the test program.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const fs::path& Path() const
    {
        return path;
    }
    fs::path operator/(const std::string& name) const
    {
        // Names are UTF-8 on each platform. On Windows a path made from a plain std::string would
        // be read in the system's code page.
        return path / fs::u8path(name);
    }

private:
    fs::path path;
};

// Makes the parent folders as well, so a test can write "source/art/setup.ico" at once, and
// replaces a file that is already there.
inline void WriteBytes(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    // Binary mode keeps Windows from turning each "\n" into "\r\n", which would change sizes and
    // checksums.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.u8string());
}

// A file that cannot be opened gives an empty string and no error.
inline std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::vector<uint8_t> ReadVector(const fs::path& path)
{
    std::string bytes = ReadBytes(path);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Bytes that no compressor shrinks, the same in every run.
inline std::string NoiseBytes(size_t size, uint32_t seed)
{
    std::string bytes(size, '\0');
    // The added 1 gives seed 0 a state other than zero; from zero, the shifts below would produce
    // nothing but zeros.
    uint32_t state = seed * 2654435761u + 1;
    for (char& c : bytes) {
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        c = char(state >> 24);
    }
    return bytes;
}

// Repetitive text that compresses well, though the number makes each line differ from the others.
inline std::string TextBytes(size_t lines)
{
    std::string text;
    for (size_t i = 0; i < lines; ++i)
        text += "line " + std::to_string(i) + ": the quick brown fox jumps over the lazy dog\r\n";
    return text;
}

// Converts to the Windows file time, which counts steps of 100 ns from 1601; 11644473600 is the
// number of seconds from then to 1970. Anything below 100 ns is cut off, so 150 ns adds 1.
inline uint64_t FileTimeOf(int64_t unixSeconds, long nanoseconds)
{
    return uint64_t(unixSeconds + 11644473600) * 10000000 + uint64_t(nanoseconds / 100);
}

inline void SetModified(const fs::path& path, int64_t unixSeconds, long nanoseconds)
{
#ifdef _WIN32
    // The backup flag lets folders be opened too, and the only right asked for is to write
    // attributes.
    HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot open " + path.u8string());
    uint64_t ticks = FileTimeOf(unixSeconds, nanoseconds);
    FILETIME time = {DWORD(ticks), DWORD(ticks >> 32)};
    BOOL set = SetFileTime(file, nullptr, nullptr, &time);
    // Closed before the result is checked, so that the throw does not leave the handle open.
    CloseHandle(file);
    if (!set)
        throw std::runtime_error("SetFileTime failed");
#else
    // utimensat takes the access time first and the modification time second; here both get the
    // same value.
    struct timespec times[2] = {{time_t(unixSeconds), nanoseconds}, {time_t(unixSeconds), nanoseconds}};
    if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
        throw std::runtime_error("utimensat failed");
#endif
}

// The Windows program that the tests pack onto: the payload probe, built by the root project,
// which has the installer's manifest and a named resource of its own.
inline fs::path TestStub()
{
    const char* path = getenv("TARNWELL_TEST_STUB");
    if (!path || !fs::exists(path))
        throw std::runtime_error("TARNWELL_TEST_STUB must name a Windows executable (the payload probe)");
    return path;
}

struct ToolRun {
    int code;
    std::string out;
    std::string messages;
};

inline ToolRun RunPacker(const std::vector<std::string>& arguments, const PackLimits& limits = PackLimits())
{
    ToolEnvironment environment;
    // The folder does not exist, so no file lying beside a program can slip into a run; tests name
    // their stub themselves.
    environment.programFolder = "/nonexistent";
    environment.limits = limits;
    std::ostringstream out, messages;
    int code = RunTool(arguments, out, messages, environment);
    return {code, out.str(), messages.str()};
}

// One entry as a test sees it, with its bytes already decoded. Entries from a solid block have a
// storedSize of 0, and sameAs is empty unless the entry is a reference.
struct DecodedEntry {
    std::string name;
    uint32_t method;
    uint32_t size;
    uint32_t storedSize;
    uint32_t crc;
    uint64_t modified;
    std::string bytes;
    std::string sameAs;  // the name of the entry that a reference names
};

// The length counts UTF-16 units, not bytes. Each unit is put together from two bytes, low one
// first, so the name may start at an odd address.
inline std::string NameOf(const uint8_t* bytes, uint32_t length)
{
    std::u16string name;
    for (uint32_t i = 0; i < length; ++i)
        name.push_back(char16_t(bytes[2 * i] | bytes[2 * i + 1] << 8));
    return Utf16ToUtf8(name);
}

// The entries of a solid block, as the installer decodes them, with the method kMethodSolid and no
// stored size of their own.
inline void DecodeSolidBlock(const ArchiveFormat::EntryView& record, std::vector<DecodedEntry>& entries)
{
    // The ASSERT macros return from the function, which is possible only in a void one; this is
    // why the entries go into a parameter.
    ArchiveFormat::SolidHeader header;
    // For a solid block the checksum covers the stored bytes, so it can be checked before anything
    // is decoded.
    ASSERT_EQ(ArchiveFormat::Crc32(record.data, record.storedSize), record.crc);
    ASSERT_TRUE(ArchiveFormat::ReadSolidHeader(record.data, record.storedSize, header));
    std::vector<uint8_t> block(header.decodedSize);
    ArchiveFormat::LzmaInPlace decoder;
    ASSERT_TRUE(decoder.Start(header.properties, block.data(), header.decodedSize));
    uint32_t stream = record.storedSize - ArchiveFormat::kSolidHeaderSize;
    // Feed receives the number of bytes offered and changes it to the number taken. The check for
    // equality below shows that nothing is left after the end of the stream.
    uint32_t taken = stream;
    ASSERT_TRUE(decoder.Feed(record.data + ArchiveFormat::kSolidHeaderSize, taken));
    ASSERT_EQ(taken, stream);
    ASSERT_TRUE(decoder.Ended());
    ArchiveFormat::SolidIndex index(block.data(), header);
    ArchiveFormat::SolidEntry solid;
    while (index.Next(solid)) {
        std::string bytes(solid.size, '\0');
        EXPECT_TRUE(
            ArchiveFormat::ExtractSolidEntry(block.data(), solid, reinterpret_cast<uint8_t*>(bytes.data())));
        entries.push_back({NameOf(solid.name, solid.nameLength), ArchiveFormat::kMethodSolid, solid.size, 0,
                           solid.crc, solid.modified, bytes, ""});
    }
    // The loop ends whenever Next returns false, which alone does not show that the whole index
    // was read.
    EXPECT_TRUE(index.Complete());
}

// Every entry of an installer, decoded by the installer's own reader; a reference holds the bytes
// of the entry that it names.
inline std::vector<DecodedEntry> DecodeInstaller(const fs::path& path)
{
    // Stays alive to the end of the function, since the reader works on the archive located in
    // these bytes.
    std::vector<uint8_t> file = ReadVector(path);
    LocatedArchive archive = LocateArchive(file, path.string());
    ArchiveFormat::ArchiveReader reader(archive.data, archive.size);
    ArchiveFormat::EntryView view;
    std::vector<DecodedEntry> entries;
    // Maps the offset of a record to its index in the list, because a reference names its target
    // by offset.
    std::map<uint32_t, size_t> byOffset;
    while (reader.Next(view)) {
        // A record with the solid method is opened as a block only when its two sizes differ; with
        // equal sizes it goes through DecodeEntry like the others.
        if (view.method == ArchiveFormat::kMethodSolid && view.storedSize != view.size) {
            DecodeSolidBlock(view, entries);
            continue;
        }
        std::u16string name;
        for (uint32_t i = 0; i < view.nameLength; ++i)
            name.push_back(char16_t(view.name[2 * i] | view.name[2 * i + 1] << 8));
        std::string bytes(view.size, '\0');
        ArchiveFormat::DecodeResult result =
            ArchiveFormat::DecodeEntry(view, reinterpret_cast<uint8_t*>(bytes.data()));
        uint32_t target = 0;
        std::string sameAs;
        // Only entries already read can be found. With an unknown target the result stays
        // Reference, and the check below fails with the entry's name.
        if (result == ArchiveFormat::DecodeResult::Reference && ArchiveFormat::ReadReference(view, target) &&
            byOffset.count(target)) {
            bytes = entries[byOffset[target]].bytes;
            sameAs = entries[byOffset[target]].name;
            result = ArchiveFormat::DecodeResult::Ok;
        }
        EXPECT_EQ(ArchiveFormat::DecodeResult::Ok, result) << Utf16ToUtf8(name);
        // Set before the entry is added, while the size of the list is still the index it will
        // get.
        byOffset[view.offset] = entries.size();
        entries.push_back({Utf16ToUtf8(name), view.method, view.size, view.storedSize, view.crc,
                           view.modified, bytes, sameAs});
    }
    return entries;
}
