#include "payload/FileReplacement.h"
#include <ntsecapi.h>
#include "core/Error.h"
#include "payload/FilePlacement.h"

namespace {

// Tries before giving up on unforeseeable names that all exist: only a broken random source gets
// there.
constexpr int kTemporaryNameTries = 8;

// destination, a dot, 16 hexadecimal digits from the system's random source, and "$$".
Str TemporaryName(const Str& destination)
{
    uint8_t random[8];
    if (!RtlGenRandom(random, sizeof random))
        throw InternalError();
    wchar_t suffix[1 + 2 * sizeof random + 2];
    suffix[0] = L'.';
    for (size_t i = 0; i < sizeof random; i++) {
        suffix[1 + 2 * i] = L"0123456789abcdef"[random[i] >> 4];
        suffix[2 + 2 * i] = L"0123456789abcdef"[random[i] & 15];
    }
    suffix[1 + 2 * sizeof random] = L'$';
    suffix[2 + 2 * sizeof random] = L'$';
    return Str::Concat(destination.Text(), destination.Length(), suffix, int32_t(sizeof suffix / sizeof suffix[0]));
}

bool NameExists(const Error& error)
{
    return error.Code() == ERROR_FILE_EXISTS || error.Code() == ERROR_ALREADY_EXISTS;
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

FileReplacement::FileReplacement(const Str& destination, int32_t bufferSize)
    : destination(destination), completed(false)
{
    try {
        file.Open(destination, kFileModeCreateNew, bufferSize);
        return;
    } catch (const Error& error) {
        if (!NameExists(error))
            throw;
    }
    for (int attempt = 1;; attempt++) {
        Str name = TemporaryName(destination);
        try {
            file.Open(name, kFileModeCreateNew, bufferSize);
            temporary = name;
            return;
        } catch (const Error& error) {
            if (!NameExists(error) || attempt == kTemporaryNameTries)
                throw;
        }
    }
}

FileReplacement::~FileReplacement()
{
    if (completed)
        return;
    file.Release();
    DeleteFileW(Replaces() ? temporary.Text() : destination.Text());
}

void FileReplacement::Write(const uint8_t* data, uint32_t count)
{
    while (count > 0) {
        int32_t piece = count > 0x40000000u ? 0x40000000 : int32_t(count);
        file.Write(piece, data);
        data += piece;
        count -= uint32_t(piece);
    }
}

void FileReplacement::Complete(const FILETIME* time)
{
    file.Flush();
    if (time)
        StampWrittenFile(file.Handle(), *time);
    file.Close();
    if (Replaces()) {
        // ReplaceFile deletes the temporary file when the move fails.
        completed = true;
        ReplaceFile(destination, nullptr, temporary);
        return;
    }
    completed = true;
}
