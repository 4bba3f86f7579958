#pragma once
#include <stdint.h>
#include "core/Str.h"

class InstallProgress;

// Counts the bytes of a copy as they are written and reports them through progress, entry by entry
// and within an entry as its pieces are written. A stop that the user asked for there raises Abort,
// which the install sequence rolls back like a Cancel on one of its questions. The meter's end is
// the end of the copy for progress, however the copy ended.
class CopyMeter {
public:
    CopyMeter(InstallProgress& progress, uint64_t total);
    ~CopyMeter();
    CopyMeter(const CopyMeter&) = delete;
    CopyMeter& operator=(const CopyMeter&) = delete;

    // The entry of size bytes comes next; the one before counts whole, however much of it was
    // reported.
    void Next(const Str& entryName, uint64_t size);
    // Another bytes of the current entry are written; never beyond its size.
    void Advance(uint64_t bytes);
    // The current entry is written again from its start: a retry after a failed write.
    void Restart();
    // The last entry is written.
    void Finish();

private:
    void Report();

    InstallProgress& progress;
    Str entryName;
    uint64_t total;
    uint64_t done = 0;
    uint64_t entryStart = 0;
    uint64_t entrySize = 0;
};
