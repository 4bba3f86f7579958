#include "pack/EntryEncoder.h"
#include "pack/FileBytes.h"
#include "pack/PackError.h"
#include "payload/format/ArchiveReader.h"
#include "payload/format/RunEncoder.h"
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <zlib.h>

namespace {

// Deflates into at most limit bytes; false when the stream does not fit.
bool Deflate(const std::vector<uint8_t>& data, int level, size_t limit, std::vector<uint8_t>& out)
{
    if (limit == 0)
        return false;
    z_stream stream = {};
    if (deflateInit(&stream, level) != Z_OK)
        throw PackError("zlib cannot start at level " + std::to_string(level));
    out.resize(limit);
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = uInt(data.size());
    stream.next_out = out.data();
    stream.avail_out = uInt(limit);
    int result = deflate(&stream, Z_FINISH);
    size_t produced = stream.total_out;
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        return false;
    out.resize(produced);
    return true;
}

}  // namespace

StoredEntry EncodeEntry(std::vector<uint8_t> data, Method method, int level)
{
    StoredEntry entry;
    entry.size = uint32_t(data.size());
    std::vector<uint8_t> coded;
    if (!data.empty()) {
        if (method == Method::Zlib || method == Method::Auto) {
            size_t limit =
                method == Method::Zlib ? deflateBound(nullptr, uLong(data.size())) : data.size() - 1;
            if (Deflate(data, level, limit, coded)) {
                entry.method = ArchiveFormat::kMethodZlib;
                entry.stored = std::move(coded);
            }
        }
        if (method == Method::Run || method == Method::Auto) {
            size_t best = entry.stored.empty() ? data.size() : entry.stored.size();
            size_t limit = method == Method::Run ? data.size() + data.size() / 127 + 1 : best - 1;
            if (ArchiveFormat::EncodeRuns(data.data(), data.size(), coded, limit)) {
                entry.method = ArchiveFormat::kMethodRun;
                entry.stored = std::move(coded);
            }
        }
    }
    if (entry.stored.empty() || entry.stored.size() == data.size()) {
        entry.method = ArchiveFormat::kMethodRun;
        entry.stored = std::move(data);
    }
    entry.crc = ArchiveFormat::Crc32(entry.stored.data(), uint32_t(entry.stored.size()));
    return entry;
}

std::vector<uint8_t> ReadWholeFile(const SourceFile& file)
{
    return ReadFileBytes(file.path, file.displayName, 0xFFFFFFFFull);
}

std::vector<StoredEntry> EncodeFiles(const std::vector<SourceFile>& files, Method method, int level,
                                     unsigned jobs, const std::function<void(size_t, uint64_t)>& progress)
{
    std::vector<StoredEntry> entries(files.size());
    std::vector<std::exception_ptr> errors(files.size());
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::atomic<size_t> filesDone{0};
    std::atomic<uint64_t> bytesDone{0};
    std::mutex mutex;
    std::condition_variable finished;
    size_t running = 0;

    auto work = [&] {
        while (!failed) {
            size_t i = next++;
            if (i >= files.size())
                break;
            try {
                entries[i] = EncodeEntry(ReadWholeFile(files[i]), method, level);
            } catch (...) {
                errors[i] = std::current_exception();
                failed = true;
            }
            ++filesDone;
            bytesDone += files[i].size;
        }
        std::lock_guard<std::mutex> lock(mutex);
        --running;
        finished.notify_all();
    };

    if (jobs == 0)
        jobs = 1;
    if (jobs > files.size())
        jobs = unsigned(files.size() ? files.size() : 1);
    std::vector<std::thread> threads;
    running = jobs;
    try {
        while (threads.size() < jobs)
            threads.emplace_back(work);
    } catch (const std::system_error&) {
        // Fewer threads than asked for still do all the work.
        if (threads.empty())
            throw;
        std::lock_guard<std::mutex> lock(mutex);
        running -= jobs - threads.size();
    }
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (!finished.wait_for(lock, std::chrono::milliseconds(100), [&] { return running == 0; })) {
            lock.unlock();
            progress(filesDone, bytesDone);
            lock.lock();
        }
    }
    for (std::thread& thread : threads)
        thread.join();
    for (const std::exception_ptr& error : errors) {
        if (error)
            std::rethrow_exception(error);
    }
    progress(filesDone, bytesDone);
    return entries;
}
