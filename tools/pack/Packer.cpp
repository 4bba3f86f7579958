#include "pack/Packer.h"
#include "pack/ArchiveStream.h"
#include "pack/ByteChain.h"
#include "pack/EntryEncoder.h"
#include "pack/FileBytes.h"
#include "pack/InstallerResources.h"
#include "pack/OutputFile.h"
#include "pack/PackError.h"
#include "pack/ScriptCheck.h"
#include "pack/SourceTree.h"
#include "pack/SpillFile.h"
#include "pack/Text.h"
#include "pack/Warnings.h"
#include "payload/format/ArchiveWriter.h"
#include <stdio.h>
#include <algorithm>
#include <chrono>
#include <thread>

namespace fs = std::filesystem;

namespace {

std::string Counted(size_t count, const char* what)
{
    return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

void CheckPayload(const std::vector<SourceFile>& files, Warnings& warnings)
{
    std::vector<uint8_t> script = ReadWholeFile(files[0]);
    std::vector<std::u16string> names;
    for (const SourceFile& file : files)
        names.push_back(file.name);
    std::string_view bytes(reinterpret_cast<const char*>(script.data()), script.size());
    std::vector<ScriptFinding> found = CheckScriptEncoding(bytes);
    // A UTF-16 script read as UTF-8 is all zero bytes: one finding says it all.
    if (!IsUtf16Script(bytes)) {
        std::vector<ScriptFinding> checks = CheckScript(ScriptSettings::Parse(bytes), names);
        found.insert(found.end(), checks.begin(), checks.end());
    }
    for (const ScriptFinding& finding : found) {
        std::string text = files[0].displayName + (finding.line ? ":" + std::to_string(finding.line) : "") +
                           ": " + finding.text;
        if (finding.severity == ScriptFinding::Error)
            warnings.Fail(text);
        else
            warnings.Warn(text);
    }
}

// Every finding has been shown by now; a build server needs the verdict in the exit code.
void RefuseOnFindings(const Warnings& warnings, bool strict)
{
    if (warnings.ErrorCount() != 0)
        throw PackError(Counted(warnings.ErrorCount(), "error") +
                        (warnings.Count() ? " and " + Counted(warnings.Count(), "warning") : std::string()) +
                        ": nothing written");
    if (strict && warnings.Count() != 0)
        throw PackError(Counted(warnings.Count(), "warning") +
                        ", which --strict makes errors: nothing written");
}

// A build's output folder need not exist yet: it is made once nothing is left to refuse.
void CreateOutputFolder(const fs::path& output)
{
    fs::path folder = output.parent_path();
    std::error_code error;
    if (folder.empty() || fs::is_directory(folder, error))
        return;
    fs::create_directories(folder, error);
    if (error)
        throw PackError(output.u8string() + ": cannot create its folder: " + error.message());
}

bool Brings(const std::vector<SourceFile>& files, const std::u16string& name)
{
    return std::any_of(
        files.begin(), files.end(),
        [&](const SourceFile& file) { return EqualsIgnoreCase(file.name, name); });
}

// The installer writes one uninstaller record under the name that the installation needs, and the
// program tells its kind from that name: a folder that brings neither gets one record,
// "_unsetup.exe". A folder that brings one of them keeps it for its own kind and gets ours for the
// other, since a maker's own uninstaller need not know the other name. Each goes in at its place in
// name order, as if the folder had brought it.
std::vector<std::string> AddUninstallers(std::vector<SourceFile>& files, const fs::path& folder)
{
    static const char* const kNames[] = {"_unsetup.exe", "_unsetupu.exe"};
    const std::u16string allUsers = Utf8ToUtf16Lenient(kNames[0]);
    const std::u16string currentUser = Utf8ToUtf16Lenient(kNames[1]);
    const bool bringsNeither = !Brings(files, allUsers) && !Brings(files, currentUser);
    std::vector<std::string> added;
    for (const char* name : kNames) {
        std::u16string entryName = Utf8ToUtf16Lenient(name);
        std::error_code error;
        fs::path path = folder / name;
        if (Brings(files, entryName) || (bringsNeither && entryName == currentUser) ||
            !fs::is_regular_file(path, error))
            continue;
        SourceFile file;
        file.path = path;
        file.name = entryName;
        file.displayName = name;
        file.size = fs::file_size(path, error);
        if (error)
            throw PackError(path.u8string() + ": " + error.message());
        file.modified = FileModificationTime(path);
        auto place =
            std::find_if(files.begin() + (files.empty() ? 0 : 1), files.end(),
                         [&](const SourceFile& other) { return LessIgnoreCase(entryName, other.name); });
        files.insert(place, std::move(file));
        added.push_back(name);
    }
    return added;
}

// Redraws one line of text in place by returning to its start. When not shown, both methods do
// nothing, so callers need no test of their own. The stream is held by reference and must outlive
// the object.
class ProgressLine {
public:
    ProgressLine(bool shown, std::ostream& messages, size_t files, uint64_t bytes)
        : shown(shown), messages(messages), files(files), bytes(bytes)
    {
    }

    void Show(size_t filesDone, uint64_t bytesDone)
    {
        if (!shown)
            return;
        char line[128];
        snprintf(line, sizeof line, "\r%zu/%zu files, %s of %s", filesDone, files,
                 FormatSize(bytesDone).c_str(), FormatSize(bytes).c_str());
        width = std::string(line).size();
        messages << line << std::flush;
    }

    void Clear()
    {
        // The width stays 0 until Show has printed something, so clearing an unused line writes
        // nothing.
        if (shown && width > 0)
            messages << "\r" << std::string(width, ' ') << "\r" << std::flush;
    }

private:
    bool shown;
    std::ostream& messages;
    size_t files;
    uint64_t bytes;
    size_t width = 0;
};

}  // namespace

// The unit is chosen before rounding, so 1536 gives "1.5 KiB" but 1048575 gives "1024.0 KiB". MiB
// is the largest unit: 1 GiB reads "1024.0 MiB".
std::string FormatSize(uint64_t bytes)
{
    char text[32];
    if (bytes < 1024)
        snprintf(text, sizeof text, "%llu bytes", (unsigned long long)bytes);
    else if (bytes < 1024 * 1024)
        snprintf(text, sizeof text, "%.1f KiB", double(bytes) / 1024);
    else
        snprintf(text, sizeof text, "%.1f MiB", double(bytes) / (1024 * 1024));
    return text;
}

PackReport Pack(const Options& options, const fs::path& defaultStub, bool progress, std::ostream& messages,
                const PackLimits& limits)
{
    auto start = std::chrono::steady_clock::now();
    fs::path destination = ResolveOutput(options.output);
    Warnings warnings(messages);
    SourceRules rules;
    rules.followLinks = options.followLinks;
    rules.output = destination;
    std::vector<SourceFile> files = CollectSourceFiles(options.source, rules, &warnings);
    fs::path uninstallerFolder = defaultStub.parent_path();
    std::vector<std::string> addedUninstallers = AddUninstallers(files, uninstallerFolder);
    // After the uninstallers, which a folder "_UNSETUP.EXE" of the source would clash with.
    CheckSourceFiles(files);
    if (options.latestTime)
        for (SourceFile& file : files)
            file.modified = std::min(file.modified, *options.latestTime);

    std::vector<uint8_t> stub;
    fs::path stubPath = options.stub.empty() ? defaultStub : options.stub;
    if (options.form != Form::Archive) {
        std::error_code ignored;
        if (fs::equivalent(stubPath, destination, ignored))
            throw PackError(options.output.u8string() + ": the output would replace the stub");
        stub = ReadFileBytes(stubPath, stubPath.u8string());
    }
    std::vector<uint8_t> script = ReadWholeFile(files[0]);
    InstallerResources resources = MakeInstallerResources(
        ScriptSettings::Parse(std::string_view(reinterpret_cast<const char*>(script.data()), script.size())),
        options.source, options.icon);
    if (options.form != Form::Archive)
        CheckStub(stub, resources.Empty() ? options.form : Form::Resource, stubPath.u8string());
    CheckPayload(files, warnings);
    RefuseOnFindings(warnings, options.strict);
    CreateOutputFolder(destination);

    PackReport report;
    report.entries = files.size();
    for (const SourceFile& file : files)
        report.inputBytes += file.size;
    EncodeSettings settings;
    settings.method = options.method;
    settings.level = options.level;
    settings.solidBlock = options.solidBlock;
    settings.jobs = options.jobs ? options.jobs : std::thread::hardware_concurrency();
    settings.maxArchiveSize = limits.maxArchiveSize;
    ProgressLine line(progress, messages, files.size(), report.inputBytes);
    // The archive's size decides the layout of everything around it, so it is written to a file of
    // its own first, then copied into the installer.
    SpillFile archiveFile(options.output);
    uint64_t archiveSize = 0;
    try {
        archiveSize = WriteArchive(
            files, settings, archiveFile, [&](size_t done, uint64_t bytes) { line.Show(done, bytes); });
    } catch (...) {
        line.Clear();
        throw;
    }
    line.Clear();
    if (options.form == Form::Resource && archiveSize > limits.largestMappedPayload) {
        warnings.Warn("the payload is " + FormatSize(archiveSize) +
                      "; the installer maps its resources whole into 32-bit memory, where " +
                      FormatSize(limits.largestMappedPayload) +
                      " is the most that is safe to find free in one piece: use --form append, "
                      "which reads the payload in pieces");
        // Only the archive's size tells this, so --strict can refuse it only now; nothing is written.
        if (options.strict)
            throw PackError("1 warning, which --strict makes an error");
    }

    ByteChain archive;
    archive.AddFileRange(archiveFile, 0, size_t(archiveSize));
    ByteChain installer;
    if (options.form == Form::Resource)
        BuildResourceForm(installer, stub, archive, stubPath.u8string(), &resources);
    else if (options.form == Form::Append)
        BuildAppendedForm(installer, stub, archive, stubPath.u8string(), &resources);
    else
        installer.Add(archive);

    OutputFile output(options.output);
    output.Write(installer);
    output.Commit();
    report.archiveSize = archive.Size();
    report.outputSize = installer.Size();
    report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    report.addedUninstallers = addedUninstallers;
    report.uninstallerFolder = uninstallerFolder;
    return report;
}
