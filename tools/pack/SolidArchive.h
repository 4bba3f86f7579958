#pragma once
#include <stdint.h>
#include <functional>
#include <vector>
#include "pack/ArchiveStream.h"

// The archive of --method solid (payload/format/ArchiveFormat.h): "install.script" first, as a
// record of its own; then the solid blocks, each at most settings.solidBlock decoded bytes of
// files no larger than that, sorted by extension and then by name (so that like files stand
// together), a file whose bytes an earlier one has sharing them in the same block, programs through
// the x86 branch filter; then, in name order, the uninstallers and each larger file as LZMA records
// of their own, files of 64 KiB or more that do not compress stored raw, and references to them.
// The blocks are compressed on settings.jobs threads, each with a dictionary of its block's size,
// about 11.5 times that in memory; the bytes are the same whatever the number of threads.
uint64_t WriteSolidArchive(const std::vector<SourceFile>& files, const EncodeSettings& settings,
                           SpillFile& out, const std::function<void(size_t, uint64_t)>& progress);
