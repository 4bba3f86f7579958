#pragma once
#include "core/Win32.h"
#include <stdint.h>
#include "core/Str.h"

class MainForm;
class ProgressBar;

// The main window's side of a running copy: a bar under the status lines, advanced by the bytes
// written, the entry being copied in the detail line, and the window's messages handled whenever the
// copy reports, so that it repaints, moves, answers the system and hears the user's wish to stop.
// It all runs on the window's thread, between the copy's steps: the text and array blocks that the
// copy works with are counted without locks, so no second thread may touch them. A message handled
// here pauses the copy, the cancel question for as long as it is open.
class CopyProgress {
public:
    explicit CopyProgress(MainForm& form) : form(form) {}
    ~CopyProgress();
    CopyProgress(const CopyProgress&) = delete;
    CopyProgress& operator=(const CopyProgress&) = delete;

    // The copy is at entryName with done of total bytes written. The first report shows the bar.
    // True once the user asked to stop.
    bool Report(const wchar_t* entryName, uint64_t done, uint64_t total);
    // Hides the bar: the copy is over.
    void End() noexcept;
    bool IsRunning() const { return running; }
    // The copy stops at its next report.
    void RequestStop() { stopRequested = true; }
    // Puts the bar under the status lines, at the window's size and DPI.
    void Place();
    // Names the entry of the last report in the detail line at once: a question about it comes next.
    void ShowEntry();

private:
    void Begin();
    // Moves the bar and times the move: a slow one spaces out the next.
    void MoveBar(uint64_t done, uint64_t total);

    MainForm& form;
    ProgressBar* bar = nullptr;
    bool running = false;
    bool shown = false;
    bool stopRequested = false;
    ULONGLONG lastPump = 0;
    ULONGLONG lastDetail = 0;
    ULONGLONG lastBar = 0;
    ULONGLONG barInterval = 0;
    // The entry of the last report; the pointer tells a new entry from a piece of the same one.
    const wchar_t* entryText = nullptr;
    Str entry;
};
