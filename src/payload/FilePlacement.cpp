#include "payload/FilePlacement.h"
#include "core/Handles.h"
#include <shlobj.h>
#include "core/Error.h"
#include "files/File.h"
#include "payload/PayloadArchive.h"

namespace {

const wchar_t kTemporarySuffix[] = L"$$";
const wchar_t kFallbackProgramFiles[] = L"C:\\Program Files\\";

Str TemporaryName(const Str& destination)
{
    return Str::Concat(destination.Text(), destination.Length(), kTemporarySuffix, 2);
}

void SetLastWriteTime(const Str& path, const FILETIME& time)
{
    HandleOwner file(CreateFileW(path.Text(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    if (file.IsValid())
        SetFileTime(file.Get(), nullptr, nullptr, &time);
}

// The last-write time and plain attributes, set on the handle that wrote the bytes: the file
// system keeps a time set this way when the handle is closed, and the move keeps it too, so the
// destination needs no second open. Creation and access times stay as the system set them (zero
// means "leave it"). A failure is ignored, as a time that could not be set always was: the bytes
// are complete either way, and the close is still checked.
void StampWrittenFile(HANDLE file, const FILETIME& time)
{
    FILE_BASIC_INFO info = {};
    info.LastWriteTime.LowPart = time.dwLowDateTime;
    info.LastWriteTime.HighPart = LONG(time.dwHighDateTime);
    info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    SetFileInformationByHandle(file, FileBasicInfo, &info, sizeof info);
}

}  // namespace

// The File is a local of the try block, so its handle is closed before the handler deletes the
// temporary file.
void WriteFileReplacing(const Str& destination, const ByteArray& bytes)
{
    Str temporary = TemporaryName(destination);
    try {
        File file = File::CreateBinary(temporary.Text());
        file.Write(bytes.Count(), bytes.Data());
        StampWrittenFile(file.Handle(), PayloadArchive::lastEntryTime);
        file.Close();
    } catch (...) {
        DeleteFileW(temporary.Text());
        throw;
    }
    ReplaceFile(destination, nullptr, temporary);
}

void WriteTextFileReplacing(const Str& destination, const Str& text)
{
    Str temporary = TemporaryName(destination);
    try {
        File file = File::CreateText(temporary);
        file.WriteText(text);
        file.Close();
    } catch (...) {
        DeleteFileW(temporary.Text());
        throw;
    }
    ReplaceFile(destination, nullptr, temporary);
}

void ReplaceFile(const Str& destination, const FILETIME* time, const Str& temporary)
{
    if (!MoveFileExW(temporary.Text(), destination.Text(), MOVEFILE_REPLACE_EXISTING)) {
        // Saved first because DeleteFileW can overwrite the thread's last error.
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
    // An existing folder given with a trailing backslash ends up here, since FindFirstFileW does
    // not accept such a path.
    return GetLastError() == ERROR_ALREADY_EXISTS;
}

bool CreateDirectoryPath(const Str& path, StrArray& created)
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
        if (!CreateDirectoryW(level.Text(), nullptr)) {
            while (created.Count() > madeBefore) {
                RemoveDirectoryW(created.At(created.Count() - 1).Text());
                created.Remove(created.Count() - 1);
            }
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
    // Adding another backslash here would double it.
    if (folder.Text()[folder.Length() - 1] == L'\\')
        return folder;
    return Str::Concat(folder.Text(), folder.Length(), L"\\", 1);
}
