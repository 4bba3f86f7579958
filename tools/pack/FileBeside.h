#pragma once
#include <stdio.h>
#include <filesystem>

// Creates a file that did not exist, named beside followed by suffix and the first free number
// from 1 to 100, open for reading and writing; created receives its name. Another run packing to
// the same place takes the next number, and never a file of somebody else's. PackError names
// beside and what the file is for (purpose, such as "a scratch file") when none can be made.
FILE* CreateFileBeside(const std::filesystem::path& beside, const char* suffix, const char* purpose,
                       std::filesystem::path& created);
