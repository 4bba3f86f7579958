#pragma once
#include <stdint.h>
#include "core/Str.h"

// The kind of installation that the command line asks for.
enum class InstallScope {
    Script,       // as the script and the user's rights decide
    AllUsers,     // /ALLUSERS
    CurrentUser,  // /CURRENTUSER
};

// The installer's command line, switches in any case, as deployment tools write them for other
// installers: /S, /ALLUSERS, /CURRENTUSER, /LOG=file, /ALLOWDOWNGRADE, /ALLOWSHAREDFOLDER, /RUN,
// /?, "--UPDATE folder" (or "::UPDATE") anywhere among them, and /D=folder last, taking the rest of
// the line, blanks and all.
struct CommandLineOptions {
    // The arguments after the program's name and the marker of an elevated copy, unsplit: what an
    // elevated copy is given, so that it sees the same switches.
    Str switches;
    bool elevatedCopy = false;
    bool silent = false;
    bool help = false;
    bool allowDowngrade = false;
    bool allowSharedFolder = false;
    // A run without the window starts the program at the end, as the window's box does.
    bool run = false;
    InstallScope scope = InstallScope::Script;
    Str folder;   // /D=, a full path; empty without one
    Str logFile;  // /LOG=; empty without one
    // The update form: the one argument after the switch, a full path without its trailing
    // separators (a root keeps its own).
    bool update = false;
    Str updateFolder;
    // The first argument that is none of the switches, or a switch with a bad value, or the later of
    // two switches that exclude each other; empty when the line is good.
    Str badArgument;
};

// Reads a whole command line as GetCommandLineW gives it, the program's own name first.
CommandLineOptions ParseCommandLine(const wchar_t* line);

// The text of /?: the switches and the exit codes.
Str UsageText();
