#pragma once
#include <stdint.h>
#include <string.h>
#include <string>
#include <vector>
#include <zlib.h>

// A tiny archive writer for the tests. Records are laid out by hand, so a test can write what the
// packer never would: a wrong CRC, an unknown method, a record cut off by the end of the block.
namespace test {

using Bytes = std::vector<uint8_t>;

inline Bytes BytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

inline void PutU32(Bytes& out, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        out.push_back(uint8_t(v >> (8 * i)));
}

inline uint32_t CrcOf(const Bytes& data)
{
    return data.empty() ? 0 : uint32_t(crc32(0L, data.data(), uInt(data.size())));
}

// windowBits 15 writes a zlib header, 31 a gzip header.
inline Bytes Deflated(const Bytes& data, int windowBits)
{
    z_stream stream;
    memset(&stream, 0, sizeof stream);
    deflateInit2(&stream, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&stream, uLong(data.size())) + 32);
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = uInt(data.size());
    stream.next_out = out.data();
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Run coding by hand: a literal run, and a copy run of n bytes from d bytes back.
inline Bytes Literal(const std::string& text)
{
    Bytes out{uint8_t(text.size())};
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

inline Bytes Copy(uint32_t n, uint32_t d)
{
    return Bytes{uint8_t(0x80 | n), uint8_t(d), uint8_t(d >> 8)};
}

inline Bytes Joined(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

struct Record {
    std::wstring name;
    uint32_t method;
    Bytes data;
    uint32_t size;
    uint64_t modified = 0x01D0000012345677ull;
    bool crcMatches = true;
};

class ArchiveBuilder {
public:
    ArchiveBuilder& Add(const Record& record)
    {
        PutU32(bytes, record.method);
        PutU32(bytes, uint32_t(record.data.size()));
        PutU32(bytes, record.size);
        PutU32(bytes, CrcOf(record.data) ^ (record.crcMatches ? 0 : 0x5A5A5A5Au));
        PutU32(bytes, uint32_t(record.modified));
        PutU32(bytes, uint32_t(record.modified >> 32));
        PutU32(bytes, uint32_t(record.name.size()));
        for (wchar_t c : record.name) {
            bytes.push_back(uint8_t(c));
            bytes.push_back(uint8_t(c >> 8));
        }
        bytes.insert(bytes.end(), record.data.begin(), record.data.end());
        return *this;
    }

    ArchiveBuilder& Raw(const std::wstring& name, const std::string& content)
    {
        return Add({name, 0, BytesOf(content), uint32_t(content.size())});
    }

    ArchiveBuilder& End()
    {
        PutU32(bytes, 0xE1D2C3B4u);
        bytes.insert(bytes.end(), 24, 0);
        return *this;
    }

    ArchiveBuilder& Append(const Bytes& more)
    {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }

    Bytes bytes;
};

// The trailer of the appended form for an archive at archiveOffset in a file that is fileLength
// bytes long before the trailer.
inline Bytes Trailer(uint32_t archiveOffset, uint32_t archiveSize, uint32_t fileLength)
{
    Bytes out;
    PutU32(out, 0x5C9F3A6Eu);
    PutU32(out, archiveOffset);
    PutU32(out, archiveSize);
    PutU32(out, fileLength);
    return out;
}

// The entries of the archive that the payload tests carry as their resource 103 (written at build
// time) and that the appended-form tests put behind a copy of the probe: one raw, one deflated, one
// empty.
struct ProbeEntry {
    std::wstring name;
    std::string content;
};

inline std::vector<ProbeEntry> ProbeEntries()
{
    return {
        {L"Install.script", "\xEF\xBB\xBFnazwa=Probe\r\nplik-exe=probe.exe\r\n"},
        {L"docs\\readme.txt", std::string(3000, 'x')},
        {L"empty", ""},
    };
}

inline Bytes ProbeArchive()
{
    std::vector<ProbeEntry> entries = ProbeEntries();
    const std::string& text = entries[1].content;
    return ArchiveBuilder()
        .Raw(entries[0].name, entries[0].content)
        .Add({entries[1].name, 1, Deflated(BytesOf(text), 15), uint32_t(text.size())})
        .Raw(entries[2].name, entries[2].content)
        .End()
        .bytes;
}

}  // namespace test
