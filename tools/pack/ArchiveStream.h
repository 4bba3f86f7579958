#pragma once
#include <stdint.h>
#include <functional>
#include <vector>
#include "pack/EntryEncoder.h"
#include "pack/SourceTree.h"
#include "pack/SpillFile.h"

struct EncodeSettings {
    Method method = Method::Auto;
    int level = 12;
    unsigned jobs = 1;
    uint64_t maxArchiveSize = 0xFFFFFFFFull;
    uint32_t solidBlock = kDefaultSolidBlock;  // of Method::Solid
};

// The work comes in pieces: a file up to the block size, or one block of a larger file. Pieces
// whose input adds up to this many blocks per thread may be read or encoded but not yet written;
// each holds its input and its stored bytes, about as much again. With each thread's coder state
// (libdeflate's near-optimal parser takes several MiB), the packer's memory stays near 14 MiB per
// thread whatever the payload.
constexpr unsigned kPiecesInFlightPerJob = 2;

// Reads and encodes every file on settings.jobs threads and appends the records in entry order,
// closed by the end record, to out as soon as each is ready. The bytes are the same whatever
// the number of threads. A large file's record is written block by block; its header is filled in
// when the last block is, and a file that zlib does not shrink is written again raw. A file whose
// bytes an earlier one has is a reference to that one's record (Duplicates.h). Returns the
// archive's size. progress(files, bytes) is called on the calling thread now and then and once at
// the end; an error of the first failing file (in entry order) is rethrown, and an archive that
// would reach settings.maxArchiveSize raises PackError naming the file where it does.
uint64_t WriteArchive(const std::vector<SourceFile>& files, const EncodeSettings& settings, SpillFile& out,
                      const std::function<void(size_t, uint64_t)>& progress);
