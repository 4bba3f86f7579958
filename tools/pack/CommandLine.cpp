#include "pack/CommandLine.h"
#include <stdlib.h>
#include "pack/EntryEncoder.h"

const char kHelpText[] =
    "Usage: tarnwell-pack SOURCE_DIR -o OUTPUT [options]\n"
    "       tarnwell-pack --list INSTALLER\n"
    "       tarnwell-pack --verify INSTALLER\n"
    "\n"
    "Builds an installer from a folder. Every regular file below SOURCE_DIR becomes one entry\n"
    "of the payload, named by its path relative to SOURCE_DIR with backslashes and stamped with\n"
    "its modification time. The folder must hold an \"install.script\" (any letter case), which\n"
    "comes first; the other entries follow sorted by name, so that the same folder always gives\n"
    "the same bytes. The installer is written under a temporary name beside OUTPUT and moved into\n"
    "place when complete: a failed run leaves no half-written file. The uninstallers\n"
    "\"_unsetup.exe\" and \"_unsetupu.exe\" are added from beside this tool, each one that the\n"
    "folder does not bring itself.\n"
    "\n"
    "Options:\n"
    "  -o, --output FILE     the installer to write\n"
    "  --form resource       the payload becomes RCDATA resource 103 in a copy of the stub (the\n"
    "                        default): the stub's resource section is rebuilt in place, or, for a\n"
    "                        stub laid out otherwise, added anew as its last section. This form\n"
    "                        survives code signing.\n"
    "  --form append         the stub, then the payload, then a 16-byte trailer. A signature\n"
    "                        added later lands behind the trailer and hides the payload.\n"
    "  --form archive        the bare payload archive, for builds that link it as RCDATA 103\n"
    "                        themselves (see cmake/Payload.cmake)\n"
    "  --stub FILE           the installer stub; default: tarnwell-stub.exe beside this tool\n"
    "  --method auto         each entry in the smallest of raw, run coding (tried up to 256 KiB,\n"
    "                        where it can win) and zlib (default); a file over 1 MiB is deflated\n"
    "                        in 1 MiB blocks on all threads, which make one zlib stream\n"
    "  --method store|run|zlib\n"
    "                        every entry in that method (empty files are always raw)\n"
    "  --level N             compression level 1 to 12 (default 12): libdeflate's for files up\n"
    "                        to 1 MiB, zlib's (9 at most) for the blocks of larger files\n"
    "  -j, --jobs N          entries and blocks compressed on N threads (default: one per\n"
    "                        processor); the output is the same whatever N is\n"
    "  -q, --quiet           no progress line (shown only on a terminal)\n"
    "  --list INSTALLER      prints every entry of an installer of either form (or of a bare\n"
    "                        archive): size, stored size, method, time (UTC) and name\n"
    "  --verify INSTALLER    checks every entry's CRC and decodes it; exits with 1 at the first\n"
    "                        bad entry and names it\n"
    "  -h, --help            this text\n"
    "\n"
    "Refused, with a message naming the file: a folder without \"install.script\"; an entry name\n"
    "that could not be installed safely (empty, absolute, with a colon, a control character or\n"
    "one of * ? \" < > |, with a \".\" or \"..\" component, a component ending in a dot or a blank,\n"
    "or a device name such as CON, NUL, COM1 or LPT1 with any extension); a file or an archive\n"
    "of 4 GiB or more. Warned about: copy items of \"kopiuj\" / \"copy-files\" that match no\n"
    "entry, a missing \"_unsetup.exe\" or \"_unsetupu.exe\", a licence named by the script that is\n"
    "not there, names that differ only in letter case.\n"
    "\n"
    "Memory and disk: the payload is written as it is compressed to a scratch file beside OUTPUT\n"
    "(OUTPUT.payload1, removed at the end), then copied into the installer, so the disk needs\n"
    "room for the payload twice while the packer runs. No file is ever held whole: the packer\n"
    "needs about 5 MiB per thread (two 1 MiB pieces in flight, their compressed bytes and zlib's\n"
    "state) plus a few hundred bytes per file, whatever the size of the payload or of its largest\n"
    "file (75 MiB for a 1.5 GB file on 15 threads). A resource-form payload over 1 GiB is warned\n"
    "about: the installer maps it whole into its 32-bit address space, where so much room in one\n"
    "piece is not certain; --form append reads it in pieces.\n"
    "\n"
    "Exit codes: 0 success, 1 failure, 2 a command line not understood.\n";

namespace {

int ParseInteger(const std::string& option, const std::string& text, int low, int high)
{
    char* end = nullptr;
    long value = strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < low || value > high)
        throw UsageError(option + " takes a number from " + std::to_string(low) + " to " +
                         std::to_string(high));
    return int(value);
}

template <typename T, size_t N>
T ParseChoice(const std::string& option, const std::string& text,
              const std::pair<const char*, T> (&choices)[N])
{
    std::string known;
    for (const auto& choice : choices) {
        if (text == choice.first)
            return choice.second;
        known += (known.empty() ? "" : "|") + std::string(choice.first);
    }
    throw UsageError(option + " takes " + known);
}

const std::pair<const char*, Form> kForms[] = {
    {"resource", Form::Resource}, {"append", Form::Append}, {"archive", Form::Archive}};
const std::pair<const char*, Method> kMethods[] = {
    {"auto", Method::Auto}, {"store", Method::Store}, {"run", Method::Run}, {"zlib", Method::Zlib}};

void SetCommand(Options& options, Command command, const std::filesystem::path& installer)
{
    if (options.command != Command::Pack)
        throw UsageError("give one of --list and --verify");
    options.command = command;
    options.installer = installer;
}

}  // namespace

Options ParseCommandLine(const std::vector<std::string>& arguments)
{
    Options options;
    bool help = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        std::string option = arguments[i];
        std::string value;
        bool inlineValue = false;
        if (option.size() > 2 && option.compare(0, 2, "--") == 0 && option.find('=') != option.npos) {
            value = option.substr(option.find('=') + 1);
            option = option.substr(0, option.find('='));
            inlineValue = true;
        }
        auto takeValue = [&]() -> std::string {
            if (inlineValue)
                return value;
            if (i + 1 >= arguments.size())
                throw UsageError(option + " needs a value");
            return arguments[++i];
        };
        if (option == "-h" || option == "--help") {
            help = true;
        } else if (option == "-o" || option == "--output") {
            options.output = std::filesystem::u8path(takeValue());
        } else if (option == "--form") {
            options.form = ParseChoice(option, takeValue(), kForms);
        } else if (option == "--stub") {
            options.stub = std::filesystem::u8path(takeValue());
        } else if (option == "--method") {
            options.method = ParseChoice(option, takeValue(), kMethods);
        } else if (option == "--level") {
            options.level = ParseInteger(option, takeValue(), 1, kHighestLevel);
        } else if (option == "-j" || option == "--jobs") {
            options.jobs = unsigned(ParseInteger(option, takeValue(), 1, 1024));
        } else if (option == "-q" || option == "--quiet") {
            options.quiet = true;
        } else if (option == "--list") {
            SetCommand(options, Command::List, std::filesystem::u8path(takeValue()));
        } else if (option == "--verify") {
            SetCommand(options, Command::Verify, std::filesystem::u8path(takeValue()));
        } else if (!option.empty() && option[0] == '-' && option != "-") {
            throw UsageError("unknown option " + option);
        } else if (options.source.empty()) {
            options.source = std::filesystem::u8path(option);
        } else {
            throw UsageError("more than one source folder: " + option);
        }
    }
    if (help) {
        options.command = Command::Help;
        return options;
    }
    if (options.command == Command::Pack) {
        if (options.source.empty())
            throw UsageError("no source folder given");
        if (options.output.empty())
            throw UsageError("no output given (-o FILE)");
    } else if (!options.source.empty()) {
        throw UsageError("--list and --verify take no source folder");
    }
    return options;
}
