#pragma once
#include <stdint.h>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>
#include "pack/CommandLine.h"

// Limits of the payload format: every size and offset is 32 bits. Beyond the largest mapped
// payload a resource-form installer may not find room for its mapping in a 32-bit process.
struct PackLimits {
    uint64_t maxArchiveSize = 0xFFFFFFFFull;
    uint64_t largestMappedPayload = uint64_t(1) << 30;
};

// Sizes as people read them: bytes, KiB or MiB.
std::string FormatSize(uint64_t bytes);

struct PackReport {
    size_t entries = 0;
    uint64_t inputBytes = 0;
    uint64_t archiveSize = 0;
    uint64_t outputSize = 0;
    double seconds = 0;
    std::vector<std::string> addedUninstallers;  // taken from beside the packer
    std::filesystem::path uninstallerFolder;
};

// Builds the installer that the options describe. An uninstaller that the source folder does not
// bring is taken from the folder of the default stub, where the build puts both. Warnings and,
// when progress is set, a progress line go to messages. Every refusal raises PackError before
// anything is written, and a failure while writing leaves no output behind.
PackReport Pack(const Options& options, const std::filesystem::path& defaultStub, bool progress,
                std::ostream& messages, const PackLimits& limits = PackLimits());
