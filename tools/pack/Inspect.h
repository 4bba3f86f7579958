#pragma once
#include <filesystem>
#include <ostream>

// --list: one line per entry of an installer (either form) or a bare archive.
void ListInstaller(const std::filesystem::path& installer, std::ostream& out);
// --verify: checks every entry's CRC, decodes it and checks a zlib stream's own check value; raises
// PackError naming the first bad entry.
void VerifyInstaller(const std::filesystem::path& installer, std::ostream& out);
