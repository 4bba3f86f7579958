#pragma once
#include "core/Win32.h"
#include <stdint.h>
#include "core/Str.h"
#include "files/File.h"

// Sets the last-write time and plain attributes of a file on the handle that wrote it; a failure
// is ignored.
void StampWrittenFile(HANDLE file, const FILETIME& time);

// path, a dot, 16 hexadecimal digits from the system's random source, and ending: a name beside
// path that nobody can foresee.
Str UnforeseeableName(const Str& path, const wchar_t* ending);

// A destination's new content on its way to the disk. A destination that does not exist yet is
// written under its own name. One that exists is written under a temporary name beside it, which
// nobody can foresee and which is created anew (a file or link planted there is never written
// through), and then replaces it in one move, so that the old file stays whole until the new one
// is. Until Complete has succeeded, the destructor removes what was written: nothing half-written
// ever stays behind.
class FileReplacement {
public:
    // bufferSize as for File::Open. The errors of creating the file, naming the file tried.
    FileReplacement(const Str& destination, int32_t bufferSize);
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    ~FileReplacement();

    File& Output() noexcept { return file; }
    void Write(const uint8_t* data, uint32_t count);
    // Stamps the last-write time (when given) and plain attributes, closes the file and, for an
    // existing destination, moves it into place: WinError with the move's code and the destination
    // when that fails.
    void Complete(const FILETIME* time);
    // Whether an existing destination is being replaced.
    bool Replaces() const noexcept { return !temporary.IsNull(); }

private:
    Str destination;
    Str temporary;  // null when the destination is written directly
    File file;
    bool completed;
};
