#pragma once
#include <stdint.h>
#include "core/Array.h"
#include "core/Str.h"

// A running program cannot delete its own file. The uninstaller therefore hands that last step
// to a copy of itself in a fresh folder under the user's temporary folder: the copy waits for the
// original process to end, deletes the original file and then the folder that held it when it is
// empty, with the folders above it that the installation made, and schedules the removal of its
// own file and folder.

// Makes and starts the copy for self, which runs from the installation folder: createdParentFolders
// is the data file's count of the folders above it that the installation made. The failures of
// making, copying or starting it; nothing is left behind then.
void StartSelfRemoval(const Str& self, int32_t createdParentFolders);

// Whether the arguments are those that the copy is started with.
bool IsSelfRemovalCommand(const StrArray& arguments);
// The copy's work. It does nothing unless it runs from a folder that StartSelfRemoval could have
// made, and it deletes nothing but a file of its own name, that file's folder when empty and, once
// that folder is gone, the folders above it as RemoveCreatedParentFolders removes them.
void RunSelfRemoval(const Str& self, const StrArray& arguments) noexcept;

// A killed installation's journal may have to put back the uninstaller's own file, which cannot be
// replaced while the uninstaller runs. The uninstaller therefore hands the journal to a copy of
// itself in a fresh folder under the temporary folder, as for its removal, and ends: the copy waits
// for it to end, finishes the journal and then starts the original again for the same run.

// Makes and starts that copy for self, which runs from the installation folder of dataFile (a full
// path); silent when the run is. The failures of making, copying or starting it; nothing is left
// behind then.
void StartJournalCompletion(const Str& self, const Str& dataFile, bool silent);

// Whether the arguments are those that the journal's copy is started with.
bool IsJournalCompletionCommand(const StrArray& arguments);

// What the journal's copy is told: the original uninstaller, its data file, and whether the run is
// silent.
struct JournalCompletion {
    Str original;
    Str dataFile;
    bool silent = true;
};

// Waits for the original to end and fills completion; false, without waiting, unless the arguments
// are the copy's and self runs from a folder that StartJournalCompletion could have made.
bool AwaitOriginal(const Str& self, const StrArray& arguments, JournalCompletion& completion) noexcept;
// Starts the original again for its data file, waits for it and schedules the removal of the copy's
// file and folder. The original's exit code, or 1 when it could not be started.
int32_t RestartOriginal(const Str& self, const JournalCompletion& completion) noexcept;
// Schedules the removal of the copy's file and folder, for a copy that cannot finish the journal.
void LeaveAfterJournal(const Str& self) noexcept;
