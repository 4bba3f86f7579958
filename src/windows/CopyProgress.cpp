#include "windows/CopyProgress.h"
#include <new>
#include "core/Error.h"
#include "gui/ProgressBar.h"
#include "windows/MainForm.h"

namespace {

// The window handles its messages at least this often (milliseconds): far within the system's
// five seconds before it calls a window not responding, and often enough for a smooth bar, while
// a copy of many small files does not pay for a look at the queue after every one of them.
constexpr ULONGLONG kPumpInterval = 15;
// The file name changes no faster than it can be read; each change repaints its line.
constexpr ULONGLONG kDetailInterval = 100;
// The bar moves at most this often (milliseconds), and at the end. A move costs next to nothing on
// most screens, yet several milliseconds where the theme is drawn slowly (wine's, a remote session's):
// there the bar moves less often, so that moving it takes at most a kBarCostShare-th of the copy's
// time, yet never lags the copy by more than kBarLongestInterval.
constexpr ULONGLONG kBarInterval = 30;
constexpr ULONGLONG kBarCostShare = 25;
constexpr ULONGLONG kBarLongestInterval = 250;
// Below the detail line, and the bar's height, in 96-dpi units.
constexpr int32_t kBarGap = 12;
constexpr int32_t kBarHeight = 16;

}  // namespace

CopyProgress::~CopyProgress()
{
    delete bar;
}

bool CopyProgress::Report(const wchar_t* entryName, uint64_t done, uint64_t total)
{
    const ULONGLONG now = GetTickCount64();
    const bool first = !running;
    if (first)
        Begin();
    if (entryName != entryText) {
        entryText = entryName;
        entry = Str::FromText(entryName);
    }
    if (bar && (first || done == total || now - lastBar >= barInterval)) {
        lastBar = now;
        MoveBar(done, total);
    }
    if (shown && (first || now - lastDetail >= kDetailInterval)) {
        lastDetail = now;
        form.SetDetail(entryName);
    }
    if (first || now - lastPump >= kPumpInterval) {
        lastPump = now;
        form.DrainMessages();
    }
    return stopRequested;
}

void CopyProgress::Begin()
{
    running = true;
    stopRequested = false;
    barInterval = kBarInterval;
    // A window that is never shown (an update) needs neither the bar nor the file's name; making the
    // bar would load the common controls and their theme for nothing.
    shown = form.IsVisible();
    if (!shown)
        return;
    if (!bar) {
        // The bar only shows how far the copy is: a system without one copies all the same.
        try {
            bar = new (std::nothrow) ProgressBar(&form);
        } catch (const Error&) {
        }
    }
    if (!bar)
        return;
    bar->SetProgress(0, 0);
    Place();
    bar->Show();
}

void CopyProgress::MoveBar(uint64_t done, uint64_t total)
{
    LARGE_INTEGER before, after, frequency;
    QueryPerformanceCounter(&before);
    bar->SetProgress(done, total);
    QueryPerformanceCounter(&after);
    QueryPerformanceFrequency(&frequency);
    const ULONGLONG cost = ULONGLONG(after.QuadPart - before.QuadPart) * 1000 / ULONGLONG(frequency.QuadPart);
    barInterval = cost * kBarCostShare;
    if (barInterval < kBarInterval)
        barInterval = kBarInterval;
    if (barInterval > kBarLongestInterval)
        barInterval = kBarLongestInterval;
}

void CopyProgress::End() noexcept
{
    running = false;
    if (bar)
        bar->Hide();
}

void CopyProgress::ShowEntry()
{
    if (running && shown && !entry.IsNull())
        form.SetDetail(entry.Text());
}

void CopyProgress::Place()
{
    if (!bar)
        return;
    // As wide as the status lines are indented, on both sides.
    const Rect detail = form.DetailLineBounds();
    Rect r;
    r.left = detail.left;
    r.right = form.ClientRect().right - detail.left;
    r.top = detail.bottom + form.Scale(kBarGap);
    r.bottom = r.top + form.Scale(kBarHeight);
    bar->SetBounds(r);
}
