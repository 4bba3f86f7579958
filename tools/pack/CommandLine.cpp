/*
 * Turns the tool's arguments into one Options record, or throws UsageError with a sentence for the
 * user. ParseCommandLine walks the arguments once from left to right, writing each setting into
 * the record as it meets it and leaving the conversion of numbers, sizes, names and times to the
 * small parsers above it. What depends on several arguments together, such as a source folder
 * needing an output, is checked after the walk, so options may come in any order. ParseTime does
 * not throw: it returns an empty optional and leaves the wording of the error to its caller.
 */
#include "pack/CommandLine.h"
#include <stdio.h>
#include <stdlib.h>
#include "pack/EntryEncoder.h"

// One string joined from adjacent literals. Its option names and limits are typed by hand, so a
// change to kForms, kMethods or the bounds handed to ParseInteger and ParseSize has to be repeated
// here.
const char kHelpText[] =
    "Usage: tarnwell-pack SOURCE_DIR -o OUTPUT [options]\n"
    "       tarnwell-pack --list INSTALLER [--json]\n"
    "       tarnwell-pack --verify INSTALLER [--json]\n"
    "\n"
    "Builds an installer from a folder. Every regular file below SOURCE_DIR becomes one entry\n"
    "of the payload, named by its path relative to SOURCE_DIR with backslashes and stamped with\n"
    "its modification time. The folder must hold an \"install.script\" (any letter case), which\n"
    "comes first; the other entries follow sorted by name, so that the same folder always gives\n"
    "the same bytes. The installer is written under a temporary name beside OUTPUT and moved into\n"
    "place when complete: a failed run leaves no half-written file. OUTPUT must be a file or not\n"
    "exist yet (a missing folder of it is made); a link to a file is written through; a folder,\n"
    "a device, \"-\" (standard output) or a link to any of them is refused. An OUTPUT inside\n"
    "SOURCE_DIR is left out of the payload.\n"
    "A symbolic link in SOURCE_DIR to a file of the folder is packed as that file; one that leads\n"
    "out of the folder is refused (see --follow-links). The uninstaller is one program under\n"
    "two names, added from beside this tool: a folder that brings neither \"_unsetup.exe\" nor\n"
    "\"_unsetupu.exe\" gets one entry, \"_unsetup.exe\", which the installer writes under the name\n"
    "that each kind of installation needs; a folder that brings one of them gets the other.\n"
    "The installer's version resource (its file properties) is made from the script: the name,\n"
    "\"<name> Setup\" as the description, version, publisher and copyright, in Polish and in\n"
    "English.\n"
    "\n"
    "Options:\n"
    "  -o, --output FILE     the installer to write\n"
    "  --form resource       the payload becomes RCDATA resource 103 in a copy of the stub (the\n"
    "                        default): the stub's resource section is rebuilt in place, or, for a\n"
    "                        stub laid out otherwise, added anew as its last section. This form\n"
    "                        survives code signing.\n"
    "  --form append         the stub, then the payload, then a 16-byte trailer; it can be\n"
    "                        signed too: the installer finds the trailer in front of the\n"
    "                        certificate table, and the signature covers the payload\n"
    "  --form archive        the bare payload archive, for builds that link it as RCDATA 103\n"
    "                        themselves (see cmake/Payload.cmake)\n"
    "  --stub FILE           the installer stub; default: tarnwell-stub.exe beside this tool\n"
    "  --icon FILE.ico       the installer's icon, every size of the file, in place of the stub's\n"
    "                        (icon group 101); the script's key \"icon\" names one of the folder\n"
    "  --method auto         each entry in the smallest of raw, run coding (tried up to 256 KiB,\n"
    "                        where it can win) and zlib (default); a file over 1 MiB is deflated\n"
    "                        in 1 MiB blocks on all threads, which make one zlib stream\n"
    "  --method store|run|zlib\n"
    "                        every entry in that method (empty files are always raw)\n"
    "  --method lzma         every entry in LZMA or raw, whichever is smaller; Windows programs\n"
    "                        and DLLs through the x86 branch filter first. Each file is one\n"
    "                        stream on one thread, which takes about 11.5 times its dictionary\n"
    "                        (the file's size, 16 MiB at most) besides the file\n"
    "  --method solid        the files of up to a block's size compressed together in solid\n"
    "                        blocks of LZMA, sorted by extension and then by name, programs\n"
    "                        through the x86 branch filter; each larger file in LZMA of its\n"
    "                        own. A block takes about 11.5 times its size in memory while it is\n"
    "                        compressed, on each of the -j threads (184 MiB for 16 MiB); the\n"
    "                        installer holds three decoded blocks (48 MiB for 16 MiB)\n"
    "  --solid-block SIZE    the decoded size of a solid block: bytes, or K or M behind the\n"
    "                        number, 64K to 24M (default 16M)\n"
    "  --level N             libdeflate's compression level, 1 to 12 (default 12); the blocks of\n"
    "                        files over 1 MiB take 10 at most, where 11 and 12 cost much more\n"
    "                        time for a tenth of a percent\n"
    "  -j, --jobs N          entries and blocks compressed on N threads (default: one per\n"
    "                        processor); the output is the same whatever N is\n"
    "  -q, --quiet           no progress line (shown only on a terminal) and no summary: a run\n"
    "                        without warnings prints nothing\n"
    "  --mtime TIME          no stored file time is later than TIME: seconds since 1970 or a\n"
    "                        UTC time YYYY-MM-DDTHH:MM:SS; without it SOURCE_DATE_EPOCH, when\n"
    "                        set, does the same, so that a fresh checkout packs the same bytes\n"
    "  --follow-links        a symbolic link that leads out of the source folder is packed as\n"
    "                        the file it names instead of refused\n"
    "  --strict              every warning is an error too: the run fails and writes nothing\n"
    "  --list INSTALLER      prints every entry of an installer of either form (or of a bare\n"
    "                        archive): size, stored size, method, time (UTC) and name\n"
    "  --verify INSTALLER    checks every entry's CRC, decodes it and checks a zlib stream's own\n"
    "                        Adler-32 (an LZMA entry's CRC-32 of its decoded bytes, a solid\n"
    "                        block's stored CRC and each of its entries' decoded CRC-32, a\n"
    "                        reference's earlier entry); exits with 1 at the first bad entry and\n"
    "                        names it\n"
    "  --json                with --list or --verify: one JSON document on standard output, the\n"
    "                        form, every entry (name, size, storedSize, method, crc32, modified\n"
    "                        in ISO 8601 UTC), the script's settings under their English keys and\n"
    "                        the version resource's string tables (docs/packaging.md)\n"
    "  -h, --help            this text\n"
    "  --help-keys           every key of install.script: its spellings, default, an example and\n"
    "                        what it changes (the same as docs/script-keys.md)\n"
    "\n"
    "Refused, with a message naming the file: a folder without \"install.script\"; an entry name\n"
    "that could not be installed safely (empty, absolute, with a colon, a control character or\n"
    "one of * ? \" < > |, with a \".\" or \"..\" component, a component ending in a dot or a blank,\n"
    "or a device name such as CON, NUL, COM1 or LPT1 with any extension); names of files or\n"
    "folders that differ only in letter case, which Windows takes for one; a file or an archive\n"
    "of 4 GiB or more. Errors in the script, each with its line, all shown before the run fails\n"
    "and writes nothing: a missing or empty \"name\" or \"exe-file\", unknown keys (with the\n"
    "nearest known one), blanks around \"=\" of a known key, a key given again with another\n"
    "value, yes/no values that mean something else than they seem to, a program name that is no\n"
    "single file name, a program file that is not packed or that the copy list leaves out, copy\n"
    "items that match no entry, a licence that is not there, a script that is not UTF-8 (UTF-16\n"
    "included) or has a byte-order mark in the middle; a payload with neither \"_unsetup.exe\" nor\n"
    "\"_unsetupu.exe\". Warnings, which only --strict makes errors: blanks at the ends of a value,\n"
    "a key given again with the same value.\n"
    "\n"
    "Memory and disk: the payload is written as it is compressed to a scratch file beside OUTPUT\n"
    "(OUTPUT.payload1, removed at the end), then copied into the installer, so the disk needs\n"
    "room for the payload twice while the packer runs. No file is ever held whole: the packer\n"
    "needs about 14 MiB per thread (two 1 MiB pieces in flight, their compressed bytes and\n"
    "libdeflate's state) plus a few hundred bytes per file, whatever the size of the payload or of\n"
    "its largest file (210 MiB for a 1.5 GB file on 15 threads). A resource-form payload over\n"
    "1 GiB is warned about: the installer maps it whole into its 32-bit address space, where so\n"
    "much room in one piece is not certain; --form append reads it in pieces.\n"
    "\n"
    "Exit codes: 0 success (warnings included, unless --strict), 1 failure or an error in the\n"
    "script, 2 a command line not understood.\n";

namespace {

// Days since 1970-01-01 of a civil date, by 400-year eras.
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day)
{
    // January and February count as months of the year before, which puts the leap day at the very
    // end of the shifted year, where it moves no other month.
    year -= month <= 2;
    // Division in C++ rounds toward zero, so a negative year is first moved down by 399 to get the
    // floor. January of year 0 has become year -1 here: era -1, year 399 of that era.
    int64_t era = (year >= 0 ? year : year - 399) / 400;
    unsigned yearOfEra = unsigned(year - era * 400);
    // Months count from March as 0. Five months from March on have 153 days, and the rounding
    // spreads them as 31, 30, 31, 30, 31: April gives (153 + 2) / 5 = 31, May (306 + 2) / 5 = 61.
    unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For
    // 1970-01-01 itself the year is 1969, era 4, year of era 369, day of year 306 and day of era
    // 135080; 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + int64_t(dayOfEra) - 719468;
}

// Reads a whole decimal number between low and high, both included, or throws an error that names
// the option and both limits.
int ParseInteger(const std::string& option, const std::string& text, int low, int high)
{
    char* end = nullptr;
    long value = strtol(text.c_str(), &end, 10);
    // The number must reach the end of the text, so "12x" fails at the x. One too large for long
    // comes back from strtol as the largest long, which the range check then refuses. Empty text
    // needs its own test because it reads as 0, which a range may include.
    if (text.empty() || *end != '\0' || value < low || value > high)
        throw UsageError(option + " takes a number from " + std::to_string(low) + " to " +
                         std::to_string(high));
    // Nothing is lost in the narrowing, since the value lies between two ints.
    return int(value);
}

// A number of bytes, or of KiB or MiB with K or M behind it.
uint32_t ParseSize(const std::string& option, const std::string& text, uint32_t low, uint32_t high)
{
    char* end = nullptr;
    unsigned long long value = strtoull(text.c_str(), &end, 10);
    // Just one capital letter is taken as the unit: "16M" is 16 * 1048576, while "16MB" still has
    // a B left over and is refused below. Without a letter the number counts bytes.
    unsigned long long unit = *end == 'K' ? 1024 : *end == 'M' ? 1024 * 1024 : 1;
    if (unit != 1)
        ++end;
    // The value is compared with high / unit before it is multiplied, so the product in the last
    // test cannot overflow: with a limit of 24 MiB, "25M" stops at 25 > 24. A minus sign is
    // refused by hand because strtoull would accept "-1" and wrap it to a huge number. A bare "K"
    // reads as 0 and falls below low.
    if (text.empty() || text[0] == '-' || *end != '\0' || value > high / unit || value * unit < low)
        throw UsageError(option + " takes a size from " + std::to_string(low >> 10) + "K to " +
                         std::to_string(high >> 20) + "M");
    // The product is at most high, so it fits 32 bits.
    return uint32_t(value * unit);
}

// Looks text up in a table of names and values, with letter case significant. N is deduced from
// the array, so a table can grow without a change here.
template <typename T, size_t N>
T ParseChoice(const std::string& option, const std::string& text,
              const std::pair<const char*, T> (&choices)[N])
{
    std::string known;
    for (const auto& choice : choices) {
        if (text == choice.first)
            return choice.second;
        // The names passed over are gathered for the error, which for --form reads "--form takes
        // resource|append|archive".
        known += (known.empty() ? "" : "|") + std::string(choice.first);
    }
    throw UsageError(option + " takes " + known);
}

// The order of the entries in this table and the next is the order in which an error lists them.
const std::pair<const char*, Form> kForms[] = {
    {"resource", Form::Resource}, {"append", Form::Append}, {"archive", Form::Archive}};
const std::pair<const char*, Method> kMethods[] = {{"auto", Method::Auto}, {"store", Method::Store},
                                                   {"run", Method::Run},   {"zlib", Method::Zlib},
                                                   {"lzma", Method::Lzma}, {"solid", Method::Solid}};

// Records --list or --verify with its installer. Pack stands for no command given yet, so a second
// of these options is refused, even the same one twice.
void SetCommand(Options& options, Command command, const std::filesystem::path& installer)
{
    if (options.command != Command::Pack)
        throw UsageError("give one of --list and --verify");
    options.command = command;
    options.installer = installer;
}

}  // namespace

// Accepts seconds since 1970, or a UTC date with an optional time and an optional Z, and returns
// 100-nanosecond units since 1601, the scale of a Windows FILETIME. Text in neither form, or a
// time outside the range checked at the end, gives an empty optional.
std::optional<uint64_t> ParseTime(const std::string& text)
{
    constexpr int64_t kSecondsFrom1601To1970 = 11644473600;
    int64_t seconds;
    char* end = nullptr;
    long long number = strtoll(text.c_str(), &end, 10);
    // Text that is a number to its end counts as seconds. "2024-05-01" stops at the first dash and
    // goes on as a date, but a plain "2024" is 2024 seconds after 1970. Empty text also goes on,
    // and fails there for want of three fields.
    if (!text.empty() && *end == '\0') {
        seconds = number;
    } else {
        int year, month, day, hour = 0, minute = 0, second = 0, used = 0;
        // The %n stores how many characters were read and is not counted in the result, so three
        // fields mean a complete date.
        int fields = sscanf(text.c_str(), "%4d-%2d-%2d%n", &year, &month, &day, &used);
        if (fields != 3)
            return std::nullopt;
        // With a date alone, used equals the text's length, and reading there gives the string's
        // terminating zero: no branch is taken and the time stays midnight.
        if (text[used] == 'T' || text[used] == ' ') {
            int more = 0;
            if (sscanf(text.c_str() + used + 1, "%2d:%2d%n", &hour, &minute, &more) != 2)
                return std::nullopt;
            // The count in more starts behind the separator, so one is added for the T, the blank
            // or the colon. In "2024-05-01T10:30Z" used goes from 10 to 16, and the Z makes it 17,
            // the whole length.
            used += 1 + more;
            if (text[used] == ':') {
                if (sscanf(text.c_str() + used + 1, "%2d%n", &second, &more) != 1)
                    return std::nullopt;
                used += 1 + more;
            }
        }
        if (text[used] == 'Z')
            ++used;
        // Anything left over is refused, so an offset such as "+02:00" is an error and not
        // silently taken as UTC. Second 60 is let through for leap seconds and counts as the first
        // second of the next minute.
        if (size_t(used) != text.size() || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 ||
            minute > 59 || second > 60)
            return std::nullopt;
        seconds =
            DaysFromCivil(year, unsigned(month), unsigned(day)) * 86400 + hour * 3600 + minute * 60 + second;
    }
    // The lower limit is 1601 itself, so the sum below is never negative. The upper one keeps the
    // product near 9.12e18, under the largest signed 64-bit number, about 9.22e18.
    if (seconds < -kSecondsFrom1601To1970 || seconds > 900000000000)
        return std::nullopt;
    // Ten million units make a second: 0 seconds becomes 116444736000000000.
    return uint64_t(seconds + kSecondsFrom1601To1970) * 10000000;
}

// Expects the arguments without the program's own name, since the first one that is no option
// becomes the source folder. When an option that sets a value is repeated, the last one counts.
Options ParseCommandLine(const std::vector<std::string>& arguments)
{
    Options options;
    bool help = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        std::string option = arguments[i];
        std::string value;
        bool inlineValue = false;
        // Only long options are split, at their first "=", so "--output=a=b" has the value "a=b".
        // A short "-o=file" stays whole and ends as an unknown option.
        if (option.size() > 2 && option.compare(0, 2, "--") == 0 && option.find('=') != option.npos) {
            // The value has to be cut out before option is shortened, because both lines search
            // for the "=" in option.
            value = option.substr(option.find('=') + 1);
            option = option.substr(0, option.find('='));
            inlineValue = true;
        }
        // Gives the inline value or else the next argument, moving i past it so that the loop does
        // not read it again. That argument is taken whatever it looks like, even with a leading
        // dash. Call it once per option, since each call without an inline value uses up another
        // argument.
        auto takeValue = [&]() -> std::string {
            if (inlineValue)
                return value;
            if (i + 1 >= arguments.size())
                throw UsageError(option + " needs a value");
            return arguments[++i];
        };
        if (option == "-h" || option == "--help") {
            // Only noted here: the rest of the line is still read, and an error in it is thrown
            // instead of the help being shown.
            help = true;
        } else if (option == "-o" || option == "--output") {
            // Arguments are taken as UTF-8; a path made straight from a narrow string would be
            // read in the system's code page on Windows.
            options.output = std::filesystem::u8path(takeValue());
        } else if (option == "--form") {
            options.form = ParseChoice(option, takeValue(), kForms);
        } else if (option == "--icon") {
            options.icon = std::filesystem::u8path(takeValue());
        } else if (option == "--stub") {
            options.stub = std::filesystem::u8path(takeValue());
        } else if (option == "--method") {
            options.method = ParseChoice(option, takeValue(), kMethods);
        } else if (option == "--solid-block") {
            options.solidBlock = ParseSize(option, takeValue(), kSmallestSolidBlock, kLargestSolidBlock);
        } else if (option == "--level") {
            options.level = ParseInteger(option, takeValue(), 1, kHighestLevel);
        } else if (option == "-j" || option == "--jobs") {
            options.jobs = unsigned(ParseInteger(option, takeValue(), 1, 1024));
        } else if (option == "--help-keys") {
            // Returns at once, so later arguments are not looked at and the checks for a source
            // and an output do not apply.
            options.command = Command::HelpKeys;
            return options;
        } else if (option == "--mtime") {
            // An empty latestTime also means that no limit was given, so text that cannot be read
            // must throw here or the option would be dropped unnoticed.
            options.latestTime = ParseTime(takeValue());
            if (!options.latestTime)
                throw UsageError("--mtime takes seconds since 1970 or a UTC time YYYY-MM-DDTHH:MM:SS");
        } else if (option == "--follow-links") {
            options.followLinks = true;
        } else if (option == "--strict") {
            options.strict = true;
        } else if (option == "-q" || option == "--quiet") {
            options.quiet = true;
        } else if (option == "--json") {
            options.json = true;
        } else if (option == "--list" || option == "--verify") {
            // "--list --json FILE" reads as it is meant: the switch first, then the installer.
            if (!inlineValue && i + 1 < arguments.size() && arguments[i + 1] == "--json") {
                options.json = true;
                // Steps onto "--json" so that takeValue reads the argument after it. Otherwise
                // "--json" would be taken as the installer's name and the real file as a source
                // folder.
                ++i;
            }
            SetCommand(options, option == "--list" ? Command::List : Command::Verify,
                       std::filesystem::u8path(takeValue()));
        } else if (!option.empty() && option[0] == '-' && option != "-") {
            // A lone "-" is not treated as an option and goes on as a source folder's name.
            throw UsageError("unknown option " + option);
        } else if (options.source.empty()) {
            options.source = std::filesystem::u8path(option);
        } else {
            throw UsageError("more than one source folder: " + option);
        }
    }
    if (help) {
        // Set after the loop, so help wins over --list and --verify, and before the checks, so it
        // needs no other argument.
        options.command = Command::Help;
        return options;
    }
    // An empty path counts as not given, so "--output=" is refused like a missing -o.
    if (options.command == Command::Pack) {
        if (options.source.empty())
            throw UsageError("no source folder given");
        if (options.output.empty())
            throw UsageError("no output given (-o FILE)");
    } else if (!options.source.empty()) {
        throw UsageError("--list and --verify take no source folder");
    }
    // Both help commands have returned by now, so this refuses --json for a packing run.
    if (options.json && options.command != Command::List && options.command != Command::Verify)
        throw UsageError("--json goes with --list or --verify");
    return options;
}
