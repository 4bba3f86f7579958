#pragma once
#include <filesystem>
#include <string>
#include <vector>
#include "pack/EntryEncoder.h"
#include "pack/InstallerForms.h"
#include "pack/PackError.h"

enum class Command { Pack, List, Verify, Help };

struct Options {
    Command command = Command::Pack;
    std::filesystem::path source;  // the folder to pack
    std::filesystem::path output;
    std::filesystem::path stub;       // empty: the stub beside the tool
    std::filesystem::path installer;  // of --list and --verify
    Form form = Form::Resource;
    Method method = Method::Auto;
    int level = 12;
    unsigned jobs = 0;  // 0: one per processor
    bool quiet = false;
};

// A command line the tool does not understand.
class UsageError : public PackError {
public:
    explicit UsageError(const std::string& message) : PackError(message) {}
};

// The arguments without the program's name. "--name value" and "--name=value" are the same.
Options ParseCommandLine(const std::vector<std::string>& arguments);

extern const char kHelpText[];
