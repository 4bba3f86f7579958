/*
 * Finds files with identical contents while reading as few of them as possible. FindDuplicates
 * groups the files by size, splits each group by CRC-32, and lets a byte comparison decide, since
 * different contents can share a CRC. Both readers go through a file in pieces of at most 1 MiB,
 * so large files don't fill memory.
 */
#include "pack/Duplicates.h"
#include "pack/FileBytes.h"
#include "payload/format/ArchiveFormat.h"
#include <algorithm>
#include <map>
#include <utility>
#include <zlib.h>

namespace {

constexpr size_t kPiece = 1 << 20;

uint32_t HashOf(const SourceFile& file)
{
    std::vector<uint8_t> piece;
    uLong crc = crc32(0, nullptr, 0);
    for (uint64_t done = 0; done < file.size; done += piece.size()) {
        ReadFileRange(file.path, file.displayName, done, size_t(std::min<uint64_t>(kPiece, file.size - done)),
                      piece);
        crc = crc32(crc, piece.data(), uInt(piece.size()));
    }
    return uint32_t(crc);
}

bool SameBytes(const SourceFile& a, const SourceFile& b)
{
    std::vector<uint8_t> first;
    std::vector<uint8_t> second;
    // Only a.size bounds the loop, so the caller must pass files of equal size.
    for (uint64_t done = 0; done < a.size; done += first.size()) {
        size_t span = size_t(std::min<uint64_t>(kPiece, a.size - done));
        ReadFileRange(a.path, a.displayName, done, span, first);
        ReadFileRange(b.path, b.displayName, done, span, second);
        if (first != second)
            return false;
    }
    return true;
}

}  // namespace

std::vector<size_t> FindDuplicates(const std::vector<SourceFile>& files)
{
    std::vector<size_t> sameAs(files.size(), kDistinct);
    std::map<uint64_t, std::vector<size_t>> bySize;
    for (size_t i = 0; i < files.size(); ++i)
        if (files[i].size > ArchiveFormat::kReferenceSize)
            bySize[files[i].size].push_back(i);
    for (const auto& [size, group] : bySize) {
        // A file alone in its size is never read.
        if (group.size() < 2)
            continue;
        // Each hash keeps the distinct contents met so far, first in entry order.
        std::map<uint32_t, std::vector<size_t>> originals;
        for (size_t file : group) {
            std::vector<size_t>& seen = originals[HashOf(files[file])];
            auto original = std::find_if(seen.begin(), seen.end(),
                                         [&](size_t other) { return SameBytes(files[other], files[file]); });
            // Only distinct contents enter seen, so references don't chain: if files 0, 3 and 7
            // are equal, both 3 and 7 get 0.
            if (original == seen.end())
                seen.push_back(file);
            else
                sameAs[file] = *original;
        }
    }
    return sameAs;
}
