/*
 * Keeps one process-wide log handle and turns each event of a run into a time-stamped UTF-8 entry.
 * Write does nothing until Open has succeeded, and again after Close. Each entry goes out as
 * several small writes straight to the file, whose results are ignored, so a failed write doesn't
 * reach the caller. LoggedProgress sits between the engine and the real view: it logs statuses,
 * questions, answers and messages, then hands each call to the inner object, whose answers it
 * returns unchanged.
 */
#include "core/Win32.h"
#include "install/InstallLog.h"
#include <string.h>
#include <new>
#include <wchar.h>
#include "core/ErrorMessage.h"
#include "core/Handles.h"

namespace {

HandleOwner gLog;

void WriteUtf8(const wchar_t* text, int32_t length) noexcept
{
    if (length <= 0)
        return;
    // The first call only measures. With an explicit length no terminator is counted, so none ends
    // up in the file.
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return;
    char* buffer = new (std::nothrow) char[size_t(bytes)];
    if (!buffer)
        return;
    WideCharToMultiByte(CP_UTF8, 0, text, length, buffer, bytes, nullptr, nullptr);
    DWORD written = 0;
    WriteFile(gLog.Get(), buffer, DWORD(bytes), &written, nullptr);
    delete[] buffer;
}

void WriteAscii(const char* text) noexcept
{
    DWORD written = 0;
    WriteFile(gLog.Get(), text, DWORD(strlen(text)), &written, nullptr);
}

}  // namespace

void InstallLog::Open(const Str& path, bool append)
{
    // Closing first means that a failed open leaves no log open, and later writes are dropped.
    Close();
    // Write sharing lets a second process hold the same file open. OPEN_ALWAYS keeps the old
    // content but starts at offset 0; Write moves to the end.
    HANDLE file = CreateFileW(path.Text(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              append ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        ThrowLastError(path.Text());
    *gLog.Receive() = file;
}

void InstallLog::Close() noexcept
{
    if (gLog.IsValid())
        CloseHandle(gLog.Get());
    *gLog.Receive() = nullptr;
}

bool InstallLog::IsOpen() noexcept
{
    return gLog.IsValid();
}

namespace {

// "2024-03-01 09:05:07 " by hand: the runtime's C99 formatter, which snprintf brings in with its
// floating-point conversions, would add 23 KB to the installer.
struct Stamp {
    // 20 characters, the trailing space included, and the terminator.
    char text[21];
};

// Fills from the right, padding with zeros: 7 in two digits gives "07". No terminator is written,
// so the template's separators survive.
void PutDigits(char* at, unsigned value, int digits)
{
    for (int i = digits - 1; i >= 0; i--, value /= 10)
        at[i] = char('0' + value % 10);
}

Stamp TimeStamp(const SYSTEMTIME& time)
{
    Stamp stamp = {"0000-00-00 00:00:00 "};
    PutDigits(stamp.text, time.wYear % 10000, 4);
    PutDigits(stamp.text + 5, time.wMonth, 2);
    PutDigits(stamp.text + 8, time.wDay, 2);
    PutDigits(stamp.text + 11, time.wHour, 2);
    PutDigits(stamp.text + 14, time.wMinute, 2);
    PutDigits(stamp.text + 17, time.wSecond, 2);
    return stamp;
}

}  // namespace

void InstallLog::Write(const wchar_t* kind, const wchar_t* text) noexcept
{
    if (!IsOpen())
        return;
    // An elevated copy may have written to the same file meanwhile.
    LARGE_INTEGER end = {};
    SetFilePointerEx(gLog.Get(), end, nullptr, FILE_END);
    SYSTEMTIME now;
    GetLocalTime(&now);
    WriteAscii(TimeStamp(now).text);
    WriteUtf8(kind, int32_t(wcslen(kind)));
    WriteAscii(": ");
    const wchar_t* line = text ? text : L"";
    // "a\nb" becomes "a", a line break, four spaces and "b"; the last piece has no newline and
    // ends the loop.
    for (;;) {
        const wchar_t* end = wcschr(line, L'\n');
        WriteUtf8(line, end ? int32_t(end - line) : int32_t(wcslen(line)));
        if (!end)
            break;
        WriteAscii("\r\n    ");
        line = end + 1;
    }
    WriteAscii("\r\n");
}

void InstallLog::WriteError(const Error& error) noexcept
{
    if (!IsOpen())
        return;
    // Building the texts can throw, and an exception leaving this noexcept function would end the
    // process. The fallback needs only literals.
    try {
        Str message = ErrorMessage(error);
        Str code = Str::FromInt(error.Code());
        const wchar_t* pieces[] = {message.IsEmpty() ? L"out of memory" : message.Text(), L" (code ",
                                   code.Text(), L")", nullptr};
        Write(L"error", Str::Join(pieces).Text());
    } catch (...) {
        Write(L"error", L"out of memory");
    }
}

Str ButtonLabel(const wchar_t* buttons, int position)
{
    const wchar_t* item = buttons ? buttons : L"";
    // For "+Retry|-Cancel", position 1 steps past one bar to "-Cancel"; position 2 runs out of
    // bars and leaves null.
    for (int i = 0; i < position && item; i++) {
        item = wcschr(item, L'|');
        if (item)
            item++;
    }
    if (position < 0 || !item || !*item)
        return Str::FromText(L"(none)");
    while (*item == L'+' || *item == L'-')
        item++;
    const wchar_t* end = wcschr(item, L'|');
    if (!end)
        end = item + wcslen(item);
    // The label as the button shows it: a keyboard letter's "&" goes, "&&" stands for "&".
    Str label = Str::Allocate(int32_t(end - item));
    int32_t length = 0;
    for (const wchar_t* c = item; c < end; c++) {
        // Drops an "&" and copies whatever follows, so "&&" yields one "&". An "&" at the very end
        // is kept.
        if (*c == L'&' && c + 1 < end)
            c++;
        label.Buffer()[length++] = *c;
    }
    return Str::FromText(label.Text(), length);
}

void LoggedProgress::SetStatus(const wchar_t* text, const wchar_t* detail)
{
    if (detail && *detail) {
        const wchar_t* pieces[] = {text, L"\n", detail, nullptr};
        InstallLog::Write(L"status", Str::Join(pieces).Text());
    } else {
        InstallLog::Write(L"status", text);
    }
    inner.SetStatus(text, detail);
}

int LoggedProgress::Ask(const wchar_t* message, const wchar_t* title, const wchar_t* buttons, AlertIcon icon)
{
    // Logged before the call, so the question is on record even while the user hasn't answered.
    InstallLog::Write(L"question", message);
    int answer = inner.Ask(message, title, buttons, icon);
    InstallLog::Write(L"answer", ButtonLabel(buttons, answer).Text());
    return answer;
}

void LoggedProgress::Tell(const wchar_t* message, const wchar_t* title, AlertIcon icon)
{
    InstallLog::Write(L"message", message);
    inner.Tell(message, title, icon);
}

HWND LoggedProgress::OwnerWindow()
{
    return inner.OwnerWindow();
}

bool LoggedProgress::Copying(const wchar_t* entryName, uint64_t done, uint64_t total)
{
    return inner.Copying(entryName, done, total);
}

void LoggedProgress::CopyEnded() noexcept
{
    inner.CopyEnded();
}
