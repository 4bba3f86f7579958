#pragma once
#include "core/Win32.h"
#include <stdint.h>
#include "core/Array.h"
#include "core/Handles.h"
#include "core/Str.h"

// Writes new small files on three threads of its own while the copy goes on with the next entries.
// Creating and closing a file is mostly waiting for the system (and, on Windows, for whatever
// scans a file when it is closed); several files in flight at once take a fraction of the time of
// one after the other. The threads see only their own copies of names and bytes and call the system
// alone: nothing of the program's own state is shared with them.
//
// A file is written under its own name, which must not exist (CREATE_NEW), with the given time
// and plain attributes; a file that could not be written whole is deleted. Failures are not raised
// here: the caller learns the tags of the files that failed and writes them again itself, where it
// can ask the user about them.
class BackgroundWriter {
public:
    BackgroundWriter() = default;
    // Waits for every file handed over.
    ~BackgroundWriter();
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;

    // Hands a copy of the destination's name and of the bytes over. Waits while too much is in
    // flight. MemoryError or the system's error when the threads cannot be started.
    void Write(const Str& destination, const uint8_t* data, uint32_t size, const FILETIME& time, int32_t tag);
    // Whether a file handed over has failed since the last Finish.
    bool Failed() noexcept;
    // Waits until every file handed over is written or has failed; returns the tags of the failed
    // ones, in the order they were handed over.
    InlineArray<int32_t> Finish();

    struct Job;

private:
    static DWORD WINAPI Work(void* self);
    void Start();
    void Stop() noexcept;

    SRWLOCK lock = SRWLOCK_INIT;
    CONDITION_VARIABLE jobsWaiting = CONDITION_VARIABLE_INIT;
    CONDITION_VARIABLE roomFreed = CONDITION_VARIABLE_INIT;
    Job* first = nullptr;  // the queue, oldest first
    Job* last = nullptr;
    Job* failed = nullptr;  // failed jobs, newest first
    uint32_t bytesInFlight = 0;
    uint32_t jobsInFlight = 0;
    uint64_t handedOver = 0;
    bool stopping = false;
    static constexpr int kThreadCount = 3;
    int threadCount = 0;
    HandleOwner threads[kThreadCount];
};
