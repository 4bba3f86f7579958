#include "core/Win32.h"
#include "install/InstallLog.h"
#include <string.h>
#include <new>
#include <wchar.h>
#include "core/ErrorMessage.h"
#include "core/Format.h"
#include "core/Handles.h"
#include "install/DestinationRule.h"
#include "install/InstallTexts.h"
#include "payload/format/EntryName.h"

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

namespace {

struct LogFaultText {
    LogFault fault;
    UiText text;
};

const LogFaultText kLogFaultTexts[] = {
    {LogFault::Device, kLogIsDevice},
    {LogFault::Folder, kLogIsFolder},
    {LogFault::Link, kLogIsLink},
    {LogFault::Foreign, kLogIsForeign},
};

[[noreturn]] void RefuseLog(const Str& path, LogFault fault)
{
    const wchar_t* reason = L"";
    for (const LogFaultText& entry : kLogFaultTexts)
        if (entry.fault == fault)
            reason = entry.text.Text();
    Str message = StrFormat(kLogRefused.Text(), FormatArg::Text(path),
                            FormatArg::Text(reason, int32_t(wcslen(reason))));
    throw ComposedError(message.Text());
}

// Compared ignoring case, a slash standing for a backslash, as Windows reads the prefixes.
bool StartsWith(const wchar_t* text, const wchar_t* prefix)
{
    for (; *prefix; text++, prefix++) {
        wchar_t c = *text == L'/' ? L'\\' : *text;
        if (ToUpperChar(c) != ToUpperChar(*prefix))
            return false;
    }
    return true;
}

// What the handle opened, checked on the file itself rather than on the path's text.
LogFault CheckOpenedLog(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(file, &information))
        ThrowLastError();
    if (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return LogFault::Link;
    if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return LogFault::Folder;
    if (GetFileType(file) != FILE_TYPE_DISK)
        return LogFault::Device;
    // A hard link may be another name of a file of the system's that its user may not write.
    if (information.nNumberOfLinks > 1)
        return LogFault::Link;
    return LogFault::None;
}

// Every log begins with the start entry of its first run: a time stamp and "start: ".
bool BeginsAsLog(HANDLE file)
{
    constexpr DWORD kStampLength = 20;
    char head[kStampLength + 8] = {};
    DWORD read = 0;
    if (!ReadFile(file, head, sizeof head - 1, &read, nullptr) || read != sizeof head - 1)
        return false;
    for (DWORD i = 0; i < kStampLength; i++) {
        char expected = "0000-00-00 00:00:00 "[i];
        bool digit = head[i] >= '0' && head[i] <= '9';
        if (expected == '0' ? !digit : head[i] != expected)
            return false;
    }
    return strcmp(head + kStampLength, "start: ") == 0;
}

}  // namespace

LogFault CheckLogPathForm(const Str& path)
{
    const wchar_t* text = path.Text();
    // "\\?\" passes only before a drive or a share; everything else there, and all of "\\.\" and
    // the native "\??\", names devices and the system's own objects.
    bool longForm = StartsWith(text, L"\\\\?\\");
    bool longFile = longForm && (StartsWith(text + 4, L"UNC\\") ||
                                 (text[4] && text[5] == L':' && (text[6] == L'\\' || text[6] == L'/')));
    if ((longForm && !longFile) || StartsWith(text, L"\\\\.\\") || StartsWith(text, L"\\??\\"))
        return LogFault::Device;
    const wchar_t* name = text;
    for (const wchar_t* at = text; *at; at++)
        if (*at == L'\\' || *at == L'/' || *at == L':')
            name = at + 1;
    auto check =
        ArchiveFormat::CheckEntryName(reinterpret_cast<const char16_t*>(name), uint32_t(wcslen(name)));
    return check == ArchiveFormat::EntryNameCheck::DeviceName ? LogFault::Device : LogFault::None;
}

// The log is never truncated: another file of the same name is refused instead, because the one
// thing known of it is that it is not ours, and it may be a file that its owner or the system
// needs, reached with the rights of the elevated copy. An earlier log is continued, as the copy
// continues its parent's.
void InstallLog::Open(const Str& path)
{
    Close();
    LogFault fault = CheckLogPathForm(path);
    uint32_t attributes = ItemAttributes(path);
    if (fault == LogFault::None && attributes != INVALID_FILE_ATTRIBUTES)
        fault = IsLink(attributes)                      ? LogFault::Link
                : attributes & FILE_ATTRIBUTE_DIRECTORY ? LogFault::Folder
                                                        : LogFault::None;
    if (fault != LogFault::None)
        RefuseLog(path, fault);
    HandleOwner file(CreateFileW(path.Text(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                 FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
    if (!file.IsValid())
        ThrowLastError(path.Text());
    fault = CheckOpenedLog(file.Get());
    if (fault == LogFault::None && existed && !BeginsAsLog(file.Get()))
        fault = LogFault::Foreign;
    if (fault != LogFault::None)
        RefuseLog(path, fault);
    *gLog.Receive() = file.Release();
}

void InstallLog::Close() noexcept
{
    gLog.Close();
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

Str ButtonLabel(const wchar_t* buttonList, int position)
{
    const wchar_t* item = buttonList ? buttonList : L"";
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

Choice LoggedProgress::Ask(const wchar_t* message, const wchar_t* title, const ButtonList& buttonList,
                           AlertIcon icon)
{
    InstallLog::Write(L"question", message);
    Choice choice = inner.Ask(message, title, buttonList, icon);
    InstallLog::Write(L"answer", ButtonLabel(buttonList.texts.Text(), buttonList.PositionOf(choice)).Text());
    return choice;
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
