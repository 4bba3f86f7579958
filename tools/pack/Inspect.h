#pragma once
#include <filesystem>
#include <ostream>

// --list: one line per entry of an installer (either form) or a bare archive; with json, one JSON
// document: the form, every entry, the script's settings and the version resource's strings.
void ListInstaller(const std::filesystem::path& installer, std::ostream& out, bool json = false);
// --verify: checks every entry's CRC, decodes it and checks a zlib stream's own check value; raises
// PackError naming the first bad entry. With json, the document of --list once all are good.
void VerifyInstaller(const std::filesystem::path& installer, std::ostream& out, bool json = false);
