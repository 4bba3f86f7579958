#pragma once
#include "core/Win32.h"
#include <stdint.h>
#include "core/Array.h"
#include "core/Str.h"
#include "payload/format/ArchiveReader.h"

// One record of the archive as the walk yields it; its name and data point into the payload.
using PayloadEntry = ArchiveFormat::EntryView;

// The archive that the running executable carries: its RCDATA resource 103, or a block appended to
// the executable file behind a trailer. Open locates it once at start-up; from then on entries are
// served by name until Release at the end of the main flow.
class PayloadArchive {
public:
    // WinError -300 with the executable's path when there is neither a resource nor a valid
    // trailer; EofError when the file is shorter than it says; the errors of reading the file.
    static void Open();
    // The first entry in archive order whose name has exactly length units and equals name
    // ignoring case.
    static bool Find(const wchar_t* name, int32_t length, PayloadEntry& entry);
    // The names of all entries, in archive order.
    static StrArray ListNames();
    // Decodes the named entry into bytes, replacing their content, and sets lastEntryTime. A
    // negative length means a terminated name. WinError 2 for a missing entry, CrcError for a
    // damaged one; bytes are empty after a failure. Their block is reused when it is large enough,
    // so one buffer can serve a whole copy list.
    static void ReadEntry(const wchar_t* name, int32_t length, ByteArray& bytes);
    // The entry decoded from UTF-8, a byte-order mark skipped.
    static Str ReadText(const wchar_t* name);
    // Drops the payload data; nothing can be read afterwards.
    static void Release() noexcept;

    static const uint8_t* archiveData;
    static uint32_t archiveSize;
    // The whole executable file, kept only by the appended form.
    static ByteArray imageBuffer;
    // The stored modification time of the entry read last; file placement stamps it on the file
    // that it writes next.
    static FILETIME lastEntryTime;
};

// The full path of the running executable; InternalError without an AppContext.
Str ModuleFileName();
