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

}  // namespace

// The File is a local of the try block, so its handle is closed before the handler deletes the
// temporary file.
void WriteFileReplacing(const Str& destination, const ByteArray& bytes)
{
    Str temporary = TemporaryName(destination);
    try {
        File file = File::CreateBinary(temporary.Text());
        file.Write(bytes.Count(), bytes.Data());
        file.Close();
    } catch (...) {
        DeleteFileW(temporary.Text());
        throw;
    }
    ReplaceFile(destination, &PayloadArchive::lastEntryTime, temporary);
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

Str ProgramFilesFolder()
{
    wchar_t buffer[MAX_PATH + 1];
    if (!SHGetSpecialFolderPathW(nullptr, buffer, CSIDL_PROGRAM_FILES, FALSE))
        return Str::FromText(kFallbackProgramFiles);
    Str folder = Str::FromText(buffer);
    if (folder.Length() < 2)
        return Str::FromText(kFallbackProgramFiles);
    if (folder.Text()[folder.Length() - 1] == L'\\')
        return folder;
    return Str::Concat(folder.Text(), folder.Length(), L"\\", 1);
}
