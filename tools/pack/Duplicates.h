#pragma once
#include <stddef.h>
#include <vector>
#include "pack/SourceTree.h"

constexpr size_t kDistinct = size_t(-1);

// For each file, the first file before it in entry order with the same bytes, or kDistinct. Files
// are compared by size, then by a hash of those that share a size, then byte for byte; a file too
// small to gain from a reference (payload/format/ArchiveFormat.h) is always distinct.
std::vector<size_t> FindDuplicates(const std::vector<SourceFile>& files);
