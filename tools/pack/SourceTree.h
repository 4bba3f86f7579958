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

// Every regular file below the folder: "install.script" (any letter case) first, then the others
// by name, so that one folder always gives the same payload.
std::vector<SourceFile> CollectSourceFiles(const std::filesystem::path& folder);

// Refuses the set with one message line per reason: no "install.script", a name that could not be
// installed safely, a file of 4 GiB or more.
void CheckSourceFiles(const std::vector<SourceFile>& files);

// One line for each group of names that differ only in letter case: Windows keeps one of them.
std::vector<std::string> FindCaseCollisions(const std::vector<SourceFile>& files);

// The file's modification time as a FILETIME (100 ns since 1601, UTC).
uint64_t FileModificationTime(const std::filesystem::path& path);
