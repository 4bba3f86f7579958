#pragma once
#include "core/Win32.h"
#include <stdint.h>
#include <functional>
#include <map>
#include <string>
#include <vector>
#include "core/Str.h"
#include "files/TestFiles.h"

class MainForm;

// Helpers of the engine's tests: they look at the results through the system, not through the
// engine, and answer the engine's alerts as a user would, with keys.
namespace installtest {

inline std::wstring Text(const Str& text)
{
    return std::wstring(text.Text(), size_t(text.Length()));
}

// One alert as it stood on the screen, with the main window's status lines of that moment.
struct SeenAlert {
    std::wstring title;
    std::vector<std::wstring> texts;  // of the alert's child windows: message and button labels
    std::wstring status;
    std::wstring detail;

    bool Shows(const std::wstring& text) const;
};

// What to do with the next alert: run the action (if any), then press the key.
struct Answer {
    UINT key;
    std::function<void()> action;
};

// While it lives, every alert of the thread ("Tarnwell Dialog" windows) is recorded and answered in
// turn from the list; an alert beyond the list is answered with Escape. The alerts run their own
// message loop, whose timer messages drive this.
class AlertResponder {
public:
    AlertResponder(MainForm& form, std::vector<Answer> answers);
    AlertResponder(const AlertResponder&) = delete;
    AlertResponder& operator=(const AlertResponder&) = delete;
    ~AlertResponder();

    const std::vector<SeenAlert>& Seen() const { return seen; }

private:
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD);
    void Respond();

    MainForm& form;
    std::vector<Answer> answers;
    std::vector<SeenAlert> seen;
    UINT_PTR timer;
    HWND answered;
};

std::wstring TempFolder();
bool Exists(const std::wstring& path);
std::string ReadFileBytes(const std::wstring& path);
bool WriteFileBytes(const std::wstring& path, const std::string& bytes);
uint64_t LastWriteTime(const std::wstring& path);
DWORD Attributes(const std::wstring& path);
std::wstring SpecialFolder(int csidl);
bool RunsOnWine();

// The values of a key by name, REG_SZ data with their stored terminator; empty when the key is not
// there.
using RegistryContent = std::map<std::wstring, std::wstring>;
RegistryContent RegistryValues(HKEY hive, const std::wstring& path);
bool KeyPresent(HKEY hive, const std::wstring& path);

struct LinkContent {
    bool loaded = false;
    std::wstring path;
    std::wstring description;
    std::wstring iconFile;
    int iconIndex = -1;
    std::wstring workingDirectory;
};
// A shortcut file read back through the shell's link object.
LinkContent ReadLink(const std::wstring& lnk);

}  // namespace installtest
