#pragma once
// The C library's wide-text functions take a 32-bit wchar_t on this machine; with -fshort-wchar
// the sources get these 16-bit ones under the same names.
#include <stddef.h>
#include <wchar.h>

size_t HostWcslen(const wchar_t* text);
int HostWcsncmp(const wchar_t* a, const wchar_t* b, size_t count);
int HostWcsicmp(const wchar_t* a, const wchar_t* b);
int HostWcsnicmp(const wchar_t* a, const wchar_t* b, size_t count);
wchar_t* HostWmemchr(const wchar_t* text, wchar_t c, size_t count);
int HostWmemcmp(const wchar_t* a, const wchar_t* b, size_t count);
wchar_t* HostWmemcpy(wchar_t* target, const wchar_t* source, size_t count);

#define wcslen HostWcslen
#define wcsncmp HostWcsncmp
#define _wcsicmp HostWcsicmp
#define _wcsnicmp HostWcsnicmp
#define wmemchr HostWmemchr
#define wmemcmp HostWmemcmp
#define wmemcpy HostWmemcpy
