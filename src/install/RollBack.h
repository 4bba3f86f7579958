#pragma once
#include "core/AlertIcon.h"
#include "core/Error.h"
#include "core/Str.h"

class InstallJournal;
class InstallProgress;

// Undoes exactly what the failed or cancelled run did, as its journal tells: the files it made go,
// the files it replaced, the shortcuts and the uninstall key come back as they were, the folders it
// made go when they are empty; then tells the user the message (see RollBackMessage). In update
// mode it undoes the same and shows nothing. Always ends with Abort.
[[noreturn]] void RollBack(InstallProgress& progress, InstallJournal& journal, const Str& message,
                           AlertIcon icon);

// What the rollback tells: after a cancel, that it was cancelled and undone; after a failure, that
// the program could not be installed, and why (the error's message, which names the file), unless
// the user has been told already (error null).
Str RollBackMessage(bool cancelled, const Error* error);
