#pragma once
#include "core/Win32.h"
#include "core/Error.h"
#include "core/Str.h"
#include "install/InstallProgress.h"

// The record of a run that the user asked for with /LOG=: every status line, every question with
// its answer, every message and every error, one entry a line in UTF-8, each with its local time;
// the further lines of a text are indented. One log per process; while none is open, writing does
// nothing. Once open, a failure to write is dropped: the log never stops an installation.
class InstallLog {
public:
    // Creates the file, or appends to an earlier log of this installer (an elevated copy continues
    // its parent's, by the same rules). Others may read and append while it is open. ComposedError
    // naming the file when it may not be a log (LogFault); WinError when it cannot be opened.
    static void Open(const Str& path);
    static void Close() noexcept;
    static bool IsOpen() noexcept;
    // One entry: the kind ("status", "question", "answer", "message", "error", ...), a colon and
    // the text.
    static void Write(const wchar_t* kind, const wchar_t* text) noexcept;
    static void WriteError(const Error& error) noexcept;
};

// Why a path given for the log is refused. The elevated copy writes the log with administrator
// rights, to a path that its user chose: the log never reaches anything but a plain file of its own.
enum class LogFault {
    None,
    Device,   // "\\.\", "\\?\GLOBALROOT" and such device paths, or a device's name (CON, NUL, COM1)
    Folder,   // a folder
    Link,     // a symbolic link, junction or other reparse point, or a file with another name too
    Foreign,  // an existing file that is not a log of this installer
};

// The refusal of a path's text alone: a device path or a device's name.
LogFault CheckLogPathForm(const Str& path);

// Passes everything on to another view of the user and writes it to the log.
class LoggedProgress : public InstallProgress {
public:
    explicit LoggedProgress(InstallProgress& inner) : inner(inner) {}

    void SetStatus(const wchar_t* text, const wchar_t* detail) override;
    Choice Ask(const wchar_t* message, const wchar_t* title, const ButtonList& buttonList,
               AlertIcon icon) override;
    void Tell(const wchar_t* message, const wchar_t* title, AlertIcon icon) override;
    HWND OwnerWindow() override;
    bool Copying(const wchar_t* entryName, uint64_t done, uint64_t total) override;
    void CopyEnded() noexcept override;

private:
    InstallProgress& inner;
};

// The label of the button at position in an alert's button list ("+Retry|-Cancel": 1 is
// "Cancel"); "(none)" for a position that names none.
Str ButtonLabel(const wchar_t* buttonList, int position);
