#pragma once
#include <stdint.h>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>
#include "pack/EntryEncoder.h"
#include "pack/InstallerForms.h"
#include "pack/PackError.h"

enum class Command { Pack, List, Verify, Help, HelpKeys };

struct Options {
    Command command = Command::Pack;
    std::filesystem::path source;  // the folder to pack
    std::filesystem::path output;
    std::filesystem::path stub;       // empty: the stub beside the tool
    std::filesystem::path installer;  // of --list and --verify
    std::filesystem::path icon;       // empty: the script's "icon", or the stub's own
    Form form = Form::Resource;
    Method method = Method::Auto;
    int level = 12;
    uint32_t solidBlock = kDefaultSolidBlock;
    unsigned jobs = 0;  // 0: one per processor
    bool quiet = false;
    bool json = false;                   // --list and --verify print one JSON document
    bool strict = false;                 // every warning fails the run
    bool followLinks = false;            // links out of the source folder are packed, not refused
    std::optional<uint64_t> latestTime;  // FILETIME that no stored time may pass
};

// A command line the tool does not understand.
class UsageError : public PackError {
public:
    explicit UsageError(const std::string& message) : PackError(message) {}
};

// The arguments without the program's name. "--name value" and "--name=value" are the same.
Options ParseCommandLine(const std::vector<std::string>& arguments);

// A time as --mtime and SOURCE_DATE_EPOCH give it, as a FILETIME: seconds since 1970, or a UTC
// date and time YYYY-MM-DD[THH:MM[:SS]] (a blank for the T). Null when the text is neither.
std::optional<uint64_t> ParseTime(const std::string& text);

extern const char kHelpText[];
