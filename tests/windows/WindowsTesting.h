#pragma once
#include "core/Win32.h"
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "core/TestTexts.h"
#include "payload/ArchiveBuilder.h"
#include "payload/PayloadTesting.h"
#include "windows/MainForm.h"

namespace test {

// Drives the windows of this thread from a thread timer, which fires inside whichever message
// loop is running (the main window's, a dialog's, an alert's). Each step runs on every tick until
// it answers true; steps only look and post, never block. After a while without finishing, every
// dialog is closed and giveUp runs, so a broken window fails the test instead of hanging it.
class Autopilot {
public:
    using Step = std::function<bool()>;

    Autopilot(std::vector<Step> steps, std::function<void()> giveUp);
    Autopilot(const Autopilot&) = delete;
    Autopilot& operator=(const Autopilot&) = delete;
    ~Autopilot();

    bool Finished() const { return next == steps.size(); }
    bool TimedOut() const { return timedOut; }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) noexcept;
    void Advance();

    std::vector<Step> steps;
    std::function<void()> giveUp;
    size_t next = 0;
    DWORD started;
    bool timedOut = false;
    UINT_PTR timer;
    static Autopilot* current;
};

// A shown dialog of the toolkit ("Tarnwell Dialog") with this title, or null.
HWND FindDialog(const wchar_t* title);
// The texts of a window's children, in their order, each followed by a line end.
std::wstring ChildTexts(HWND window);
// The first child of the given system class, or null.
HWND ChildOfClass(HWND parent, const wchar_t* className);
void PostKey(HWND window, UINT key);

// The payload of the window tests: a licence with a byte-order mark and 30 lines.
Bytes WindowsTestArchive();
std::wstring LicenceLine(int i);

// gInstall as the script of a small program P fills it, in English, with the test payload; put
// back to empty afterwards.
class MainWindowTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Built as the main flow builds it: shown, with the Install button focused.
    std::unique_ptr<MainForm> BuildForm();
    // Runs the form's loop with the steps; fails the test when they do not finish.
    void RunWith(MainForm& form, std::vector<Autopilot::Step> steps);

    Bytes archive = WindowsTestArchive();
    std::unique_ptr<UseArchive> payload;
};

}  // namespace test
