#pragma once
#include <stddef.h>
#include <stdint.h>
#include <optional>
#include <vector>
#include "pack/ByteChain.h"
#include "pack/PeImage.h"
#include "pack/ResourceTree.h"

// The resource form without a second copy of the stub's resources: the new tree takes the place of
// the stub's resource section, and the base relocations behind it move up behind the new tree.

// The index of the stub's resource section when it can be rebuilt where it stands: the section
// begins with the resource tree and starts on a page, and the only section behind it, if any,
// holds nothing but the base relocations, into which nothing refers but their data directory.
// Whatever else points at the bytes from that section on (the entry point, a data directory, debug
// data, a relocated address) leaves the stub as it is, and nothing is returned.
std::optional<size_t> FindRebuildableResourceSection(const PeImage& image, const uint8_t* bytes);

// Appends the whole installer: the stub up to its resource section, the tree as that section with
// its raw data on a page of the file, then the relocations at their new address. The stub's
// headers are patched in place (all but the checksum) and its bytes borrowed by out.
void RebuildResourceSection(ByteChain& out, std::vector<uint8_t>& stub, const PeImage& image, size_t section,
                            const ResourceNode& tree);
