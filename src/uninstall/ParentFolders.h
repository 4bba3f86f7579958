#pragma once
#include <stdint.h>
#include "core/Array.h"
#include "core/Str.h"
#include "install/DestinationRule.h"

// An installation into "C:\Apps\Tools\Example" may have made "C:\Apps\Tools" and "C:\Apps" on its
// way; the data file says how many such folders there are, and whoever can write the data file
// can say anything.

// Once folder itself is gone, removes at most count of the folders directly above it, innermost
// first, each only when it is empty, and stops at the first that stays: one that holds anything or
// is in use, a link or a folder reached through one, a root, and a protected folder or one that
// holds one (protectedFolders: as for CheckInstallFolder).
void RemoveCreatedParentFolders(const Str& folder, int32_t count,
                                const ProtectedFolderList& protectedFolders);
