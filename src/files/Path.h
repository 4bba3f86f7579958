#pragma once
#include "core/Str.h"

// Lexical operations on Windows paths: nothing here touches the file system.

// True when suffix is null or empty, or when text ends with it (ignoring case, _wcsicmp).
bool EndsWithIgnoreCase(const wchar_t* text, const wchar_t* suffix);
// Up to and including the last backslash, slash or colon; path itself (shared) when that is all of
// it; a Str of length 0 when there is none; null for an empty path.
Str FolderOf(const Str& path);
// path itself (shared) when it ends with a backslash or a slash, otherwise path + "\".
Str WithTrailingSeparator(const Str& path);
// NormalizePath(WithTrailingSeparator(path) + "..\"); always ends with a backslash.
Str ParentFolder(const Str& path);
// Slashes become backslashes; doubled backslashes, "\.\" and "\..\" are folded. The root ("\\" or
// a drive) is kept, and ".." never climbs above the drive or the "\\?\" / "\\.\" prefix.
Str NormalizePath(const wchar_t* path);

// The current user's local application-data folder with a backslash; InternalError when the shell
// cannot give it.
Str LocalAppDataFolder();
