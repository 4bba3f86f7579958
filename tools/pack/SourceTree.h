#pragma once
#include <stdint.h>
#include <filesystem>
#include <string>
#include <vector>

// The files of a source folder as they become entries of the payload.
struct SourceFile {
    std::filesystem::path path;
    std::u16string name;      // relative to the folder, backslashes between folders
    std::string displayName;  // the name in UTF-8, for messages
    uint64_t size = 0;
    uint64_t modified = 0;  // FILETIME
    std::string problem;    // why the file system's name cannot become an entry name, if it cannot
};

class Warnings;

struct SourceRules {
    bool followLinks = false;      // links that lead out of the folder are packed, not refused
    std::filesystem::path output;  // the installer being written, left out when it lies inside
};

// Every regular file below the folder: "install.script" (any letter case) first, then the others
// by name, so that one folder always gives the same payload. A link to a file of the folder is
// packed as that file, with a note; a link that leads out of the folder, or nowhere, is refused
// (PackError naming every one) unless the rules follow links. An output inside the folder is
// warned about and left out.
std::vector<SourceFile> CollectSourceFiles(const std::filesystem::path& folder, const SourceRules& rules = {},
                                           Warnings* warnings = nullptr);

// Refuses the set with one message line per reason: no "install.script", a name that could not be
// installed safely, a file of 4 GiB or more, names of files or folders that differ only in letter
// case.
void CheckSourceFiles(const std::vector<SourceFile>& files);

// The file's modification time as a FILETIME (100 ns since 1601, UTC).
uint64_t FileModificationTime(const std::filesystem::path& path);
