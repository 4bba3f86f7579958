#include "pack/PackTool.h"
#include "pack/Inspect.h"
#include "pack/ScriptKeys.h"
#include <stdio.h>

namespace {

constexpr char kStubName[] = "tarnwell-stub.exe";

void PrintSummary(const Options& options, const PackReport& report, std::ostream& out)
{
    // An empty input counts as 100%, which avoids dividing by zero; 2000 bytes packed into 500
    // give 25.0%.
    double ratio = report.inputBytes ? 100.0 * double(report.archiveSize) / double(report.inputBytes) : 100.0;
    char figures[64];
    snprintf(figures, sizeof figures, "(%.1f%%)", ratio);
    char seconds[32];
    snprintf(seconds, sizeof seconds, "%.2f s", report.seconds);
    out << report.entries << " entries, " << FormatSize(report.inputBytes) << " in, payload "
        << FormatSize(report.archiveSize) << " " << figures << ", installer " << FormatSize(report.outputSize)
        << ", " << seconds << ": " << options.output.u8string() << "\n";
    if (report.addedUninstallers.empty())
        return;
    out << "added";
    // Two names come out as "added A and B from" and the folder.
    for (size_t i = 0; i < report.addedUninstallers.size(); ++i)
        out << (i ? " and " : " ") << report.addedUninstallers[i];
    out << " from " << report.uninstallerFolder.u8string() << " (not in the source folder)\n";
}

}  // namespace

int RunTool(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& messages,
            const ToolEnvironment& environment)
{
    try {
        Options options = ParseCommandLine(arguments);
        switch (options.command) {
            case Command::Help:
                out << kHelpText;
                break;
            case Command::HelpKeys:
                out << DescribeScriptKeys();
                break;
            case Command::List:
                ListInstaller(options.installer, out, options.json);
                break;
            case Command::Verify:
                VerifyInstaller(options.installer, out, options.json);
                break;
            case Command::Pack: {
                if (!options.latestTime && !environment.sourceDateEpoch.empty()) {
                    options.latestTime = ParseTime(environment.sourceDateEpoch);
                    if (!options.latestTime)
                        throw PackError("SOURCE_DATE_EPOCH=" + environment.sourceDateEpoch +
                                        " is no number of seconds since 1970");
                }
                bool progress = environment.terminal && !options.quiet;
                PackReport report = Pack(options, environment.programFolder / kStubName, progress, messages,
                                         environment.limits);
                if (!options.quiet)
                    PrintSummary(options, report, out);
                break;
            }
        }
        return 0;
    } catch (const UsageError& error) {
        messages << "tarnwell-pack: " << error.what() << "\nTry tarnwell-pack --help.\n";
        return 2;
    } catch (const std::bad_alloc&) {
        messages << "tarnwell-pack: error: out of memory\n";
        return 1;
    } catch (const std::exception& error) {
        std::string text = error.what();
        for (size_t start = 0; start < text.size();) {
            size_t end = text.find('\n', start);
            if (end == text.npos)
                end = text.size();
            messages << "tarnwell-pack: error: " << text.substr(start, end - start) << "\n";
            start = end + 1;
        }
        return 1;
    }
}
