/*
 * Lists and verifies the archive inside a finished installer. Both entry points read the file
 * whole, locate the archive in it and walk its records in order. Solid blocks are decoded to reach
 * the entries inside them, and references are resolved through a map of the records already
 * walked. Listing decodes solid blocks and, for JSON, the script, while verifying decodes every
 * record and then requires the end marker. Rows gathers what both the table and the JSON document
 * show, and failures leave as PackError.
 */
#include "pack/Inspect.h"
#include "pack/FileBytes.h"
#include "pack/InstallerForms.h"
#include "pack/PackError.h"
#include "pack/ResourceTree.h"
#include "pack/ScriptCheck.h"
#include "pack/ScriptKeys.h"
#include "pack/Text.h"
#include "pack/VersionResource.h"
#include "payload/format/ArchiveReader.h"
#include "payload/format/ArchiveWriter.h"
#include "payload/format/SolidBlock.h"
#include <stdio.h>
#include <algorithm>
#include <map>
#include <vector>

namespace fs = std::filesystem;

namespace {

// length counts UTF-16 units, not bytes. Each unit is put together from two bytes, low byte first,
// so the name needs no alignment within the archive.
std::string NameOf(const uint8_t* bytes, uint32_t length)
{
    std::u16string name;
    for (uint32_t i = 0; i < length; ++i)
        name.push_back(char16_t(bytes[2 * i] | bytes[2 * i + 1] << 8));
    return Utf16ToUtf8(name);
}

std::string EntryName(const ArchiveFormat::EntryView& entry)
{
    return NameOf(entry.name, entry.nameLength);
}

// Equal sizes mean a raw record whatever its method says, so such a record is not opened as a
// block.
bool IsSolidBlock(const ArchiveFormat::EntryView& record)
{
    return record.method == ArchiveFormat::kMethodSolid && record.storedSize != record.size;
}

// A solid block decoded whole, its stored bytes' CRC, its header, its stream and its index checked.
struct DecodedBlock {
    // The index behind entries is read from this buffer, and ExtractSolidEntry needs it again, so
    // the two stay together.
    std::vector<uint8_t> bytes;
    std::vector<ArchiveFormat::SolidEntry> entries;
};

// number counts from 1 and serves only the error messages. The checks run from the outside in: the
// stored bytes' CRC, the header, the stream, then the index, each relying on the one before it.
DecodedBlock DecodeBlock(const ArchiveFormat::EntryView& record, size_t number)
{
    std::string what = "solid block " + std::to_string(number);
    if (ArchiveFormat::Crc32(record.data, record.storedSize) != record.crc)
        throw PackError(what + ": the CRC of the stored data does not match");
    ArchiveFormat::SolidHeader header;
    if (!ArchiveFormat::ReadSolidHeader(record.data, record.storedSize, header))
        throw PackError(what + ": a header that the installer does not take");
    DecodedBlock block;
    block.bytes.resize(header.decodedSize);
    ArchiveFormat::LzmaInPlace decoder;
    if (!decoder.Start(header.properties, block.bytes.data(), header.decodedSize))
        throw PackError(what + ": out of memory");
    uint32_t stream = record.storedSize - ArchiveFormat::kSolidHeaderSize;
    // Goes into Feed as the number of bytes offered and is compared afterwards with what was
    // there. The stream must use up all its bytes and also reach its end, so both leftover bytes
    // and a stream cut short are refused.
    uint32_t taken = stream;
    if (!decoder.Feed(record.data + ArchiveFormat::kSolidHeaderSize, taken) || taken != stream ||
        !decoder.Ended())
        throw PackError(what + ": the stream does not decode to the block's size");
    ArchiveFormat::SolidIndex index(block.bytes.data(), header);
    ArchiveFormat::SolidEntry entry;
    while (index.Next(entry))
        block.entries.push_back(entry);
    // Next returns false at a damaged entry as well as at the end; Complete tells the two apart.
    if (!index.Complete())
        throw PackError(what + ": a damaged index");
    return block;
}

const char* MethodName(const ArchiveFormat::EntryView& entry)
{
    // Must come first: with equal sizes the method field has no meaning.
    if (entry.storedSize == entry.size)
        return "raw";
    if (entry.method == ArchiveFormat::kMethodRun)
        return "run";
    if (entry.method == ArchiveFormat::kMethodZlib)
        return "zlib";
    if (entry.method == ArchiveFormat::kMethodLzma)
        return "lzma";
    if (entry.method == ArchiveFormat::kMethodLzmaX86)
        return "lzma86";
    if (entry.method == ArchiveFormat::kMethodSame)
        return "same";
    return "?";
}

// The entries walked so far by the offsets of their records, which the references name.
using WalkedEntries = std::map<uint32_t, ArchiveFormat::EntryView>;

// The record that a reference names, or null when it names none that may serve it.
const ArchiveFormat::EntryView* ReferredEntry(const ArchiveFormat::EntryView& reference,
                                              const WalkedEntries& walked)
{
    uint32_t offset = 0;
    if (!ArchiveFormat::ReadReference(reference, offset))
        return nullptr;
    // Only records already walked are in the map, so a reference to a later record finds nothing.
    // The caller decides what null means: Rows shows "?", while VerifyInstaller throws.
    auto target = walked.find(offset);
    if (target == walked.end() ||
        !ArchiveFormat::ServesReference(target->second.method, target->second.storedSize, target->second.size,
                                        reference.size))
        return nullptr;
    return &target->second;
}

// A FILETIME as a UTC date and time, the days turned into a civil date by 400-year eras; in ISO
// 8601 ("2021-03-04T05:06:07Z") or as --list's column.
std::string FormatFileTime(uint64_t fileTime, bool iso = false)
{
    // A FILETIME counts units of 100 ns since 1601; the constant is the number of seconds from
    // 1601 to 1970.
    int64_t seconds = int64_t(fileTime / 10000000) - 11644473600;
    // Rounds down for times before 1970 too: second -1 gives day -1 and second 86399 of that day.
    int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    int64_t secondOfDay = seconds - days * 86400;
    // Moves day 0 to 1 March of year 0. With years starting in March, the leap day falls at the
    // end of a year and doesn't shift the months. For 2021-03-04, days is 18690 and z is 738158.
    int64_t z = days + 719468;
    // The Gregorian calendar repeats after 400 years, or 146097 days. In the example era is 5 and
    // dayOfEra 7673.
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t dayOfEra = z - era * 146097;
    // Takes out the leap days passed so far, so that dividing by 365 is exact: (7673 - 5) / 365
    // gives year 21 of the era, and the next line day 3 of that year.
    int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // The month counted from March as 0. The factor 153 is the length of five months in a row from
    // March, which reproduces the pattern of 31 and 30 days. Day 3 gives month 0 and day 4.
    int64_t mp = (5 * dayOfYear + 2) / 153;
    int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
    // Months 10 and 11 are January and February, which belong to the next calendar year; the line
    // below adds that year. The example ends as 5 * 400 + 21 = 2021, month 3.
    int64_t month = mp < 10 ? mp + 3 : mp - 9;
    int64_t year = yearOfEra + era * 400 + (month <= 2);
    char text[80];
    snprintf(text, sizeof text, "%04lld-%02lld-%02lld%c%02lld:%02lld:%02lld%s", (long long)year,
             (long long)month, (long long)day, iso ? 'T' : ' ', (long long)(secondOfDay / 3600),
             (long long)(secondOfDay / 60 % 60), (long long)(secondOfDay % 60), iso ? "Z" : "");
    return text;
}

// DecodeEntry through zlib's own inflate, and a stream whose check value alone is wrong said as
// such: the CRC of the stored bytes is right there, so a faulty packer wrote the stream.
ArchiveFormat::DecodeResult DecodeAndCheckStream(const ArchiveFormat::EntryView& entry, uint8_t* output)
{
    using ArchiveFormat::DecodeResult;
    bool zlib = entry.storedSize != entry.size && entry.method == ArchiveFormat::kMethodZlib;
    // Raw data, other methods and stored bytes with a wrong CRC go to DecodeEntry, whose result
    // names the failure. Only a zlib stream with intact stored bytes gets the closer look below.
    if (!zlib || ArchiveFormat::Crc32(entry.data, entry.storedSize) != entry.crc)
        return ArchiveFormat::DecodeEntry(entry, output);
    if (ArchiveFormat::DecodeZlibChecked(entry.data, entry.storedSize, output, entry.size))
        return DecodeResult::Ok;
    // Reached when the checked decoding failed. If the data decode once the check value is
    // ignored, that value alone is wrong; otherwise the stream itself is corrupt.
    if (ArchiveFormat::DecodeZlibIgnoringCheckValue(entry.data, entry.storedSize, output, entry.size))
        throw PackError(EntryName(entry) +
                        ": the zlib stream's own check value (Adler-32) does not match its data");
    return DecodeResult::Corrupt;
}

std::string Json(std::string_view utf8)
{
    std::string text = "\"";
    for (char c : utf8) {
        // Bytes of multi-byte UTF-8 characters are copied as they are; the cast in the next test
        // keeps them from counting as negative and so as control characters.
        if (c == '"' || c == '\\') {
            text += '\\';
            text += c;
        } else if (uint8_t(c) < 0x20) {
            // Six characters and the terminator fit.
            char escaped[8];
            snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(c));
            text += escaped;
        } else {
            text += c;
        }
    }
    return text + "\"";
}

std::string Json(std::u16string_view text)
{
    return Json(Utf16ToUtf8(text));
}

// The settings as the installer reads them, under the spelling that people write: the English
// one where a key has two.
std::string SettingsJson(const ArchiveFormat::EntryView& script)
{
    std::vector<uint8_t> bytes(script.size);
    // An unreadable script gives JSON's null and does not stop the listing.
    if (ArchiveFormat::DecodeEntry(script, bytes.data()) != ArchiveFormat::DecodeResult::Ok)
        return "null";
    ScriptSettings settings =
        ScriptSettings::Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    std::string json = "{";
    // Walking the key table fixes the order of the output, whatever the order in the script. A key
    // without a value is left out, so an unset key and an empty one look the same.
    for (const ScriptKey& key : kScriptKeys) {
        std::u16string value = settings.Value(key.id);
        if (value.empty())
            continue;
        // A length above 1 means that something follows the opening brace, so a comma is due.
        json += (json.size() > 1 ? ", " : "") + Json(key.alternative ? key.alternative : key.key) + ": " +
                Json(value);
    }
    return json + "}";
}

std::string VersionJson(const std::vector<uint8_t>& file, const std::string& displayName)
{
    // A file that is no PE image has no resources to read and yields an empty list.
    if (!PeImage::LooksLikePe(file.data(), file.size()))
        return "[]";
    PeImage image(file.data(), file.size(), displayName);
    ResourceNode tree = ReadResourceTree(image, file.data(), displayName);
    const ResourceNode* version = FindResourceData(tree, kVersionType, kVersionId);
    std::vector<uint8_t> bytes;
    // The resource's content can lie in several pieces, and the parser wants one contiguous
    // buffer. Without a version resource the buffer stays empty.
    if (version)
        for (const ByteChain::Piece& piece : version->content)
            bytes.insert(bytes.end(), piece.data, piece.data + piece.size);
    std::string json = "[";
    for (const VersionTable& table : ReadVersionTables(bytes.data(), bytes.size())) {
        json += std::string(json.size() > 1 ? "," : "") + "\n    {\"table\": " + Json(table.name) +
                ", \"strings\": {";
        for (size_t i = 0; i < table.strings.size(); ++i)
            json += (i ? ", " : "") + Json(table.strings[i].first) + ": " + Json(table.strings[i].second);
        json += "}}";
    }
    return json + (json.size() > 1 ? "\n  ]" : "]");
}

// What --list shows of an entry: a record of its own, or an entry of a solid block.
struct Row {
    std::string name;
    uint32_t size;
    // 0 for an entry of a solid block, which has no stored size of its own.
    uint32_t storedSize;
    std::string method;
    // For a record of its own, the CRC of the stored bytes; for an entry of a solid block, that of
    // its decoded data. The two can't be compared with each other.
    uint32_t crc;
    uint64_t modified;
    std::string sameAs;  // of a reference
    size_t block;        // 1 + the number of its solid block, or 0
    bool x86;            // went through the x86 filter in its block
};

// Throws when a solid block is damaged, because its entries can't be named without decoding it.
// Other records are listed from their headers, with their data unchecked.
std::vector<Row> Rows(const LocatedArchive& archive)
{
    ArchiveFormat::ArchiveReader reader(archive.data, archive.size);
    ArchiveFormat::EntryView entry;
    WalkedEntries walked;
    std::vector<Row> rows;
    size_t blocks = 0;
    while (reader.Next(entry)) {
        // Solid blocks are entered too; whether a record may serve a reference is left to
        // ServesReference.
        walked[entry.offset] = entry;
        if (!IsSolidBlock(entry)) {
            Row row = {EntryName(entry),
                       entry.size,
                       entry.storedSize,
                       MethodName(entry),
                       entry.crc,
                       entry.modified,
                       "",
                       0,
                       false};
            if (ArchiveFormat::IsReference(entry.method, entry.storedSize, entry.size)) {
                const ArchiveFormat::EntryView* target = ReferredEntry(entry, walked);
                row.sameAs = target ? EntryName(*target) : "?";
            }
            rows.push_back(row);
            continue;
        }
        // Counted before use, so the first block is 1 and 0 stays free for entries outside a
        // block.
        ++blocks;
        // The loop's hidden reference to the entries member keeps the whole temporary block alive
        // until the loop ends, including the bytes that the index was read from.
        for (const ArchiveFormat::SolidEntry& solid : DecodeBlock(entry, blocks).entries)
            rows.push_back({NameOf(solid.name, solid.nameLength), solid.size, 0, "solid", solid.crc,
                            solid.modified, "", blocks, (solid.flags & ArchiveFormat::kSolidX86) != 0});
    }
    return rows;
}

// verified only adds a member to the document; the caller must have done the checking.
void WriteJson(const fs::path& installer, const std::vector<uint8_t>& file, const LocatedArchive& archive,
               bool verified, std::ostream& out)
{
    ArchiveFormat::ArchiveReader reader(archive.data, archive.size);
    ArchiveFormat::EntryView first;
    std::string settings = "null";
    // Settings are shown only when the archive's first record is the script, its name compared
    // without regard to case; otherwise they are null.
    if (reader.Next(first) && EqualsIgnoreCase(Utf8ToUtf16Lenient(EntryName(first)), u"install.script"))
        settings = SettingsJson(first);
    out << "{\n  \"installer\": " << Json(installer.u8string()) << ",\n  \"form\": " << Json(archive.form)
        << ",\n  \"payloadSize\": " << archive.size << ",\n";
    if (verified)
        out << "  \"verified\": true,\n";
    out << "  \"entries\": [";
    std::vector<Row> rows = Rows(archive);
    for (size_t count = 0; count < rows.size(); ++count) {
        const Row& row = rows[count];
        char crc[16];
        snprintf(crc, sizeof crc, "%08x", row.crc);
        out << (count ? "," : "") << "\n    {\"name\": " << Json(row.name) << ", \"size\": " << row.size
            << ", \"storedSize\": " << row.storedSize << ", \"method\": \"" << row.method
            << "\", \"crc32\": \"" << crc << "\", \"modified\": \"" << FormatFileTime(row.modified, true)
            << "\"";
        // sameAs, block and x86 appear only where they apply, so their absence carries the
        // meaning.
        if (!row.sameAs.empty())
            out << ", \"sameAs\": " << Json(row.sameAs);
        if (row.block)
            out << ", \"block\": " << row.block << (row.x86 ? ", \"x86\": true" : "");
        out << "}";
    }
    out << "\n  ],\n  \"settings\": " << settings
        << ",\n  \"versionResource\": " << VersionJson(file, installer.u8string()) << "\n}\n";
}

}  // namespace

void ListInstaller(const fs::path& installer, std::ostream& out, bool json)
{
    std::vector<uint8_t> file = ReadFileBytes(installer, installer.u8string());
    LocatedArchive archive = LocateArchive(file, installer.u8string());
    if (json)
        return WriteJson(installer, file, archive, false, out);
    // Holds the columns of bounded width alone. The name can be of any length and goes straight to
    // the stream.
    char line[96];
    snprintf(line, sizeof line, "%12s %12s  %-6s %-19s  %s\n", "size", "stored", "method", "modified (UTC)",
             "name");
    out << line;
    std::vector<Row> rows = Rows(archive);
    size_t blocks = 0;
    for (const Row& row : rows) {
        snprintf(line, sizeof line, "%12u %12u  %-6s %-19s  ", row.size, row.storedSize, row.method.c_str(),
                 FormatFileTime(row.modified).c_str());
        out << line << row.name << "\n";
        // Blocks are numbered upwards from 1, so the highest number in a row serves as their
        // count.
        blocks = std::max(blocks, row.block);
    }
    out << rows.size() << " entries, " << (blocks ? std::to_string(blocks) + " solid blocks, " : "")
        << archive.size << " bytes, " << archive.form << " form\n";
}

// Stops at the first failure with a PackError that names the entry or block. Nothing is written to
// out before the whole archive has passed.
void VerifyInstaller(const fs::path& installer, std::ostream& out, bool json)
{
    std::vector<uint8_t> file = ReadFileBytes(installer, installer.u8string());
    LocatedArchive archive = LocateArchive(file, installer.u8string());
    ArchiveFormat::ArchiveReader reader(archive.data, archive.size);
    ArchiveFormat::EntryView entry;
    // The offset just past the last record that passed. It stays 0 for an archive without entries,
    // whose end marker must then be at the very start.
    uint64_t end = 0;
    size_t count = 0;
    std::vector<uint8_t> output;
    WalkedEntries walked;
    size_t blocks = 0;
    while (reader.Next(entry)) {
        if (IsSolidBlock(entry)) {
            DecodedBlock block = DecodeBlock(entry, ++blocks);
            for (const ArchiveFormat::SolidEntry& solid : block.entries) {
                // The buffer is reused from entry to entry, resized to what the decoder will
                // write.
                output.assign(solid.size, 0);
                if (!ArchiveFormat::ExtractSolidEntry(block.bytes.data(), solid, output.data()))
                    throw PackError(NameOf(solid.name, solid.nameLength) +
                                    ": the CRC of the decoded data does not match");
            }
            // Counts the entries in the block, not the block, so the total agrees with the rows of
            // a listing.
            count += block.entries.size();
            end = entry.offset + ArchiveFormat::RecordSize(entry.nameLength, entry.storedSize);
            walked[entry.offset] = entry;
            continue;
        }
        output.assign(entry.size, 0);
        switch (DecodeAndCheckStream(entry, output.data())) {
            case ArchiveFormat::DecodeResult::Ok:
                break;
            // The record it names has been verified already.
            case ArchiveFormat::DecodeResult::Reference:
                // A reference holds no data of its own, so what is checked is that it names a
                // suitable record.
                if (!ReferredEntry(entry, walked))
                    throw PackError(EntryName(entry) + ": refers to no earlier entry of its size");
                break;
            case ArchiveFormat::DecodeResult::CrcMismatch:
                throw PackError(EntryName(entry) + ": the CRC of the stored data does not match");
            case ArchiveFormat::DecodeResult::BadMethod:
                throw PackError(EntryName(entry) + ": unknown method " + std::to_string(entry.method));
            case ArchiveFormat::DecodeResult::Corrupt:
                throw PackError(EntryName(entry) + ": the stored data do not decode to the entry's size");
        }
        end = entry.offset + ArchiveFormat::RecordSize(entry.nameLength, entry.storedSize);
        // Entered only after the record has passed, so a reference can't resolve to itself or to
        // an unchecked record.
        walked[entry.offset] = entry;
        ++count;
    }
    // The walk also stops at a record cut off by the end of the block; only an end record is a
    // proper end.
    if (end + 4 > archive.size || ArchiveFormat::ReadU32(archive.data + end) != ArchiveFormat::kEndMarker)
        throw PackError(installer.u8string() + ": the archive is damaged or cut off after " +
                        std::to_string(count) + " entries");
    // WriteJson walks the archive again from the start, as this loop keeps no rows.
    if (json)
        WriteJson(installer, file, archive, true, out);
    else
        out << count << " entries verified, " << archive.form << " form\n";
}
