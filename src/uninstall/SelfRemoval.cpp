#include "core/Win32.h"
#include "core/Handles.h"
#include "uninstall/SelfRemoval.h"
#include <wchar.h>
#include "core/Error.h"
#include "core/Format.h"
#include "files/Path.h"
#include "install/UninstallData.h"
#include "uninstall/ParentFolders.h"
#include "uninstall/RemovalRules.h"

namespace {

const wchar_t kSwitch[] = L"/REMOVE-UNINSTALLER";
const wchar_t kJournalSwitch[] = L"/FINISH-JOURNAL";
const wchar_t kFolderPrefix[] = L"Tarnwell-";
// Without the terminating null: the array has 10 elements, the prefix 9 characters.
constexpr int32_t kFolderPrefixLength = int32_t(sizeof kFolderPrefix / sizeof kFolderPrefix[0]) - 1;
constexpr int32_t kFolderAttempts = 100;
// The system unmaps the image a moment after the process is signalled.
constexpr int32_t kDeleteAttempts = 100;
// In milliseconds; with 100 attempts DeleteOriginal gives up after about ten seconds.
constexpr DWORD kDeletePause = 100;

Str TempFolder()
{
    wchar_t path[MAX_PATH + 1] = {};
    DWORD length = GetTempPathW(MAX_PATH + 1, path);
    // A result above MAX_PATH is the size the system wanted, not a length, and the buffer then
    // holds no usable path.
    if (length == 0 || length > MAX_PATH)
        ThrowLastError();
    return WithTrailingSeparator(Str::FromText(path, int32_t(length)));
}

// Creating the folder is also the test that its name is free, so the folder returned did not exist
// before. A taken name moves on to the next number, while another error ends the search at once.
Str MakeFreshFolder()
{
    Str temp = TempFolder();
    // The process id in the upper bits makes processes that start within the same tick begin at
    // different numbers.
    DWORD seed = GetTickCount() ^ (GetCurrentProcessId() << 16);
    for (int32_t attempt = 0; attempt < kFolderAttempts; attempt++) {
        // The mask clears the top bit, so the number is never negative and the name gets no minus
        // sign.
        Str number = StrFormat(L"[]", FormatArg::Int(int32_t((seed + DWORD(attempt)) & 0x7FFFFFFF)));
        Str folder = StrFormat(L"[][][]", FormatArg::Text(temp),
                               FormatArg::Text(kFolderPrefix, kFolderPrefixLength), FormatArg::Text(number));
        if (CreateDirectoryW(folder.Text(), nullptr))
            return folder;
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            ThrowLastError(folder.Text());
    }
    ThrowWinError(ERROR_ALREADY_EXISTS, temp.Text());
}

// Decimal digits only, and no more than maximum.
bool ParseNumber(const Str& text, uint32_t maximum, uint32_t& number)
{
    if (text.IsEmpty() || text.Length() > 10)
        return false;
    uint64_t value = 0;
    for (int32_t i = 0; i < text.Length(); i++) {
        wchar_t c = text.Text()[i];
        if (c < L'0' || c > L'9')
            return false;
        value = value * 10 + uint64_t(c - L'0');
    }
    if (value > maximum)
        return false;
    number = uint32_t(value);
    return true;
}

bool ParseHandle(const Str& text, HANDLE& handle)
{
    uint32_t value = 0;
    if (!ParseNumber(text, UINT32_MAX, value))
        return false;
    handle = reinterpret_cast<HANDLE>(uintptr_t(value));
    return true;
}

void DeleteOriginal(const Str& original)
{
    for (int32_t attempt = 0; attempt < kDeleteAttempts; attempt++) {
        if (DeleteFileW(original.Text()))
            return;
        DWORD code = GetLastError();
        // A file that is already gone counts as deleted; other errors are tried again after the
        // pause.
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
            return;
        Sleep(kDeletePause);
    }
}

// With administrator rights the system deletes both at the next start. Without them, the user's
// next logon does, through the system's command interpreter named by its full path.
void ScheduleOwnRemoval(const Str& self, const Str& folder)
{
    // The file is registered before its folder because the system works in that order and removes
    // a folder only when it is empty. If either call fails, the logon command below takes over.
    if (MoveFileExW(self.Text(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) &&
        MoveFileExW(folder.Text(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT))
        return;
    wchar_t system[MAX_PATH + 1] = {};
    UINT length = GetSystemDirectoryW(system, MAX_PATH + 1);
    if (length == 0 || length > MAX_PATH)
        return;
    // The "&" runs rd whatever del returned, and rd without /s removes the folder only when it is
    // empty.
    Str command =
        StrFormat(L"\"[]\\cmd.exe\" /c del /f /q \"[]\" & rd /q \"[]\"",
                  FormatArg::Text(system, int32_t(length)), FormatArg::Text(self), FormatArg::Text(folder));
    // The folder's number makes the value name differ between pending removals, so one does not
    // overwrite another.
    Str name = Str::Concat(Str::FromText(L"Tarnwell "), FileNameOf(folder));
    KeyOwner key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce", 0,
                        nullptr, 0, KEY_SET_VALUE, nullptr, key.Receive(), nullptr) != ERROR_SUCCESS)
        return;
    // The size is in bytes and includes the terminating null, as REG_SZ data must.
    RegSetValueExW(key.Get(), name.Text(), 0, REG_SZ, reinterpret_cast<const BYTE*>(command.Text()),
                   DWORD(command.Length() + 1) * sizeof(wchar_t));
}

// A folder that StartSelfRemoval made: ours by its prefix, directly in the temporary folder.
bool IsSelfRemovalFolder(const Str& folder)
{
    Str path = NormalizePath(folder.Text());
    // With a final separator left on, FileNameOf would return an empty name and the folder would
    // be turned down.
    if (path.Length() > 0 && path.Text()[path.Length() - 1] == L'\\')
        path = Str::FromText(path.Text(), path.Length() - 1);
    Str name = FileNameOf(path);
    if (name.Length() <= kFolderPrefixLength ||
        _wcsnicmp(name.Text(), kFolderPrefix, size_t(kFolderPrefixLength)) != 0)
        return false;
    // TempFolder throws when the system gives no path; the folder then counts as not ours and
    // nothing is deleted.
    try {
        return SamePath(FolderOf(path), TempFolder());
    } catch (const Error&) {
        return false;
    }
}

// Makes a fresh folder under the temporary folder, copies self into it and starts the copy with
// the switch, the handle of this process for it to wait for, self's path and the rest. Nothing is
// left behind when it fails.
void StartCopy(const Str& self, const wchar_t* switchName, const Str& rest)
{
    Str folder = MakeFreshFolder();
    Str copy = StrFormat(L"[]\\[]", FormatArg::Text(folder), FormatArg::Text(FileNameOf(self)));
    if (!CopyFileW(self.Text(), copy.Text(), TRUE)) {
        DWORD code = GetLastError();
        RemoveDirectoryW(folder.Text());
        ThrowWinError(code, copy.Text());
    }
    HandleOwner original;
    if (!DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), original.Receive(),
                         SYNCHRONIZE, TRUE, 0)) {
        DWORD code = GetLastError();
        DeleteFileW(copy.Text());
        RemoveDirectoryW(folder.Text());
        ThrowWinError(code);
    }
    Str commandLine = StrFormat(L"\"[]\" [] [] \"[]\" []", FormatArg::Text(copy),
                                FormatArg::Text(switchName, int32_t(wcslen(switchName))),
                                FormatArg::Int(int32_t(reinterpret_cast<uintptr_t>(original.Get()))),
                                FormatArg::Text(self), FormatArg::Text(rest));
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    // The copy needs the handle of this process to wait for; it inherits nothing else of ours
    // that matters, since our other handles are not inheritable.
    if (!CreateProcessW(copy.Text(), commandLine.Buffer(), nullptr, nullptr, TRUE, 0, nullptr, folder.Text(),
                        &startup, &process)) {
        DWORD code = GetLastError();
        DeleteFileW(copy.Text());
        RemoveDirectoryW(folder.Text());
        ThrowWinError(code, copy.Text());
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

// The copy's own file and folder, which it cannot delete while it runs.
void ScheduleCopyRemoval(const Str& self)
{
    Str folder = FolderOf(self);
    ScheduleOwnRemoval(self, Str::FromText(folder.Text(), folder.Length() - 1));
}

}  // namespace

void StartSelfRemoval(const Str& self, int32_t createdParentFolders)
{
    StartCopy(self, kSwitch, StrFormat(L"[]", FormatArg::Int(createdParentFolders)));
}

void StartJournalCompletion(const Str& self, const Str& dataFile, bool silent)
{
    StartCopy(self, kJournalSwitch, StrFormat(silent ? L"\"[]\" /S" : L"\"[]\"", FormatArg::Text(dataFile)));
}

bool IsSelfRemovalCommand(const StrArray& arguments)
{
    return arguments.Count() == 4 && arguments.At(0).EqualsIgnoreCase(kSwitch);
}

void RunSelfRemoval(const Str& self, const StrArray& arguments) noexcept
{
    try {
        HANDLE handle = nullptr;
        uint32_t createdParentFolders = 0;
        if (!IsSelfRemovalCommand(arguments) || !ParseHandle(arguments.At(1), handle) ||
            !ParseNumber(arguments.At(3), kMostCreatedParentFolders, createdParentFolders))
            return;
        Str originalPath = arguments.At(2);
        Str folder = FolderOf(self);
        if (!IsSelfRemovalFolder(folder) ||
            !FileNameOf(originalPath).EqualsIgnoreCase(FileNameOf(self).Text()))
            return;
        HandleOwner original(handle);
        WaitForSingleObject(original.Get(), INFINITE);
        DeleteOriginal(originalPath);
        Str originalFolder = FolderOf(originalPath);
        if (RemoveDirectoryW(originalFolder.Text()))
            RemoveCreatedParentFolders(originalFolder, int32_t(createdParentFolders), ProtectedFolders());
        ScheduleCopyRemoval(self);
    } catch (...) {
        // Nobody is left to tell: the uninstallation itself is over.
    }
}

bool IsJournalCompletionCommand(const StrArray& arguments)
{
    return (arguments.Count() == 4 || (arguments.Count() == 5 && arguments.At(4).EqualsIgnoreCase(L"/S"))) &&
           arguments.At(0).EqualsIgnoreCase(kJournalSwitch);
}

bool AwaitOriginal(const Str& self, const StrArray& arguments, JournalCompletion& completion) noexcept
{
    try {
        HANDLE handle = nullptr;
        if (!IsJournalCompletionCommand(arguments) || !ParseHandle(arguments.At(1), handle))
            return false;
        completion.original = arguments.At(2);
        completion.dataFile = arguments.At(3);
        completion.silent = arguments.Count() == 5;
        if (!IsSelfRemovalFolder(FolderOf(self)) ||
            !FileNameOf(completion.original).EqualsIgnoreCase(FileNameOf(self).Text()))
            return false;
        HandleOwner original(handle);
        WaitForSingleObject(original.Get(), INFINITE);
        return true;
    } catch (...) {
        return false;
    }
}

void LeaveAfterJournal(const Str& self) noexcept
{
    try {
        ScheduleCopyRemoval(self);
    } catch (...) {
    }
}

int32_t RestartOriginal(const Str& self, const JournalCompletion& completion) noexcept
{
    DWORD code = 1;
    try {
        Str commandLine =
            StrFormat(completion.silent ? L"\"[]\" \"[]\" /S" : L"\"[]\" \"[]\"",
                      FormatArg::Text(completion.original), FormatArg::Text(completion.dataFile));
        STARTUPINFOW startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process = {};
        // From the copy's folder: the uninstallation removes the installation folder, which the
        // started process would otherwise hold as its current folder.
        Str folder = FolderOf(self);
        if (CreateProcessW(completion.original.Text(), commandLine.Buffer(), nullptr, nullptr, FALSE, 0,
                           nullptr, folder.Text(), &startup, &process)) {
            HandleOwner thread(process.hThread);
            HandleOwner started(process.hProcess);
            WaitForSingleObject(started.Get(), INFINITE);
            if (!GetExitCodeProcess(started.Get(), &code))
                code = 1;
        }
    } catch (...) {
    }
    LeaveAfterJournal(self);
    return int32_t(code);
}
