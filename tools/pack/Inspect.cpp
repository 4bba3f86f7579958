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
#include <stdio.h>
#include <map>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string EntryName(const ArchiveFormat::EntryView& entry)
{
    std::u16string name;
    for (uint32_t i = 0; i < entry.nameLength; ++i)
        name.push_back(char16_t(entry.name[2 * i] | entry.name[2 * i + 1] << 8));
    return Utf16ToUtf8(name);
}

const char* MethodName(const ArchiveFormat::EntryView& entry)
{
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
    auto target = walked.find(offset);
    if (target == walked.end() || !ArchiveFormat::ServesReference(target->second.method, target->second.storedSize,
                                                                  target->second.size, reference.size))
        return nullptr;
    return &target->second;
}

// A FILETIME as a UTC date and time, the days turned into a civil date by 400-year eras; in ISO
// 8601 ("2021-03-04T05:06:07Z") or as --list's column.
std::string FormatFileTime(uint64_t fileTime, bool iso = false)
{
    int64_t seconds = int64_t(fileTime / 10000000) - 11644473600;
    int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    int64_t secondOfDay = seconds - days * 86400;
    int64_t z = days + 719468;
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    int64_t dayOfEra = z - era * 146097;
    int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    int64_t mp = (5 * dayOfYear + 2) / 153;
    int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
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
    if (!zlib || ArchiveFormat::Crc32(entry.data, entry.storedSize) != entry.crc)
        return ArchiveFormat::DecodeEntry(entry, output);
    if (ArchiveFormat::DecodeZlibChecked(entry.data, entry.storedSize, output, entry.size))
        return DecodeResult::Ok;
    if (ArchiveFormat::DecodeZlibIgnoringCheckValue(entry.data, entry.storedSize, output, entry.size))
        throw PackError(EntryName(entry) +
                        ": the zlib stream's own check value (Adler-32) does not match its data");
    return DecodeResult::Corrupt;
}

std::string Json(std::string_view utf8)
{
    std::string text = "\"";
    for (char c : utf8) {
        if (c == '"' || c == '\\') {
            text += '\\';
            text += c;
        } else if (uint8_t(c) < 0x20) {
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
    if (ArchiveFormat::DecodeEntry(script, bytes.data()) != ArchiveFormat::DecodeResult::Ok)
        return "null";
    ScriptSettings settings =
        ScriptSettings::Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    std::string json = "{";
    for (const ScriptKey& key : kScriptKeys) {
        std::u16string value = settings.Value(key.id);
        if (value.empty())
            continue;
        json += (json.size() > 1 ? ", " : "") + Json(key.alternative ? key.alternative : key.key) + ": " +
                Json(value);
    }
    return json + "}";
}

std::string VersionJson(const std::vector<uint8_t>& file, const std::string& displayName)
{
    if (!PeImage::LooksLikePe(file.data(), file.size()))
        return "[]";
    PeImage image(file.data(), file.size(), displayName);
    ResourceNode tree = ReadResourceTree(image, file.data(), displayName);
    const ResourceNode* version = FindResourceData(tree, kVersionType, kVersionId);
    std::vector<uint8_t> bytes;
    if (version) {
        for (const ByteChain::Piece& piece : version->content)
            bytes.insert(bytes.end(), piece.data, piece.data + piece.size);
    }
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

void WriteJson(const fs::path& installer, const std::vector<uint8_t>& file, const LocatedArchive& archive,
               bool verified, std::ostream& out)
{
    ArchiveFormat::ArchiveReader reader(archive.data, archive.size);
    ArchiveFormat::EntryView entry;
    std::string settings = "null";
    out << "{\n  \"installer\": " << Json(installer.u8string()) << ",\n  \"form\": " << Json(archive.form)
        << ",\n  \"payloadSize\": " << archive.size << ",\n";
    if (verified)
        out << "  \"verified\": true,\n";
    out << "  \"entries\": [";
    WalkedEntries walked;
    for (size_t count = 0; reader.Next(entry); ++count) {
        std::string name = EntryName(entry);
        char crc[16];
        snprintf(crc, sizeof crc, "%08x", entry.crc);
        out << (count ? "," : "") << "\n    {\"name\": " << Json(name) << ", \"size\": " << entry.size
            << ", \"storedSize\": " << entry.storedSize << ", \"method\": \"" << MethodName(entry)
            << "\", \"crc32\": \"" << crc << "\", \"modified\": \"" << FormatFileTime(entry.modified, true)
            << "\"";
        if (ArchiveFormat::IsReference(entry.method, entry.storedSize, entry.size)) {
            const ArchiveFormat::EntryView* target = ReferredEntry(entry, walked);
            out << ", \"sameAs\": " << (target ? Json(EntryName(*target)) : "null");
        }
        out << "}";
        walked[entry.offset] = entry;
        if (count == 0 && EqualsIgnoreCase(Utf8ToUtf16Lenient(name), u"install.script"))
            settings = SettingsJson(entry);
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
        out << line << EntryName(entry) << "\n";
        ++count;
    }
    out << count << " entries, " << archive.size << " bytes, " << archive.form << " form\n";
}

void VerifyInstaller(const fs::path& installer, std::ostream& out, bool json)
{
    std::vector<uint8_t> file = ReadFileBytes(installer, installer.u8string());
    LocatedArchive archive = LocateArchive(file, installer.u8string());
    ArchiveFormat::ArchiveReader reader(archive.data, archive.size);
    ArchiveFormat::EntryView entry;
    uint64_t end = 0;
    size_t count = 0;
    std::vector<uint8_t> output;
    WalkedEntries walked;
    while (reader.Next(entry)) {
        output.assign(entry.size, 0);
        switch (DecodeAndCheckStream(entry, output.data())) {
            case ArchiveFormat::DecodeResult::Ok:
                break;
            // The record it names has been verified already.
            case ArchiveFormat::DecodeResult::Reference:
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
        walked[entry.offset] = entry;
        ++count;
    }
    // The walk also stops at a record cut off by the end of the block; only an end record is a
    // proper end.
    if (end + 4 > archive.size || ArchiveFormat::ReadU32(archive.data + end) != ArchiveFormat::kEndMarker)
        throw PackError(installer.u8string() + ": the archive is damaged or cut off after " +
                        std::to_string(count) + " entries");
    if (json)
        WriteJson(installer, file, archive, true, out);
    else
        out << count << " entries verified, " << archive.form << " form\n";
}
