#pragma once
#include "core/Win32.h"
#include <stdint.h>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>
#include "core/Str.h"
#include "core/TestTexts.h"
#include "files/TestFiles.h"

#include "install/InstallProgress.h"

// Helpers of the engine's tests: they look at the results through the system, not through the
// engine, and stand in for the user with answers given in advance.
namespace installtest {

// One question or message of the engine, with the status lines of that moment.
struct SeenAlert {
    std::wstring message;
    std::wstring title;
    std::wstring buttons;  // the button texts of a question as its alert shows them; empty for a message
    AlertIcon icon;
    std::wstring status;
    std::wstring detail;
};

// The answer to the next question: run the action (if any), then choose the button at this position,
// as a user would click it.
struct Answer {
    int button;
    std::function<void()> action;
};

// One report of the copy's progress.
struct SeenCopy {
    std::wstring entry;
    uint64_t done;
    uint64_t total;
    std::wstring status;  // the first status line of that moment
};

// The engine's user, scripted: the questions are answered in turn from the list, a question beyond
// it fails the test and ends without a choice; every status line, alert and copy report is
// recorded. With stopAt set, the user asks to stop at that report (counted from 0).
class ScriptedProgress : public InstallProgress {
public:
    explicit ScriptedProgress(std::vector<Answer> answers = {});

    void SetStatus(const wchar_t* text, const wchar_t* detail) override;
    Choice Ask(const wchar_t* message, const wchar_t* title, const ButtonList& buttonList,
               AlertIcon icon) override;
    void Tell(const wchar_t* message, const wchar_t* title, AlertIcon icon) override;
    HWND OwnerWindow() override;
    bool Copying(const wchar_t* entryName, uint64_t done, uint64_t total) override;
    void CopyEnded() noexcept override;

    std::vector<SeenAlert> alerts;
    std::vector<SeenCopy> copies;
    // How often the copy ended.
    int copyEnds = 0;
    size_t stopAt = SIZE_MAX;
    // Every pair of lines shown, in order; the last one is what stands.
    std::vector<std::pair<std::wstring, std::wstring>> statusLines;

private:
    SeenAlert& Record(const wchar_t* message, const wchar_t* title, AlertIcon icon);

    std::vector<Answer> answers;
    size_t asked = 0;
};

std::wstring TempFolder();
bool Exists(const std::wstring& path);
std::string ReadFileBytes(const std::wstring& path);
bool WriteFileBytes(const std::wstring& path, const std::string& bytes);
uint64_t LastWriteTime(const std::wstring& path);
DWORD Attributes(const std::wstring& path);
bool RunsOnWine();

// The values of a key by name, REG_SZ data with their stored terminator, REG_DWORD data as
// "dword:" and the number; empty when the key is not there. view KEY_WOW64_64KEY reads the machine's
// 64-bit registry view.
using RegistryContent = std::map<std::wstring, std::wstring>;
RegistryContent RegistryValues(HKEY hive, const std::wstring& path, REGSAM view = 0);
bool KeyPresent(HKEY hive, const std::wstring& path, REGSAM view = 0);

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
