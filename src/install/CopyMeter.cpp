/*
 * Tracks how far a copy has come, keeping done within the current entry, and throws Cancelled when
 * progress answers a report with true. Next precedes each entry's Advance calls, and Finish
 * follows the last entry.
 */
#include "core/Win32.h"
#include "install/CopyMeter.h"
#include "core/Error.h"
#include "install/InstallProgress.h"

CopyMeter::CopyMeter(InstallProgress& progress, uint64_t total) : progress(progress), total(total) {}

CopyMeter::~CopyMeter()
{
    progress.CopyEnded();
}

void CopyMeter::Next(const Str& name, uint64_t size)
{
    entryStart += entrySize;
    done = entryStart;
    entrySize = size;
    entryName = name;
    Report();
}

void CopyMeter::Advance(uint64_t bytes)
{
    uint64_t end = entryStart + entrySize;
    // Comparing with the room left avoids overflow: at 90 of 100, another 20 gives 100.
    done = bytes < end - done ? done + bytes : end;
    Report();
}

void CopyMeter::Restart()
{
    // Nothing is reported here; the step back shows with the next report.
    done = entryStart;
}

void CopyMeter::Finish()
{
    entryStart += entrySize;
    entrySize = 0;
    done = entryStart;
    Report();
}

void CopyMeter::Report()
{
    if (progress.Copying(entryName.Text(), done, total))
        throw Cancelled();
}
