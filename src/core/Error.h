#pragma once
#include <stdint.h>

// Failures travel as exceptions thrown by value. Every exception except Abort is an Error: a code
// (a Windows error code, or one of our own negative codes) and an optional subject text, usually a
// file name. Copying never throws, so an Error can always be rethrown or caught by value.
class Error {
public:
    explicit Error(int32_t code = 0, const wchar_t* text = nullptr) noexcept;
    Error(const Error& other) noexcept;
    Error& operator=(const Error& other) noexcept;
    ~Error();

    int32_t Code() const noexcept { return code; }
    // The subject, or null when the error has none.
    const wchar_t* Text() const noexcept { return text; }
    // Replaces the subject by a heap copy; raises MemoryError when the copy cannot be made.
    void SetText(const wchar_t* newText);

    int32_t code;
    wchar_t* text;
};

class MemoryError : public Error {
public:
    MemoryError() noexcept : Error(8) {}
};

class IndexError : public Error {
public:
    IndexError() noexcept : Error(-2) {}
};

class InternalError : public Error {
public:
    InternalError() noexcept : Error(-3) {}
};

// A failed system call, a missing payload entry (2), or a damaged appended archive (-300).
class WinError : public Error {
public:
    explicit WinError(int32_t code, const wchar_t* text = nullptr) noexcept : Error(code, text) {}
};

class EofError : public Error {
public:
    explicit EofError(const wchar_t* name) noexcept : Error(-4, name) {}
};

class CrcError : public Error {
public:
    explicit CrcError(const wchar_t* name) noexcept : Error(-300, name) {}
};

class CheckFailed : public Error {
public:
    explicit CheckFailed(const wchar_t* description) noexcept : Error(-7, description) {}
};

// A failure told in a whole sentence, composed in the user's language where it arose, when no code
// with a subject would say enough (an earlier run's journal, naming the journal and the file).
class ComposedError : public Error {
public:
    explicit ComposedError(const wchar_t* message) noexcept : Error(-8, message) {}
};

// The current operation stops quietly: the user cancelled or has already been told.
class Abort {};

// The user chose to stop, at a question: what was begun is undone and said to be undone, not
// reported as a failure.
class Cancelled : public Abort {};

// Windows codes 8 and 14 always become MemoryError; any other code a WinError with the name.
[[noreturn]] void ThrowWinError(uint32_t code, const wchar_t* name = nullptr);
// The same with GetLastError().
[[noreturn]] void ThrowLastError(const wchar_t* name = nullptr);
