#pragma once
#include "core/Array.h"
#include "core/Str.h"

// The lists of names that an installation works with: the payload entries that the script's copy
// list selects, the folders that they need, and the lists that the data file keeps for the
// uninstaller, united with an earlier installation's. Names compare ignoring case throughout.

// The payload entry names that the script's copy-files value selects, in order of first appearance:
// of its items separated by "|", one with a "*" is a pattern, any other is taken as it stands.
StrArray BuildCopyList(const Str& copyFiles);
// The same against a given list of entry names.
StrArray BuildCopyList(const StrArray& names, const Str& copyFiles);
// The names, in their order, that MatchPattern accepts.
StrArray FilterNames(const StrArray& names, const Str& pattern);
bool MatchPattern(const Str& name, const Str& pattern);
// WithTrailingSeparator(base) followed by each name.
StrArray PrefixAll(const Str& base, const StrArray& names);
// The relative folders that the names need, each with its separator, parents first.
StrArray BuildDirectoryList(const StrArray& names);
// Sorts folders by length, shortest first, keeping the order of folders of one length: parents
// come before their children.
void SortShortestFirst(StrArray& folders);
// The names of first, then those of second that first lacks, ignoring case.
StrArray UniteLists(const StrArray& first, const StrArray& second);
