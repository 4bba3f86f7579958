#pragma once
#include "core/Win32.h"
#include "core/Array.h"
#include "core/Str.h"

// The system's ReplaceFile macro would rename ours.
#undef ReplaceFile

// Files are never left half-written: a new file is written under its own name and deleted when
// anything fails; an existing one is replaced through a temporary file beside it in one move, so
// the destination is either the old file or the whole new one (FileReplacement). After a failure
// nothing written stays and an existing destination is unchanged.

// Writes bytes as the destination's new content, stamped with the stored time of the payload entry
// read last and with FILE_ATTRIBUTE_NORMAL.
void WriteFileReplacing(const Str& destination, const ByteArray& bytes);
// Writes text as UTF-8 without byte-order mark, line feeds as CR LF; no time stamp.
void WriteTextFileReplacing(const Str& destination, const Str& text);
// Moves temporary onto destination, then sets its last-write time when one is given (silently
// skipped when the file cannot be opened for it). WinError with the move's code and the
// destination when the move fails; the temporary file is deleted then.
void ReplaceFile(const Str& destination, const FILETIME* time, const Str& temporary);
// True when a file or folder of that name exists afterwards. Only the last level is created, so a
// missing parent gives false.
bool EnsureDirectory(const Str& path);
// Creates path and every missing folder above it, outermost first, and appends each folder that it
// made to created; the outermost one is made with outermost when given, and the others inherit from
// it. True when path is there afterwards; on failure the folders made by this call are removed again
// and created is as it was.
bool CreateDirectoryPath(const Str& path, StrArray& created, SECURITY_ATTRIBUTES* outermost = nullptr);
// The base folder of installations for all users, always with a trailing backslash: Program Files
// as this 32-bit program sees it ("Program Files (x86)" on 64-bit Windows).
Str ProgramFilesFolder();
// The native Program Files of 64-bit Windows, with a trailing backslash: the ProgramW6432 variable,
// or else the ProgramFilesDir value of the registry's 64-bit view. WinError when neither tells.
Str NativeProgramFilesFolder();
// The base folder of installations for all users: for a 64-bit program on 64-bit Windows the
// native Program Files, else ProgramFilesFolder.
Str AllUsersFolder(bool program64Bit);
