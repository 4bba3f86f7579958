#include "pack/Packer.h"
#include "pack/ArchiveStream.h"
#include "pack/ByteChain.h"
#include "pack/EntryEncoder.h"
#include "pack/FileBytes.h"
#include "pack/OutputFile.h"
#include "pack/PackError.h"
#include "pack/ScriptCheck.h"
#include "pack/SourceTree.h"
#include "pack/SpillFile.h"
#include "pack/Text.h"
#include "payload/format/ArchiveWriter.h"
#include <stdio.h>
#include <algorithm>
#include <chrono>
#include <thread>

namespace fs = std::filesystem;

namespace {

void Warn(std::ostream& messages, const std::string& text)
{
    messages << "tarnwell-pack: warning: " << text << "\n";
}

void WarnAboutPayload(const std::vector<SourceFile>& files, std::ostream& messages)
{
    for (const std::string& warning : FindCaseCollisions(files))
        Warn(messages, warning);
    std::vector<uint8_t> script = ReadWholeFile(files[0]);
    std::vector<std::u16string> names;
    for (const SourceFile& file : files)
        names.push_back(file.name);
    ScriptSettings settings =
        ScriptSettings::Parse(std::string_view(reinterpret_cast<const char*>(script.data()), script.size()));
    for (const std::string& warning : CheckScript(settings, names))
        Warn(messages, files[0].displayName + ": " + warning);
}

// Each uninstaller goes in at its place in name order, as if the folder had brought it.
std::vector<std::string> AddUninstallers(std::vector<SourceFile>& files, const fs::path& folder)
{
    static const char* const kNames[] = {"_unsetup.exe", "_unsetupu.exe"};
    std::vector<std::string> added;
    for (const char* name : kNames) {
        std::u16string entryName = Utf8ToUtf16Lenient(name);
        auto brought = [&](const SourceFile& file) { return EqualsIgnoreCase(file.name, entryName); };
        std::error_code error;
        fs::path path = folder / name;
        if (std::any_of(files.begin(), files.end(), brought) || !fs::is_regular_file(path, error))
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
    std::vector<SourceFile> files = CollectSourceFiles(options.source);
    CheckSourceFiles(files);
    fs::path uninstallerFolder = defaultStub.parent_path();
    std::vector<std::string> addedUninstallers = AddUninstallers(files, uninstallerFolder);

    std::vector<uint8_t> stub;
    fs::path stubPath = options.stub.empty() ? defaultStub : options.stub;
    if (options.form != Form::Archive) {
        std::error_code ignored;
        if (fs::equivalent(stubPath, options.output, ignored))
            throw PackError(options.output.u8string() + ": the output would replace the stub");
        stub = ReadFileBytes(stubPath, stubPath.u8string());
        CheckStub(stub, options.form, stubPath.u8string());
    }
    WarnAboutPayload(files, messages);

    PackReport report;
    report.entries = files.size();
    for (const SourceFile& file : files)
        report.inputBytes += file.size;
    EncodeSettings settings;
    settings.method = options.method;
    settings.level = options.level;
    settings.jobs = options.jobs ? options.jobs : std::thread::hardware_concurrency();
    settings.maxArchiveSize = limits.maxArchiveSize;
    ProgressLine line(progress, messages, files.size(), report.inputBytes);
    // The archive's size decides the layout of everything around it, so it is written to a file of
    // its own first, then copied into the installer.
    SpillFile archiveFile(options.output);
    uint64_t archiveSize = 0;
    try {
        archiveSize = WriteArchive(files, settings, archiveFile,
                                   [&](size_t done, uint64_t bytes) { line.Show(done, bytes); });
    } catch (...) {
        line.Clear();
        throw;
    }
    line.Clear();
    if (options.form == Form::Resource && archiveSize > limits.largestMappedPayload)
        Warn(messages, "the payload is " + FormatSize(archiveSize) +
                           "; the installer maps its resources whole into 32-bit memory, where " +
                           FormatSize(limits.largestMappedPayload) +
                           " is the most that is safe to find free in one piece: use --form append, "
                           "which reads the payload in pieces");

    ByteChain archive;
    archive.AddFileRange(archiveFile, 0, size_t(archiveSize));
    ByteChain installer;
    if (options.form == Form::Resource)
        BuildResourceForm(installer, stub, archive, stubPath.u8string());
    else if (options.form == Form::Append)
        BuildAppendedForm(installer, stub, archive, stubPath.u8string());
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
