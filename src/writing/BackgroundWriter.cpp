#include "writing/BackgroundWriter.h"
#include <string.h>
#include "core/Error.h"
#include "writing/FileReplacement.h"

// One block from the process heap holds the job, the name and the bytes; the heap serialises
// its callers, so either side may free it.
struct BackgroundWriter::Job {
    Job* next;
    uint64_t sequence;
    int32_t tag;
    uint32_t size;
    FILETIME time;
    wchar_t* path;
    uint8_t* data;
};

namespace {

// Enough files in flight to keep the threads busy, few enough bytes to keep memory small: one
// file of any size may always be in flight alone.
constexpr uint32_t kJobsInFlight = 64;
constexpr uint32_t kBytesInFlight = 1u << 20;
// The threads call the system and nothing else; the stack is reserved, not committed.
constexpr SIZE_T kThreadStack = 256 * 1024;

bool WriteWhole(HANDLE file, const uint8_t* data, uint32_t size)
{
    // A write that only partly fits goes on, and the next one fails: wine reports a full disk so.
    while (size > 0) {
        DWORD written = 0;
        if (!WriteFile(file, data, size, &written, nullptr) || written == 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

bool WriteJob(const BackgroundWriter::Job& job)
{
    HandleOwner file(
        CreateFileW(job.path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid())
        return false;
    bool whole = WriteWhole(file.Get(), job.data, job.size);
    if (whole)
        StampWrittenFile(file.Get(), job.time);
    if (!CloseHandle(file.Release()))
        whole = false;
    if (!whole)
        DeleteFileW(job.path);
    return whole;
}

void FreeJobs(BackgroundWriter::Job* job) noexcept
{
    while (job) {
        BackgroundWriter::Job* next = job->next;
        HeapFree(GetProcessHeap(), 0, job);
        job = next;
    }
}

}  // namespace

BackgroundWriter::~BackgroundWriter()
{
    Stop();
}

void BackgroundWriter::Start()
{
    for (HandleOwner& thread : threads) {
        *thread.Receive() =
            CreateThread(nullptr, kThreadStack, Work, this, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
        if (!thread.IsValid())
            break;
        threadCount++;
    }
    // Fewer threads only write more slowly; none cannot write at all.
    if (threadCount == 0)
        ThrowLastError();
}

void BackgroundWriter::Stop() noexcept
{
    // Files not yet begun are dropped: the caller is giving up, and whatever it recorded as new
    // and is not there needs no undoing.
    AcquireSRWLockExclusive(&lock);
    stopping = true;
    FreeJobs(first);
    first = last = nullptr;
    ReleaseSRWLockExclusive(&lock);
    WakeAllConditionVariable(&jobsWaiting);
    HANDLE running[kThreadCount];
    for (int i = 0; i < threadCount; i++)
        running[i] = threads[i].Get();
    if (threadCount > 0)
        WaitForMultipleObjects(DWORD(threadCount), running, TRUE, INFINITE);
    for (int i = 0; i < threadCount; i++)
        threads[i].Close();
    threadCount = 0;
    FreeJobs(failed);
    failed = nullptr;
}

void BackgroundWriter::Write(const Str& destination, const uint8_t* data, uint32_t size, const FILETIME& time,
                             int32_t tag)
{
    if (threadCount == 0)
        Start();
    const size_t nameBytes = (size_t(destination.Length()) + 1) * sizeof(wchar_t);
    Job* job = static_cast<Job*>(HeapAlloc(GetProcessHeap(), 0, sizeof(Job) + nameBytes + size));
    if (!job)
        throw MemoryError();
    job->next = nullptr;
    job->tag = tag;
    job->size = size;
    job->time = time;
    job->path = reinterpret_cast<wchar_t*>(job + 1);
    memcpy(job->path, destination.Text(), nameBytes);
    job->data = reinterpret_cast<uint8_t*>(job->path) + nameBytes;
    if (size > 0)
        memcpy(job->data, data, size);
    AcquireSRWLockExclusive(&lock);
    while (jobsInFlight >= kJobsInFlight || (jobsInFlight > 0 && bytesInFlight + size > kBytesInFlight))
        SleepConditionVariableSRW(&roomFreed, &lock, INFINITE, 0);
    job->sequence = handedOver++;
    if (last)
        last->next = job;
    else
        first = job;
    last = job;
    jobsInFlight++;
    bytesInFlight += size;
    ReleaseSRWLockExclusive(&lock);
    WakeConditionVariable(&jobsWaiting);
}

bool BackgroundWriter::Failed() noexcept
{
    AcquireSRWLockShared(&lock);
    bool any = failed != nullptr;
    ReleaseSRWLockShared(&lock);
    return any;
}

InlineArray<int32_t> BackgroundWriter::Finish()
{
    AcquireSRWLockExclusive(&lock);
    while (jobsInFlight > 0)
        SleepConditionVariableSRW(&roomFreed, &lock, INFINITE, 0);
    Job* done = failed;
    failed = nullptr;
    ReleaseSRWLockExclusive(&lock);
    // The threads finish files in any order; there are never more than a queue's worth.
    InlineArray<int32_t> tags;
    try {
        tags.Create();
        InlineArray<uint64_t> order;
        order.Create();
        for (Job* job = done; job; job = job->next) {
            int32_t at = 0;
            while (at < order.Count() && order.At(at) < job->sequence)
                at++;
            order.Insert(at, &job->sequence, 1);
            tags.Insert(at, &job->tag, 1);
        }
    } catch (...) {
        FreeJobs(done);
        throw;
    }
    FreeJobs(done);
    return tags;
}

DWORD WINAPI BackgroundWriter::Work(void* self)
{
    BackgroundWriter& writer = *static_cast<BackgroundWriter*>(self);
    AcquireSRWLockExclusive(&writer.lock);
    for (;;) {
        while (!writer.first && !writer.stopping)
            SleepConditionVariableSRW(&writer.jobsWaiting, &writer.lock, INFINITE, 0);
        Job* job = writer.first;
        if (!job)
            break;
        writer.first = job->next;
        if (!writer.first)
            writer.last = nullptr;
        ReleaseSRWLockExclusive(&writer.lock);
        bool written = WriteJob(*job);
        AcquireSRWLockExclusive(&writer.lock);
        writer.jobsInFlight--;
        writer.bytesInFlight -= job->size;
        if (written) {
            HeapFree(GetProcessHeap(), 0, job);
        } else {
            job->next = writer.failed;
            writer.failed = job;
        }
        WakeAllConditionVariable(&writer.roomFreed);
    }
    ReleaseSRWLockExclusive(&writer.lock);
    return 0;
}
