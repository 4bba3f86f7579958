#pragma once
#include <stdint.h>
#include <filesystem>
#include <string>
#include <vector>

// The whole file in memory; PackError naming displayName when it cannot be read or is larger
// than maxSize.
std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path, const std::string& displayName,
                                   uint64_t maxSize = UINT64_MAX);
