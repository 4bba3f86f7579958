#include "core/Win32.h"
#include "core/Error.h"
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

namespace {

// A heap copy of text, or null when there is no text or no memory for it.
wchar_t* CopyText(const wchar_t* text) noexcept
{
    if (!text)
        return nullptr;
    size_t bytes = (wcslen(text) + 1) * sizeof(wchar_t);
    wchar_t* copy = static_cast<wchar_t*>(malloc(bytes));
    if (copy)
        memcpy(copy, text, bytes);
    return copy;
}

}  // namespace

// A copy that cannot get memory for its text keeps only the code: an Error must be copyable
// while it is being thrown, when memory may be exhausted.
Error::Error(int32_t code, const wchar_t* text) noexcept : code(code), text(CopyText(text)) {}

Error::Error(const Error& other) noexcept : code(other.code), text(CopyText(other.text)) {}

Error& Error::operator=(const Error& other) noexcept
{
    if (this != &other) {
        wchar_t* copy = CopyText(other.text);
        free(text);
        code = other.code;
        text = copy;
    }
    return *this;
}

Error::~Error()
{
    free(text);
}

void Error::SetText(const wchar_t* newText)
{
    wchar_t* copy = CopyText(newText);
    if (newText && !copy)
        throw MemoryError();
    free(text);
    text = copy;
}

void ThrowWinError(uint32_t code, const wchar_t* name)
{
    if (code == ERROR_NOT_ENOUGH_MEMORY || code == ERROR_OUTOFMEMORY)
        throw MemoryError();
    WinError error{int32_t(code)};
    error.SetText(name);
    throw error;
}

void ThrowLastError(const wchar_t* name)
{
    ThrowWinError(GetLastError(), name);
}
