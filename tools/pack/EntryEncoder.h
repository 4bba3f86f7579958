#pragma once
#include <stdint.h>
#include <functional>
#include <vector>
#include "pack/SourceTree.h"

enum class Method { Auto, Store, Run, Zlib };

// One entry's stored form. It is raw when stored holds as many bytes as the file; the reader
// takes such a record as raw whatever its method says, so a coding of exactly the file's size is
// never written.
struct StoredEntry {
    uint32_t method = 0;
    uint32_t size = 0;
    uint32_t crc = 0;
    std::vector<uint8_t> stored;

    bool IsRaw() const { return stored.size() == size; }
};

// Auto keeps the smallest of raw, run coding and zlib at the level; the other methods force
// theirs, except for an empty file and a coding that comes out exactly as large as the file,
// which are stored raw.
StoredEntry EncodeEntry(std::vector<uint8_t> data, Method method, int level);

std::vector<uint8_t> ReadWholeFile(const SourceFile& file);

// Reads and encodes every file on jobs threads. The result is the same whatever jobs is: each
// entry is encoded on its own. progress(files, bytes) is called on the calling thread now and
// then and once at the end; an error of the first failing file (in entry order) is rethrown.
std::vector<StoredEntry> EncodeFiles(const std::vector<SourceFile>& files, Method method, int level,
                                     unsigned jobs, const std::function<void(size_t, uint64_t)>& progress);
