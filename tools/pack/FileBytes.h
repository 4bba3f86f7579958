#pragma once
#include <stdint.h>
#include <filesystem>
#include <string>
#include <vector>

// The whole file in memory; PackError naming displayName when it cannot be read or is larger
// than maxSize.
std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path, const std::string& displayName,
                                   uint64_t maxSize = UINT64_MAX);

// Exactly size bytes from offset on into out; PackError naming displayName when the file cannot be
// read or ends sooner (it changed after it was listed).
void ReadFileRange(const std::filesystem::path& path, const std::string& displayName, uint64_t offset,
                   size_t size, std::vector<uint8_t>& out);
