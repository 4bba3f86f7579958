#pragma once
#include "core/Str.h"

// Lexical operations on Windows paths: nothing here touches the file system.

// A backslash or a slash: both part the folders of a Windows path.
bool IsPathSeparator(wchar_t c);
// True when suffix is null or empty, or when text ends with it (ignoring case, _wcsicmp).
bool EndsWithIgnoreCase(const wchar_t* text, const wchar_t* suffix);
// Up to and including the last backslash, slash or colon; path itself (shared) when that is all of
// it; a Str of length 0 when there is none; null for an empty path.
Str FolderOf(const Str& path);
// What follows the last backslash, slash or colon: the name of the file or folder.
Str FileNameOf(const Str& path);
// path itself (shared) when it ends with a backslash or a slash, otherwise path + "\".
Str WithTrailingSeparator(const Str& path);
// NormalizePath(WithTrailingSeparator(path) + "..\"); always ends with a backslash.
Str ParentFolder(const Str& path);
// Slashes become backslashes; doubled backslashes, "\.\" and "\..\" are folded. The root ("\\" or
// a drive) is kept, and ".." never climbs above the drive or the "\\?\" / "\\.\" prefix.
Str NormalizePath(const wchar_t* path);

// path without the backslashes or slashes at its end, unless they end a root ("C:\\"): the
// folder as its files and its registration name it.
Str WithoutTrailingSeparator(const Str& path);
// Whether the two name one folder once normalized, with or without a final separator, ignoring case.
bool IsSameFolder(const Str& a, const Str& b);
// Whether path lies below folder, once both are normalized, ignoring case; directly in it (in no
// folder of its own below) when direct is set.
bool LiesInFolder(const Str& path, const Str& folder, bool direct = false);

// The current user's local application-data folder with a backslash; InternalError when the shell
// cannot give it.
Str LocalAppDataFolder();
