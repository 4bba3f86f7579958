// The calls of the Windows interface that the fuzz targets reach, on the build machine: texts
// compare and map case by the letters of Latin-1 and Latin Extended-A (the Polish ones among
// them), and the folders are those of a pretend 64-bit system whose user is "user". The pieces of
// the installer that the targets never reach (reading files and the payload) end the run.
#include "core/Win32.h"
#include <knownfolders.h>
#include <shlobj.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "settings/InstallContext.h"
#include "files/File.h"
#include "payload/PayloadArchive.h"
#include "writing/FilePlacement.h"

namespace {

// One plain variable serves every thread, where the system keeps a code for each. A successful
// call here leaves it untouched, so it means something only right after a call that reported
// failure.
DWORD gLastError;

wchar_t Upper(wchar_t c)
{
    // 0xF7 is the division sign and has no case. 0xFF stays as it is, because its capital lies at
    // 0x178, not 0x20 lower.
    if ((c >= L'a' && c <= L'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return wchar_t(c - 0x20);
    // In this block the two cases are neighbours, and the capital is usually the even one. From
    // 0x139 to 0x148 and from 0x179 to 0x17E it is the odd one: 0x105 gives 0x104, but 0x142 gives
    // 0x141. The three excluded letters have no neighbour to pair with and would otherwise be
    // mapped to an unrelated one.
    if (c >= 0x100 && c <= 0x17F && c != 0x138 && c != 0x149 && c != 0x17F) {
        bool oddIsUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        return oddIsUpper ? ((c & 1) ? c : wchar_t(c - 1)) : ((c & 1) ? wchar_t(c - 1) : c);
    }
    return c;
}

// Inverts Upper by trial instead of holding a second set of ranges, so the two cannot disagree.
// 0x141 fails the step of 0x20, since Upper(0x161) is 0x160, then matches the step of 1, since
// Upper(0x142) is 0x141. A character that fits neither step has no lower case here and comes back
// unchanged.
wchar_t Lower(wchar_t c)
{
    wchar_t upper = Upper(c);
    if (upper != c)
        return c;
    if (Upper(wchar_t(c + 0x20)) == c)
        return wchar_t(c + 0x20);
    if (Upper(wchar_t(c + 1)) == c)
        return wchar_t(c + 1);
    return c;
}

int Length(const wchar_t* text, int length)
{
    return length < 0 ? int(HostWcslen(text)) : length;
}

// Copies text into a buffer of size units with its terminator: the length, or the size needed
// when it does not fit, as the system's folder calls answer.
DWORD Answer(const wchar_t* text, wchar_t* buffer, DWORD size)
{
    DWORD length = DWORD(HostWcslen(text));
    // The terminator counts towards the space needed but not towards the length returned on
    // success. For "C:\Windows", 10 units long, a size of 11 returns 10, while a size of 10
    // returns 11 and writes nothing. A caller therefore knows the copy succeeded when the result
    // is below its size.
    if (!buffer || length + 1 > size)
        return length + 1;
    HostWmemcpy(buffer, text, length + 1);
    return length;
}

struct Folder {
    int csidl;
    const wchar_t* path;
};

// The plain and the X86 identifiers share a path, as a 32-bit process sees them on a 64-bit
// system. The 64-bit program folders come only from GetEnvironmentVariableW.
const Folder kFolders[] = {
    {CSIDL_PROGRAM_FILES, L"C:\\Program Files (x86)"},
    {CSIDL_PROGRAM_FILESX86, L"C:\\Program Files (x86)"},
    {CSIDL_PROGRAM_FILES_COMMON, L"C:\\Program Files (x86)\\Common Files"},
    {CSIDL_PROGRAM_FILES_COMMONX86, L"C:\\Program Files (x86)\\Common Files"},
    {CSIDL_PROFILE, L"C:\\Users\\user"},
    {CSIDL_APPDATA, L"C:\\Users\\user\\AppData\\Roaming"},
    {CSIDL_LOCAL_APPDATA, L"C:\\Users\\user\\AppData\\Local"},
    {CSIDL_COMMON_APPDATA, L"C:\\ProgramData"},
    {CSIDL_DESKTOPDIRECTORY, L"C:\\Users\\user\\Desktop"},
    {CSIDL_COMMON_DESKTOPDIRECTORY, L"C:\\Users\\Public\\Desktop"},
    {CSIDL_PERSONAL, L"C:\\Users\\user\\Documents"},
    {CSIDL_COMMON_DOCUMENTS, L"C:\\Users\\Public\\Documents"},
    {CSIDL_STARTMENU, L"C:\\Users\\user\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu"},
    {CSIDL_COMMON_STARTMENU, L"C:\\ProgramData\\Microsoft\\Windows\\Start Menu"},
    {CSIDL_MYPICTURES, L"C:\\Users\\user\\Pictures"},
    {CSIDL_MYMUSIC, L"C:\\Users\\user\\Music"},
    {CSIDL_MYVIDEO, L"C:\\Users\\user\\Videos"},
    {CSIDL_FAVORITES, L"C:\\Users\\user\\Favorites"},
};

}  // namespace

size_t HostWcslen(const wchar_t* text)
{
    size_t length = 0;
    while (text[length])
        length++;
    return length;
}

// Compares all count units, going on past a NUL, unlike HostWcsncmp, which stops at one.
int HostWmemcmp(const wchar_t* a, const wchar_t* b, size_t count)
{
    for (size_t i = 0; i < count; i++)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    return 0;
}

int HostWcsncmp(const wchar_t* a, const wchar_t* b, size_t count)
{
    for (size_t i = 0; i < count; i++) {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
        // Both units are equal at this point, so testing one finds the end of both texts.
        if (!a[i])
            return 0;
    }
    return 0;
}

// Folds to lower case, while CompareStringW folds to upper. Equality agrees, but order may not:
// "_" (0x5F) sorts before "a" (0x61) here and after "A" (0x41) there. Do not mix the two on one
// sorted list.
int HostWcsnicmp(const wchar_t* a, const wchar_t* b, size_t count)
{
    for (size_t i = 0; i < count; i++) {
        wchar_t x = Lower(a[i]);
        wchar_t y = Lower(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
        if (!x)
            return 0;
    }
    return 0;
}

int HostWcsicmp(const wchar_t* a, const wchar_t* b)
{
    // The largest count stands for no limit; the terminators end the comparison.
    return HostWcsnicmp(a, b, size_t(-1));
}

wchar_t* HostWmemchr(const wchar_t* text, wchar_t c, size_t count)
{
    for (size_t i = 0; i < count; i++)
        if (text[i] == c)
            return const_cast<wchar_t*>(text + i);
    return nullptr;
}

wchar_t* HostWmemcpy(wchar_t* target, const wchar_t* source, size_t count)
{
    // The count is in units, the move in bytes. Overlapping ranges are allowed.
    memmove(target, source, count * sizeof(wchar_t));
    return target;
}

DWORD GetLastError()
{
    return gLastError;
}

void SetLastError(DWORD code)
{
    gLastError = code;
}

// Orders by code unit after folding, without the system's linguistic rules; the locale and other
// flags are ignored. Explicit lengths let a NUL take part like any unit, and a text that is a
// prefix of the other is the lesser.
int CompareStringW(LCID, DWORD flags, LPCWSTR a, int lengthA, LPCWSTR b, int lengthB)
{
    lengthA = Length(a, lengthA);
    lengthB = Length(b, lengthB);
    for (int i = 0; i < lengthA && i < lengthB; i++) {
        wchar_t x = (flags & NORM_IGNORECASE) ? Upper(a[i]) : a[i];
        wchar_t y = (flags & NORM_IGNORECASE) ? Upper(b[i]) : b[i];
        if (x != y)
            return x < y ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
    }
    return lengthA == lengthB ? CSTR_EQUAL : lengthA < lengthB ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
}

// Each unit maps to exactly one unit, so the result is as long as the source and may overwrite it
// in place. No terminator is added, even when the source length is negative. A target that is too
// short gets nothing and yields 0.
int LCMapStringW(LCID, DWORD flags, LPCWSTR source, int sourceLength, LPWSTR target, int targetLength)
{
    sourceLength = Length(source, sourceLength);
    if (targetLength < sourceLength)
        return 0;
    for (int i = 0; i < sourceLength; i++)
        target[i] = (flags & LCMAP_UPPERCASE) ? Upper(source[i]) : Lower(source[i]);
    return sourceLength;
}

LANGID GetUserDefaultUILanguage()
{
    return 0x415;
}

// Nothing exists on the pretend system: the rules are checked on the text alone.
DWORD GetFileAttributesW(LPCWSTR)
{
    gLastError = ERROR_FILE_NOT_FOUND;
    return INVALID_FILE_ATTRIBUTES;
}

DWORD GetLongPathNameW(LPCWSTR, LPWSTR, DWORD)
{
    gLastError = ERROR_FILE_NOT_FOUND;
    return 0;
}

UINT GetWindowsDirectoryW(LPWSTR buffer, UINT size)
{
    return Answer(L"C:\\Windows", buffer, size);
}

UINT GetSystemDirectoryW(LPWSTR buffer, UINT size)
{
    return Answer(L"C:\\Windows\\system32", buffer, size);
}

UINT GetSystemWow64DirectoryW(LPWSTR buffer, UINT size)
{
    return Answer(L"C:\\Windows\\SysWOW64", buffer, size);
}

DWORD GetTempPathW(DWORD size, LPWSTR buffer)
{
    // Unlike the other folders, the temporary one ends in a separator, as the system returns it.
    return Answer(L"C:\\Users\\user\\AppData\\Local\\Temp\\", buffer, size);
}

DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size)
{
    if (HostWcsicmp(name, L"ProgramW6432") == 0)
        return Answer(L"C:\\Program Files", buffer, size);
    if (HostWcsicmp(name, L"CommonProgramW6432") == 0)
        return Answer(L"C:\\Program Files\\Common Files", buffer, size);
    if (HostWcsicmp(name, L"OneDrive") == 0)
        return Answer(L"C:\\Users\\user\\OneDrive", buffer, size);
    gLastError = 203;
    return 0;
}

HRESULT SHGetFolderPathW(HWND, int csidl, HANDLE, DWORD, LPWSTR path)
{
    for (const Folder& folder : kFolders) {
        // The low byte is the folder; higher bits carry flags such as CSIDL_FLAG_CREATE, which
        // must not spoil the match.
        if (folder.csidl == (csidl & 0xFF)) {
            // The call passes no size, so the caller's buffer must hold MAX_PATH units. A path
            // added to the table has to fit, because the answer is not checked.
            Answer(folder.path, path, MAX_PATH);
            return S_OK;
        }
    }
    return E_FAIL;
}

// Any identifier other than the two compared gets the public downloads folder, not a failure. The
// caller owns the text and releases it with CoTaskMemFree, which matches the malloc here.
HRESULT SHGetKnownFolderPath(REFKNOWNFOLDERID id, DWORD, HANDLE, PWSTR* path)
{
    const wchar_t* folder = memcmp(&id, &FOLDERID_Downloads, sizeof id) == 0 ? L"C:\\Users\\user\\Downloads"
                            : memcmp(&id, &FOLDERID_SkyDrive, sizeof id) == 0
                                ? L"C:\\Users\\user\\OneDrive"
                                : L"C:\\Users\\Public\\Downloads";
    size_t length = HostWcslen(folder);
    *path = static_cast<wchar_t*>(malloc((length + 1) * sizeof(wchar_t)));
    HostWmemcpy(*path, folder, length + 1);
    return S_OK;
}

void CoTaskMemFree(LPVOID memory)
{
    free(memory);
}

void* LocalFree(void* memory)
{
    free(memory);
    return nullptr;
}

int _snwprintf(wchar_t* buffer, size_t count, const wchar_t* format, ...)
{
    // Only "%g" is asked for; formatted in bytes and widened.
    if (HostWcslen(format) != 2 || format[0] != L'%' || format[1] != L'g')
        abort();
    va_list arguments;
    va_start(arguments, format);
    char narrow[64];
    int written = vsnprintf(narrow, sizeof narrow, "%g", arguments);
    va_end(arguments);
    // Follows the Windows contract, not the C one: a result longer than count gives -1, and one of
    // exactly count units is left without a terminator. "0.5" with a count of 3 returns 3
    // unterminated; with 4 it is terminated.
    if (written < 0 || size_t(written) > count)
        return -1;
    for (int i = 0; i < written; i++)
        buffer[i] = wchar_t(narrow[i]);
    if (size_t(written) < count)
        buffer[written] = 0;
    return written;
}

// Never reached by the targets.
BOOL SHGetPathFromIDListW(LPCITEMIDLIST, LPWSTR)
{
    abort();
}

HRESULT SHGetSpecialFolderLocation(HWND, int, LPITEMIDLIST*)
{
    abort();
}

// Only defined here, with nothing filled in, so code that reads it sees its initial state.
InstallContext gInstall;

Str AllUsersFolder(bool)
{
    abort();
}

// Ending the run, rather than returning an empty result, makes it show at once when a change lets
// a target reach the payload or a file.
void PayloadArchive::Open()
{
    abort();
}

Str PayloadArchive::ReadText(const wchar_t*)
{
    abort();
}

void File::Open(const Str&, int, int)
{
    abort();
}

int64_t File::Size()
{
    abort();
}

int32_t File::Read(int32_t, void*)
{
    abort();
}

void File::Close()
{
    abort();
}

void File::Release() noexcept
{
    abort();
}
