/*
 * Lists or verifies the archive inside an installer. Both commands load the whole file, locate the
 * archive in it and walk its records with an ArchiveReader. Listing prints the records' fields
 * without decoding anything; verifying decodes each entry and then requires an end marker behind
 * the last one.
 */
#include "pack/Inspect.h"
#include "pack/FileBytes.h"
#include "pack/InstallerForms.h"
#include "pack/PackError.h"
#include "pack/Text.h"
#include "payload/format/ArchiveReader.h"
#include "payload/format/ArchiveWriter.h"
#include <stdio.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Names are stored as UTF-16, low byte first: the bytes 41 00 give the unit 0x0041.
std::string EntryName(const ArchiveFormat::EntryView& entry)
{
    std::u16string name;
    for (uint32_t i = 0; i < entry.nameLength; ++i)
        name.push_back(char16_t(entry.name[2 * i] | entry.name[2 * i + 1] << 8));
    return Utf16ToUtf8(name);
}

const char* MethodName(const ArchiveFormat::EntryView& entry)
{
    // Equal sizes must be tested first, because EncodeEntry labels raw entries with the run
    // method.
    if (entry.storedSize == entry.size)
        return "raw";
    if (entry.method == ArchiveFormat::kMethodRun)
        return "run";
    if (entry.method == ArchiveFormat::kMethodZlib)
        return "zlib";
    return "?";
}

// A FILETIME as a UTC date and time, the days turned into a civil date by 400-year eras.
std::string FormatFileTime(uint64_t fileTime)
{
    // A FILETIME counts 100-nanosecond steps from 1601; the constant is the seconds from there to
    // 1970. Fractions of a second are dropped.
    int64_t seconds = int64_t(fileTime / 10000000) - 11644473600;
    // Rounds down before 1970 too, where plain division would round towards zero: second -1 gives
    // day -1 and secondOfDay 86399.
    int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    int64_t secondOfDay = seconds - days * 86400;
    // Counts days from 1 March of year 0, which puts the leap day at the end of a year. 1970-01-01
    // becomes 719468: era 4, dayOfEra 135080.
    int64_t z = days + 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t dayOfEra = z - era * 146097;
    // Takes out the leap days so that division by 365 gives whole years: (135080 - 92 + 3 - 0) /
    // 365 = 369 for that date.
    int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months count from March as 0, in groups of five that hold 153 days. Day 306 gives mp 10,
    // which is January, and day 1.
    int64_t mp = (5 * dayOfYear + 2) / 153;
    int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
    int64_t month = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the next civil year: 369 + 4 * 400 + 1 = 1970.
    int64_t year = yearOfEra + era * 400 + (month <= 2);
    char text[80];
    snprintf(text, sizeof text, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld", (long long)year,
             (long long)month, (long long)day, (long long)(secondOfDay / 3600),
             (long long)(secondOfDay / 60 % 60), (long long)(secondOfDay % 60));
    return text;
}

// DecodeEntry, and a zlib stream's own check value must match as well: the installer leaves that
// to the CRC of the stored bytes, which a faulty packer could have computed over a wrong stream.
ArchiveFormat::DecodeResult DecodeAndCheckStream(const ArchiveFormat::EntryView& entry, uint8_t* output)
{
    using ArchiveFormat::DecodeResult;
    bool zlib = entry.storedSize != entry.size && entry.method == ArchiveFormat::kMethodZlib;
    // Raw and run entries have no check of their own, and a CRC mismatch is left for DecodeEntry
    // to report.
    if (!zlib || ArchiveFormat::Crc32(entry.data, entry.storedSize) != entry.crc)
        return ArchiveFormat::DecodeEntry(entry, output);
    if (ArchiveFormat::DecodeZlibChecked(entry.data, entry.storedSize, output, entry.size))
        return DecodeResult::Ok;
    // Decoding again without the check tells the two failures apart: if this succeeds, only the
    // Adler-32 was wrong.
    if (ArchiveFormat::DecodeZlib(entry.data, entry.storedSize, output, entry.size))
        throw PackError(EntryName(entry) +
                        ": the zlib stream's own check value (Adler-32) does not match its data");
    return DecodeResult::Corrupt;
}

}  // namespace

void ListInstaller(const fs::path& installer, std::ostream& out)
{
    // Must outlive the reader and its entries, which work on these bytes without a copy.
    std::vector<uint8_t> file = ReadFileBytes(installer, installer.u8string());
    LocatedArchive archive = LocateArchive(file, installer.u8string());
    ArchiveFormat::ArchiveReader reader(archive.data, archive.size);
    ArchiveFormat::EntryView entry;
    char line[96];
    snprintf(line, sizeof line, "%12s %12s  %-6s %-19s  %s\n", "size", "stored", "method", "modified (UTC)",
             "name");
    out << line;
    size_t count = 0;
    while (reader.Next(entry)) {
        snprintf(line, sizeof line, "%12u %12u  %-6s %-19s  ", entry.size, entry.storedSize,
                 MethodName(entry), FormatFileTime(entry.modified).c_str());
        // The name goes straight to the stream because its length is not bounded by line.
        out << line << EntryName(entry) << "\n";
        ++count;
    }
    out << count << " entries, " << archive.size << " bytes, " << archive.form << " form\n";
}

void VerifyInstaller(const fs::path& installer, std::ostream& out)
{
    std::vector<uint8_t> file = ReadFileBytes(installer, installer.u8string());
    LocatedArchive archive = LocateArchive(file, installer.u8string());
    ArchiveFormat::ArchiveReader reader(archive.data, archive.size);
    ArchiveFormat::EntryView entry;
    // Stays 0 for an archive without entries, whose end marker must then be its first four bytes.
    uint64_t end = 0;
    size_t count = 0;
    std::vector<uint8_t> output;
    while (reader.Next(entry)) {
        // The decoder writes into a buffer of exactly the entry's size; reusing the vector saves
        // an allocation where it is already large enough.
        output.assign(entry.size, 0);
        switch (DecodeAndCheckStream(entry, output.data())) {
            case ArchiveFormat::DecodeResult::Ok:
                break;
            case ArchiveFormat::DecodeResult::CrcMismatch:
                throw PackError(EntryName(entry) + ": the CRC of the stored data does not match");
            case ArchiveFormat::DecodeResult::BadMethod:
                throw PackError(EntryName(entry) + ": unknown method " + std::to_string(entry.method));
            case ArchiveFormat::DecodeResult::Corrupt:
                throw PackError(EntryName(entry) + ": the stored data do not decode to the entry's size");
        }
        // The position just behind this record, where the end marker has to stand if this was the
        // last.
        end = entry.offset + ArchiveFormat::RecordSize(entry.nameLength, entry.storedSize);
        ++count;
    }
    // The walk also stops at a record cut off by the end of the block; only an end record is a
    // proper end.
    if (end + 4 > archive.size || ArchiveFormat::ReadU32(archive.data + end) != ArchiveFormat::kEndMarker)
        throw PackError(installer.u8string() + ": the archive is damaged or cut off after " +
                        std::to_string(count) + " entries");
    // Reached only when no entry failed and the end marker was found, so the count covers the
    // whole archive.
    out << count << " entries verified, " << archive.form << " form\n";
}
