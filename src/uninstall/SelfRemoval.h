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
