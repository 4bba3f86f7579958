#include "writing/FilePlacement.h"
#include "core/Handles.h"
#include <shlobj.h>
#include "core/Error.h"
#include "core/Wow64.h"
#include "files/File.h"
#include "files/Path.h"
#include "payload/PayloadArchive.h"
#include "writing/FileReplacement.h"

namespace {

const wchar_t kFallbackProgramFiles[] = L"C:\\Program Files\\";
// The text goes out a character at a time; a buffer makes that one write per 64 KiB.
constexpr int32_t kTextBuffer = -64;

// The ProgramFilesDir value of the registry's 64-bit view; null when there is none.
Str NativeProgramFilesOfRegistry()
{
    KeyOwner key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion", 0,
                      KEY_QUERY_VALUE | KEY_WOW64_64KEY, key.Receive()) != ERROR_SUCCESS)
        return Str();
    wchar_t buffer[MAX_PATH + 1] = {};
    DWORD type = 0;
    DWORD bytes = sizeof buffer - sizeof buffer[0];
    if (RegQueryValueExW(key.Get(), L"ProgramFilesDir", nullptr, &type, reinterpret_cast<BYTE*>(buffer),
                         &bytes) != ERROR_SUCCESS ||
        type != REG_SZ)
        return Str();
    Str folder = Str::FromText(buffer);
    return folder.Length() >= 3 ? folder : Str();
}

void SetLastWriteTime(const Str& path, const FILETIME& time)
{
    HandleOwner file(CreateFileW(path.Text(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    if (file.IsValid())
        SetFileTime(file.Get(), nullptr, nullptr, &time);
}

}  // namespace

void WriteFileReplacing(const Str& destination, const ByteArray& bytes)
{
    FileReplacement replacement(destination, 0);
    replacement.Write(bytes.Data(), uint32_t(bytes.Count()));
    replacement.Complete(&PayloadArchive::lastEntryTime);
}

void WriteTextFileReplacing(const Str& destination, const Str& text)
{
    FileReplacement replacement(destination, kTextBuffer);
    File& output = replacement.Output();
    output.encoding = kEncodingUtf8;
    output.translateNewlines = true;
    output.WriteText(text);
    replacement.Complete(nullptr);
}

void ReplaceFile(const Str& destination, const FILETIME* time, const Str& temporary)
{
    if (!MoveFileExW(temporary.Text(), destination.Text(), MOVEFILE_REPLACE_EXISTING)) {
        DWORD code = GetLastError();
        DeleteFileW(temporary.Text());
        ThrowWinError(code, destination.Text());
    }
    if (time)
        SetLastWriteTime(destination, *time);
}

bool EnsureDirectory(const Str& path)
{
    WIN32_FIND_DATAW found;
    FindOwner find(FindFirstFileW(path.Text(), &found));
    if (find.IsValid())
        return found.dwFileAttributes != 0;
    if (CreateDirectoryW(path.Text(), nullptr))
        return true;
    return GetLastError() == ERROR_ALREADY_EXISTS;
}

bool CreateDirectoryPath(const Str& path, StrArray& created, SECURITY_ATTRIBUTES* outermost)
{
    const wchar_t* text = path.Text();
    int32_t length = path.Length();
    // The levels begin after the drive ("C:\\") or after the server and share ("\\\\server\\share\\").
    int32_t first = 0;
    if (length >= 2 && text[0] == L'\\' && text[1] == L'\\') {
        int32_t separators = 0;
        for (first = 2; first < length && separators < 2; first++)
            separators += text[first] == L'\\' || text[first] == L'/' ? 1 : 0;
    }
    int32_t madeBefore = created.Count();
    for (int32_t end = first; end <= length; end++) {
        if (end < length && text[end] != L'\\' && text[end] != L'/')
            continue;
        if (end == 0 || text[end - 1] == L':' || text[end - 1] == L'\\' || text[end - 1] == L'/')
            continue;
        Str level = Str::FromText(text, end);
        if (GetFileAttributesW(level.Text()) != INVALID_FILE_ATTRIBUTES)
            continue;
        if (!CreateDirectoryW(level.Text(), created.Count() == madeBefore ? outermost : nullptr)) {
            // The caller reports the system's reason, which the clean-up must not replace.
            DWORD code = GetLastError();
            while (created.Count() > madeBefore) {
                RemoveDirectoryW(created.At(created.Count() - 1).Text());
                created.Remove(created.Count() - 1);
            }
            SetLastError(code);
            return false;
        }
        created.Append(level);
    }
    return EnsureDirectory(path);
}

Str ProgramFilesFolder()
{
    wchar_t buffer[MAX_PATH + 1];
    if (!SHGetSpecialFolderPathW(nullptr, buffer, CSIDL_PROGRAM_FILES, FALSE))
        return Str::FromText(kFallbackProgramFiles);
    Str folder = Str::FromText(buffer);
    if (folder.Length() < 2)
        return Str::FromText(kFallbackProgramFiles);
    return WithTrailingSeparator(folder);
}

Str NativeProgramFilesFolder()
{
    wchar_t buffer[MAX_PATH + 1];
    DWORD length = GetEnvironmentVariableW(L"ProgramW6432", buffer, MAX_PATH + 1);
    if (length >= 3 && length <= MAX_PATH)
        return WithTrailingSeparator(Str::FromText(buffer, int32_t(length)));
    Str folder = NativeProgramFilesOfRegistry();
    if (folder.IsNull())
        ThrowWinError(ERROR_PATH_NOT_FOUND, L"ProgramW6432");
    return WithTrailingSeparator(folder);
}

Str AllUsersFolder(bool program64Bit)
{
    return program64Bit && Is64BitWindows() ? NativeProgramFilesFolder() : ProgramFilesFolder();
}
