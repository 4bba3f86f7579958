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
// A move of the bar costs about 10 ms under wine, a copy of many entries would spend more time on
// the bar than on its files: it moves at most this often (milliseconds), and at the end.
constexpr ULONGLONG kBarInterval = 30;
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
    if (bar && (first || done == total || now - lastBar >= kBarInterval)) {
        lastBar = now;
        bar->SetProgress(done, total);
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
