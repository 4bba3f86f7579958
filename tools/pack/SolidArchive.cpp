#include "pack/SolidArchive.h"
#include "pack/Duplicates.h"
#include "pack/EntryEncoder.h"
#include "pack/FileBytes.h"
#include "pack/LzmaEncoder.h"
#include "pack/PackError.h"
#include "pack/SolidEncoder.h"
#include "pack/Text.h"
#include "payload/format/ArchiveFormat.h"
#include "payload/format/ArchiveReader.h"
#include "payload/format/ArchiveWriter.h"
#include <libdeflate.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <string>
#include <thread>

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
// a literal at a time.
// Smaller files stay in the blocks whatever they hold: a record of their own would store their
// header and name raw, which costs more than decoding them.
constexpr size_t kCompressiblePerMille = 970;
constexpr uint64_t kSmallestRawAlone = 64 * 1024;

// Which files of up to a block's size do not compress, tried on threads.
std::vector<bool> FindIncompressible(const std::vector<SourceFile>& files, const std::vector<size_t>& sameAs,
                                     uint64_t blockSize, unsigned threads)
{
    std::vector<char> incompressible(files.size(), 0);
    std::atomic<size_t> next{1};
    std::exception_ptr error;
    std::mutex errorMutex;
    auto work = [&] {
        libdeflate_compressor* compressor = libdeflate_alloc_compressor(1);
        std::vector<uint8_t> data;
        std::vector<uint8_t> out;
        for (size_t i; compressor && (i = next++) < files.size();) {
            if (sameAs[i] != kDistinct || files[i].size > blockSize || files[i].size < kSmallestRawAlone)
                continue;
            try {
                ReadFileRange(files[i].path, files[i].displayName, 0, size_t(files[i].size), data);
            } catch (...) {
                std::lock_guard<std::mutex> lock(errorMutex);
                if (!error)
                    error = std::current_exception();
                break;
            }
            out.resize(data.size() * kCompressiblePerMille / 1000);
            incompressible[i] =
                libdeflate_deflate_compress(compressor, data.data(), data.size(), out.data(), out.size()) == 0;
        }
        libdeflate_free_compressor(compressor);
    };
    std::vector<std::thread> workers;
    for (unsigned t = 1; t < std::max(1u, threads); ++t)
        workers.emplace_back(work);
    work();
    for (std::thread& worker : workers)
        worker.join();
    if (error)
        std::rethrow_exception(error);
    return std::vector<bool>(incompressible.begin(), incompressible.end());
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
    bool done = false;
    std::exception_ptr error;
    std::vector<uint8_t> stored;  // a block's
    StoredEntry entry;            // a file's of its own
};

// The workers take the jobs in order, at most two per thread ahead of the writer, which takes the
// results in order.
class JobQueue {
public:
    JobQueue(const std::vector<SourceFile>& files, const std::vector<size_t>& sameAs, const std::vector<Job>& jobs,
             unsigned threads)
        : files(files), sameAs(sameAs), jobs(jobs), results(jobs.size())
    {
        threads = std::max(1u, std::min<unsigned>(threads, unsigned(jobs.size())));
        ahead = 2 * threads;
        try {
            while (workers.size() < threads)
                workers.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            if (workers.empty())
                throw;
        }
    }

    ~JobQueue()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopped = true;
        }
        opened.notify_all();
        for (std::thread& worker : workers)
            worker.join();
    }

    JobResult Take(size_t index, const std::function<void()>& tick)
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (!finished.wait_for(lock, std::chrono::milliseconds(100), [&] { return results[index].done; })) {
            lock.unlock();
            tick();
            lock.lock();
        }
        JobResult result = std::move(results[index]);
        results[index] = JobResult();
        written = index + 1;
        if (result.error)
            stopped = true;
        opened.notify_all();
        if (result.error)
            std::rethrow_exception(result.error);
        return result;
    }

private:
    void Work()
    {
        ArchiveFormat::RunEncoder runs;
        CompressorCache compressors;
        for (;;) {
            size_t index;
            {
                std::unique_lock<std::mutex> lock(mutex);
                opened.wait(lock, [&] { return stopped || next >= jobs.size() || next < written + ahead; });
                if (stopped || next >= jobs.size())
                    return;
                index = next++;
            }
            JobResult result;
            try {
                const Job& job = jobs[index];
                const SourceFile& file = files[job.files[0]];
                if (job.block) {
                    result.stored = EncodeBlock(files, sameAs, job.files);
                } else if (sameAs[job.files[0]] == kDistinct) {
                    std::vector<uint8_t> data;
                    ReadFileRange(file.path, file.displayName, 0, size_t(file.size), data);
                    result.entry = EncodeEntry(std::move(data), job.raw ? Method::Store : Method::Lzma, 0, runs,
                                               compressors);
                }
            } catch (...) {
                result.error = std::current_exception();
            }
            result.done = true;
            std::lock_guard<std::mutex> lock(mutex);
            results[index] = std::move(result);
            if (results[index].error)
                next = jobs.size();
            finished.notify_one();
        }
    }

    const std::vector<SourceFile>& files;
    const std::vector<size_t>& sameAs;
    const std::vector<Job>& jobs;
    std::vector<JobResult> results;
    std::vector<std::thread> workers;
    std::mutex mutex;
    std::condition_variable opened;
    std::condition_variable finished;
    size_t next = 0;
    size_t written = 0;
    size_t ahead = 2;
    bool stopped = false;
};

}  // namespace

uint64_t WriteSolidArchive(const std::vector<SourceFile>& files, const EncodeSettings& settings, SpillFile& out,
                           const std::function<void(size_t, uint64_t)>& progress)
{
    std::vector<size_t> sameAs = FindDuplicates(files);
    std::vector<Job> jobs =
        PlanJobs(files, sameAs, FindIncompressible(files, sameAs, settings.solidBlock, settings.jobs),
                 settings.solidBlock);
    JobQueue queue(files, sameAs, jobs, settings.jobs);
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
            ArchiveFormat::AppendReference(bytes, file.name.data(), uint32_t(file.name.size()), uint32_t(file.size),
                                           file.modified, uint32_t(recordOffsets[sameAs[job.files[0]]]));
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
