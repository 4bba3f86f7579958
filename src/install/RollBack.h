#pragma once

class InstallJournal;
class InstallProgress;

// Undoes exactly what the failed run did, as its journal tells: the files it made go, the files
// it replaced, the shortcuts and the uninstall key come back as they were, the folders it made go
// when they are empty; then tells the user. In update mode it undoes the same and shows nothing.
// Always ends with Abort.
[[noreturn]] void RollBack(InstallProgress& progress, InstallJournal& journal);
