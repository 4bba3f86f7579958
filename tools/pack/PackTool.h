#pragma once
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>
#include "pack/Packer.h"

struct ToolEnvironment {
    std::filesystem::path programFolder;  // where the default stub is looked for
    bool terminal = false;                // messages go to a terminal: show progress
    std::string sourceDateEpoch;          // the variable SOURCE_DATE_EPOCH, empty when unset
    PackLimits limits;
};

// The whole program: the arguments without the program's name; results and the summary go to
// out, warnings, errors and progress to messages. Returns the exit code.
int RunTool(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& messages,
            const ToolEnvironment& environment);
