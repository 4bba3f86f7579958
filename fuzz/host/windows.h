#pragma once
// The part of the Windows interface that the parsers and the removal rules use, for building them
// on the build machine with a 16-bit wchar_t (-fshort-wchar). HostShim.cpp implements the calls:
// text comparison and case mapping for ASCII and Latin letters, and fixed answers for the folders
// of a pretend system. Nothing here is a model of Windows beyond what the fuzz targets need.
#include <stddef.h>
#include <stdint.h>
#include <wchar.h>
#include "HostText.h"

typedef uint32_t DWORD;
typedef int BOOL;
typedef int32_t LONG;
typedef uint32_t UINT;
typedef uint16_t WORD;
typedef uint16_t LANGID;
typedef uint32_t LCID;
typedef int32_t HRESULT;
typedef wchar_t WCHAR;
typedef const wchar_t* LPCWSTR;
typedef wchar_t* LPWSTR;
typedef wchar_t* PWSTR;
typedef void* HANDLE;
typedef void* LPVOID;
typedef struct HKEY__* HKEY;
typedef DWORD REGSAM;
typedef struct HWND__* HWND;
typedef struct HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;
typedef struct _GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
} GUID;
typedef GUID KNOWNFOLDERID;
typedef const GUID& REFKNOWNFOLDERID;
typedef struct _FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
} FILETIME;
typedef struct _ITEMIDLIST ITEMIDLIST;
// Named by the file placement's declarations only.
typedef struct _SECURITY_ATTRIBUTES SECURITY_ATTRIBUTES;
typedef ITEMIDLIST* LPITEMIDLIST;
typedef const ITEMIDLIST* LPCITEMIDLIST;

#define WINAPI
#define TRUE 1
#define FALSE 0
// Counts the terminator, so the longest text in such a buffer has 259 units.
#define MAX_PATH 260
#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)
// All bits are set, the directory bit too, so compare with this value before testing single
// attributes.
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)
#define FILE_ATTRIBUTE_READONLY 0x1
#define FILE_ATTRIBUTE_DIRECTORY 0x10
#define FILE_ATTRIBUTE_REPARSE_POINT 0x400
#define S_OK 0
// The cast makes the value negative, which is what FAILED and SUCCEEDED test.
#define E_FAIL ((HRESULT)0x80004005)
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)
#define ERROR_SUCCESS 0
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_PATH_NOT_FOUND 3
#define ERROR_ACCESS_DENIED 5
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_OUTOFMEMORY 14
#define ERROR_INVALID_PARAMETER 87
#define ERROR_FILE_TOO_LARGE 223
#define LOCALE_USER_DEFAULT 0x400
#define NORM_IGNORECASE 0x1
#define LCMAP_LOWERCASE 0x100
#define LCMAP_UPPERCASE 0x200
#define CSTR_LESS_THAN 1
// Equality is 2, not 0; subtracting it from a result gives the usual negative, zero or positive.
#define CSTR_EQUAL 2
#define CSTR_GREATER_THAN 3
#define LANG_POLISH 0x15
#define PRIMARYLANGID(id) ((WORD)(id)&0x3FF)
#define SHGFP_TYPE_CURRENT 0
#define KF_FLAG_DONT_VERIFY 0x4000
#define CSIDL_FLAG_CREATE 0x8000
// Each source that uses the macro gets a static copy, so there is no clash when linking, but
// identifiers must be compared by value and not by address.
#define DEFINE_KNOWN_FOLDER(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
    static const GUID name = {l, w1, w2, {b1, b2, b3, b4, b5, b6, b7, b8}}

DWORD GetLastError();
void SetLastError(DWORD code);
int CompareStringW(LCID locale, DWORD flags, LPCWSTR a, int lengthA, LPCWSTR b, int lengthB);
int LCMapStringW(LCID locale, DWORD flags, LPCWSTR source, int sourceLength, LPWSTR target, int targetLength);
LANGID GetUserDefaultUILanguage();
DWORD GetFileAttributesW(LPCWSTR path);
DWORD GetLongPathNameW(LPCWSTR path, LPWSTR buffer, DWORD size);
UINT GetWindowsDirectoryW(LPWSTR buffer, UINT size);
UINT GetSystemDirectoryW(LPWSTR buffer, UINT size);
UINT GetSystemWow64DirectoryW(LPWSTR buffer, UINT size);
DWORD GetTempPathW(DWORD size, LPWSTR buffer);
DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size);
HRESULT SHGetFolderPathW(HWND owner, int csidl, HANDLE token, DWORD flags, LPWSTR path);
HRESULT SHGetKnownFolderPath(REFKNOWNFOLDERID id, DWORD flags, HANDLE token, PWSTR* path);
BOOL SHGetPathFromIDListW(LPCITEMIDLIST items, LPWSTR path);
HRESULT SHGetSpecialFolderLocation(HWND owner, int csidl, LPITEMIDLIST* items);
void CoTaskMemFree(LPVOID memory);
void* LocalFree(void* memory);
LONG RegCloseKey(HKEY key);
BOOL FindClose(HANDLE find);
BOOL CloseHandle(HANDLE handle);
int _snwprintf(wchar_t* buffer, size_t count, const wchar_t* format, ...);
