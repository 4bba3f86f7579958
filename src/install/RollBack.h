#pragma once
#include "core/Array.h"
#include "core/AlertIcon.h"
#include "core/Error.h"
#include "core/Str.h"

class InstallProgress;

// Removes what a failed or cancelled installation left: the uninstall key, both shortcuts, every
// target (also those not reached), the folders, the data file, the uninstaller, the installation
// folder when it is empty and, innermost first, the folders above it that the run made
// (createdFolders, outermost first) when they are empty; then tells the user the message (see
// RollBackMessage). In update mode it removes and shows nothing. Always ends with Abort.
[[noreturn]] void RollBack(InstallProgress& progress, const Str& keyPath, const StrArray& targets,
                           const StrArray& directoryTargets, const Str& dataFile, const Str& uninstallerPath,
                           const StrArray& createdFolders, const Str& message, AlertIcon icon);

// What the rollback tells: after a cancel, that it was cancelled and undone; after a failure, that
// the program could not be installed, and why (the error's message, which names the file), unless
// the user has been told already (error null).
Str RollBackMessage(bool cancelled, const Error* error);
