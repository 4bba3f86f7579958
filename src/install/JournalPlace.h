#pragma once
#include "core/Str.h"

// Where the journals of installations are kept: never in the installation folder, which others may
// be able to write, but where only a run with the installation's own rights can. For an installation
// for all users that is %ProgramData%\Tarnwell\Journals, made with an access list of administrators
// and SYSTEM alone (ProgramData itself lets every user make folders in it); for the current user's,
// Tarnwell\Journals in the user's local application data. Before each use the place is checked: it
// is not trusted when anyone else may change it or its Tarnwell folder, or when one of them or the
// shell's folder above is a link or a junction. A folder's journal is named after the folder's full
// path as the system resolves it, so that the installer, the uninstaller and the uninstaller's copy
// in the temporary folder all find it again.

// The path of the journal of folder (a full path) in the place for its kind of installation; the
// place is made when it is missing. ComposedError naming the place when it may not be trusted, and
// the errors of making it.
Str JournalPathFor(const Str& folder, bool perUser);

// The journal's file name for folder: a hash of its full final path (that of the nearest folder on
// the way that exists, with the names below it) in capitals, in hexadecimal.
Str JournalNameFor(const Str& folder);
