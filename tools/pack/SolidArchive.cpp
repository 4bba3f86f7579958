#include "pack/SolidArchive.h"
#include "pack/Duplicates.h"
#include "pack/EntryEncoder.h"
#include "pack/FileBytes.h"
#include "pack/LzmaEncoder.h"
#include "pack/OrderedWork.h"
#include "pack/PackError.h"
#include "pack/SolidEncoder.h"
#include "pack/Text.h"
#include "payload/format/ArchiveFormat.h"
#include "payload/format/ArchiveReader.h"
#include "payload/format/ArchiveWriter.h"
#include <libdeflate.h>
#include <algorithm>
#include <map>
#include <string>

namespace {

// A solid block's files, in the order of its index, or one file of its own, stored raw when it
// does not compress.
struct Job {
    bool block = false;
    std::vector<size_t> files;
    bool raw = false;
};

// Bytes that libdeflate's fastest level does not bring below this share of their size do not
// compress: in a block LZMA would gain nothing on them and cost the installer its slowest decoding,
// a literal at a time. Smaller files stay in the blocks whatever they hold: a record of their own
// would store their header and name raw, which costs more than decoding them.
constexpr size_t kCompressiblePerMille = 970;
constexpr uint64_t kSmallestRawAlone = 64 * 1024;

// libdeflate's fastest compressor of one thread.
struct FastDeflater {
    FastDeflater() : compressor(libdeflate_alloc_compressor(1))
    {
        if (!compressor)
            throw PackError("libdeflate cannot start at level 1");
    }
    ~FastDeflater() { libdeflate_free_compressor(compressor); }
    FastDeflater(const FastDeflater&) = delete;
    FastDeflater& operator=(const FastDeflater&) = delete;

    libdeflate_compressor* compressor;
};

// Which files of up to a block's size do not compress, tried on threads.
std::vector<bool> FindIncompressible(const std::vector<SourceFile>& files, const std::vector<size_t>& sameAs,
                                     uint64_t blockSize, unsigned threads)
{
    auto test = [&](size_t i, bool& incompressible, FastDeflater& deflater) {
        if (sameAs[i] != kDistinct || files[i].size > blockSize || files[i].size < kSmallestRawAlone)
            return;
        std::vector<uint8_t> data;
        ReadFileRange(files[i].path, files[i].displayName, 0, size_t(files[i].size), data);
        std::vector<uint8_t> out(data.size() * kCompressiblePerMille / 1000);
        incompressible = libdeflate_deflate_compress(deflater.compressor, data.data(), data.size(),
                                                     out.data(), out.size()) == 0;
    };
    OrderedWork<bool, FastDeflater> work(
        files.size(), std::max(1u, threads), files.size(), [](size_t) { return uint64_t(1); }, test);
    std::vector<bool> incompressible;
    for (size_t i = 0; i < files.size(); ++i)
        incompressible.push_back(work.Take(i, [] {}));
    return incompressible;
}

std::u16string ExtensionOf(const std::u16string& name)
{
    size_t slash = name.rfind(u'\\');
    size_t dot = name.rfind(u'.');
    std::u16string extension;
    if (dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash))
        extension = name.substr(dot + 1);
    for (char16_t& c : extension)
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
    return extension;
}

// The installer writes its uninstaller before the copy list: from a block of its own it would
// decode that block out of the copy's order.
bool IsUninstaller(const SourceFile& file)
{
    return EqualsIgnoreCase(file.name, u"_unsetup.exe") || EqualsIgnoreCase(file.name, u"_unsetupu.exe");
}

uint64_t IndexEntrySize(const SourceFile& file)
{
    return ArchiveFormat::kSolidEntrySize + 2 * uint64_t(file.name.size());
}

std::vector<Job> PlanJobs(const std::vector<SourceFile>& files, const std::vector<size_t>& sameAs,
                          const std::vector<bool>& incompressible, uint64_t blockSize)
{
    std::vector<std::u16string> extensions;
    for (const SourceFile& file : files)
        extensions.push_back(ExtensionOf(file.name));
    auto byExtension = [&](size_t a, size_t b) {
        return extensions[a] != extensions[b] ? extensions[a] < extensions[b] : a < b;
    };
    std::vector<size_t> small;
    for (size_t i = 1; i < files.size(); ++i)
        if (sameAs[i] == kDistinct && !incompressible[i] && !IsUninstaller(files[i]) &&
            files[i].size + IndexEntrySize(files[i]) <= blockSize)
            small.push_back(i);
    std::stable_sort(small.begin(), small.end(), byExtension);

    std::vector<Job> blocks;
    std::map<size_t, size_t> blockOf;
    uint64_t used = 0;
    for (size_t file : small) {
        uint64_t size = files[file].size + IndexEntrySize(files[file]);
        if (blocks.empty() || used + size > blockSize) {
            blocks.push_back({true, {}});
            used = 0;
        }
        blocks.back().files.push_back(file);
        blockOf[file] = blocks.size() - 1;
        used += size;
    }
    std::vector<Job> jobs = {{false, {0}}};
    std::vector<Job> alone;
    for (size_t i = 1; i < files.size(); ++i) {
        auto original = sameAs[i] == kDistinct ? blockOf.end() : blockOf.find(sameAs[i]);
        if (original != blockOf.end())
            blocks[original->second].files.push_back(i);
        else if (!blockOf.count(i))
            alone.push_back({false, {i}, incompressible[i]});
    }
    for (Job& block : blocks) {
        std::sort(block.files.begin(), block.files.end(), byExtension);
        jobs.push_back(std::move(block));
    }
    jobs.insert(jobs.end(), alone.begin(), alone.end());
    return jobs;
}

// The stored bytes of a block of the files, read in the order of its index.
std::vector<uint8_t> EncodeBlock(const std::vector<SourceFile>& files, const std::vector<size_t>& sameAs,
                                 const std::vector<size_t>& members)
{
    std::vector<SolidItem> items(members.size());
    std::map<size_t, size_t> itemOf;
    for (size_t i = 0; i < members.size(); ++i)
        itemOf[members[i]] = i;
    for (size_t i = 0; i < members.size(); ++i) {
        const SourceFile& file = files[members[i]];
        items[i].name = file.name;
        items[i].modified = file.modified;
        if (sameAs[members[i]] != kDistinct)
            items[i].sameAs = itemOf.at(sameAs[members[i]]);
        else
            ReadFileRange(file.path, file.displayName, 0, size_t(file.size), items[i].bytes);
    }
    try {
        return EncodeSolidBlock(items);
    } catch (const PackError& error) {
        throw PackError(files[members[0]].displayName + ": " + error.what());
    }
}

struct JobResult {
    std::vector<uint8_t> stored;  // a block's
    StoredEntry entry;            // a file's of its own
};

void EncodeJob(const std::vector<SourceFile>& files, const std::vector<size_t>& sameAs, const Job& job,
               JobResult& result, EncoderState& state)
{
    const SourceFile& file = files[job.files[0]];
    if (job.block) {
        result.stored = EncodeBlock(files, sameAs, job.files);
    } else if (sameAs[job.files[0]] == kDistinct) {
        std::vector<uint8_t> data;
        ReadFileRange(file.path, file.displayName, 0, size_t(file.size), data);
        result.entry = EncodeEntry(std::move(data), job.raw ? Method::Store : Method::Lzma, 0, state.runs,
                                   state.compressors);
    }
}

}  // namespace

uint64_t WriteSolidArchive(const std::vector<SourceFile>& files, const EncodeSettings& settings,
                           SpillFile& out, const std::function<void(size_t, uint64_t)>& progress)
{
    std::vector<size_t> sameAs = FindDuplicates(files);
    std::vector<Job> jobs =
        PlanJobs(files, sameAs, FindIncompressible(files, sameAs, settings.solidBlock, settings.jobs),
                 settings.solidBlock);
    // At most two jobs per thread wait for the writer.
    unsigned threads = std::max(1u, settings.jobs);
    OrderedWork<JobResult, EncoderState> queue(
        jobs.size(), threads, 2 * uint64_t(threads), [](size_t) { return uint64_t(1); },
        [&](size_t i, JobResult& result, EncoderState& state) {
            EncodeJob(files, sameAs, jobs[i], result, state);
        });
    std::vector<uint64_t> recordOffsets(files.size());
    size_t filesDone = 0;
    uint64_t bytesDone = 0;
    for (size_t i = 0; i < jobs.size(); ++i) {
        const Job& job = jobs[i];
        JobResult result = queue.Take(i, [&] { progress(filesDone, bytesDone); });
        const SourceFile& file = files[job.files[0]];
        std::vector<uint8_t> bytes;
        uint64_t offset = out.Size();
        if (job.block) {
            ArchiveFormat::AppendRecord(
                bytes,
                {ArchiveFormat::kMethodSolid, uint32_t(result.stored.size()), 0,
                 ArchiveFormat::Crc32(result.stored.data(), uint32_t(result.stored.size())), 0, 0},
                nullptr, result.stored.data());
        } else if (sameAs[job.files[0]] != kDistinct) {
            ArchiveFormat::AppendReference(bytes, file.name.data(), uint32_t(file.name.size()),
                                           uint32_t(file.size), file.modified,
                                           uint32_t(recordOffsets[sameAs[job.files[0]]]));
        } else {
            const StoredEntry& entry = result.entry;
            ArchiveFormat::AppendRecord(bytes,
                                        {entry.method, uint32_t(entry.stored.size()), entry.size, entry.crc,
                                         file.modified, uint32_t(file.name.size())},
                                        file.name.data(), entry.stored.data());
        }
        if (out.Size() + bytes.size() + ArchiveFormat::kEndRecordSize > settings.maxArchiveSize)
            throw PackError(file.displayName + ": the archive grows to 4 GiB or more here; sizes are 32-bit");
        out.Append(bytes.data(), bytes.size());
        for (size_t member : job.files) {
            recordOffsets[member] = offset;
            bytesDone += files[member].size;
        }
        filesDone += job.files.size();
    }
    std::vector<uint8_t> end;
    ArchiveFormat::AppendEndRecord(end);
    out.Append(end.data(), end.size());
    progress(filesDone, bytesDone);
    return out.Size();
}
