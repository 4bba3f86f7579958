#pragma once
#include <stdint.h>
#include <stdio.h>
#include <filesystem>

// A scratch file beside the output for what is too large to keep in memory: the payload is
// written here as it is encoded, and copied into the installer once its size is known. Created
// anew under a name of its own, removed when the object goes.
class SpillFile {
public:
    explicit SpillFile(const std::filesystem::path& beside);
    ~SpillFile();
    SpillFile(const SpillFile&) = delete;
    SpillFile& operator=(const SpillFile&) = delete;

    // At the end.
    void Append(const uint8_t* data, size_t size);
    // Over what is there; never past the end.
    void WriteAt(uint64_t offset, const uint8_t* data, size_t size);
    void ReadAt(uint64_t offset, uint8_t* data, size_t size) const;
    // Cuts the file to size bytes; the end moves there.
    void Truncate(uint64_t size);
    uint64_t Size() const { return size; }

private:
    void Seek(uint64_t offset) const;
    [[noreturn]] void Fail(const char* what) const;

    std::filesystem::path path;
    FILE* file = nullptr;
    uint64_t size = 0;
    mutable uint64_t position = 0;
    mutable bool writing = false;
};
