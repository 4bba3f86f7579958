#include "payload/PayloadArchive.h"

// Defined apart from the archive's reader: a program that only places files, the uninstaller, then
// links none of the reader and decoders.
FILETIME PayloadArchive::lastEntryTime = {0, 0};
