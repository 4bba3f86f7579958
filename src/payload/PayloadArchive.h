#pragma once
#include "core/Win32.h"
#include <stdint.h>
#include "core/Array.h"
#include "core/Str.h"
#include "payload/format/PieceDecoder.h"

// One entry of the archive as the index holds it. A reference to an earlier record's bytes holds
// that record's method, sizes, CRC and data, and its own time. An entry of a solid block has the
// method kMethodSolid, its size as storedSize, the CRC of its decoded bytes, and its offset in the
// decoded block as dataOffset.
struct PayloadEntry {
    uint32_t method;
    uint32_t storedSize;
    uint32_t size;
    uint32_t crc;
    uint64_t modified;      // FILETIME
    uint32_t dataOffset;    // of the stored bytes, from the archive's start
    uint32_t recordOffset;  // of the record's own header (of its block's)
    bool reference;         // refers to the record whose bytes it holds
    uint32_t block;         // 1 + the number of its solid block, or 0
    uint32_t flags;         // of its solid block's index
};

// The archive that the running executable carries: its RCDATA resource 103, or a block appended to
// the executable file behind a trailer. Open locates it once at start-up and indexes its records;
// from then on entries are served by name until Release at the end of the main flow. Either form
// is read from the executable file in pieces, so that neither a copy of the file nor the whole
// mapped image ever becomes the process's memory.
class PayloadArchive {
public:
    // WinError -300 with the executable's path when there is neither a resource nor a valid
    // trailer, or when the walk over the records stops before the end record; EofError when the
    // file is shorter than it says; the errors of reading the file.
    static void Open();
    // The same for a block in memory, which must outlive the use; subject names it in the error.
    static void OpenBlock(const uint8_t* block, uint32_t size, const wchar_t* subject);
    // The first entry in archive order whose name has exactly length units and equals name
    // ignoring case. Reads no other entry's name.
    static bool Find(const wchar_t* name, int32_t length, PayloadEntry& entry);
    // The names of all entries, in archive order.
    static StrArray ListNames();
    // Decodes the named entry into bytes, replacing their content, and sets lastEntryTime. A
    // negative length means a terminated name. WinError 2 for a missing entry, CrcError for a
    // damaged one; bytes are empty after a failure. Their block is reused when it is large enough,
    // so one buffer can serve a whole copy list.
    static void ReadEntry(const wchar_t* name, int32_t length, ByteArray& bytes);
    // Decodes the named entry piece by piece into output, with memory for one piece whatever the
    // entry's size, and sets lastEntryTime. The CRC of the stored bytes is known only at the end:
    // after a CrcError the output has had bytes that must be thrown away.
    static void ReadEntryInPieces(const wchar_t* name, int32_t length, ArchiveFormat::PieceSink& output);
    // The entry decoded from UTF-8, a byte-order mark skipped.
    static Str ReadText(const wchar_t* name);
    // Drops the payload data; nothing can be read afterwards.
    static void Release() noexcept;
    // Whether the stored bytes are read from the executable file rather than from memory.
    static bool ReadsFromFile() noexcept;

    // The stored modification time of the entry read last; file placement stamps it on the file
    // that it writes next.
    static FILETIME lastEntryTime;
};
