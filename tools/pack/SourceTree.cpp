#include "pack/SourceTree.h"
#include "pack/PackError.h"
#include "pack/Text.h"
#include "pack/Warnings.h"
#include "payload/format/EntryName.h"
#include <algorithm>
#include <system_error>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace {

constexpr std::u16string_view kScriptName = u"install.script";
// The largest size that 32 bits can hold: 4294967295 bytes still pass, and 4294967296 (4 GiB) is
// the first size refused.
constexpr uint64_t kMaxEntrySize = 0xFFFFFFFFull;
// Deeper than any real tree; followed links that lead in a circle reach it.
constexpr int kMaxDepth = 64;

// The text completes a "cannot be installed safely: " line of CheckSourceFiles. The return behind
// the switch serves a value that has no case here.
const char* DescribeNameCheck(ArchiveFormat::EntryNameCheck check)
{
    using ArchiveFormat::EntryNameCheck;
    switch (check) {
        case EntryNameCheck::Ok:
            return "";
        case EntryNameCheck::Empty:
            return "the name is empty";
        case EntryNameCheck::Absolute:
            return "the name is absolute";
        case EntryNameCheck::BadCharacter:
            return "the name holds a colon, a control character or one of * ? \" < > |";
        case EntryNameCheck::EmptyComponent:
            return "the name has an empty folder component";
        case EntryNameCheck::DotComponent:
            return "the name has a \".\" or \"..\" component";
        case EntryNameCheck::TrailingDotOrBlank:
            return "a component ends in a dot or a blank, which Windows drops";
        case EntryNameCheck::DeviceName:
            return "a component is a reserved device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9)";
    }
    return "the name is not allowed";
}

// Compares the whole relative name, so a file such as "sub\install.script" is an ordinary entry
// and not the script.
bool IsScript(const SourceFile& file)
{
    return EqualsIgnoreCase(file.name, kScriptName);
}

// The entry name of a path below the folder; sets problem when there is none.
void NameEntry(SourceFile& file, const fs::path& relative)
{
    std::string utf8;
    // A relative path yields its components without separators, so the same name comes out on
    // every platform: data/img/a.png becomes data\img\a.png.
    for (const fs::path& component : relative) {
        std::string text = component.u8string();
        // A backslash inside a component would become a folder separator on Windows.
        if (text.find('\\') != text.npos)
            file.problem = "a file or folder name holds a backslash";
        if (!utf8.empty())
            utf8 += '\\';
        utf8 += text;
    }
    // Set before the conversion, so that messages can name the file even when its bytes are not
    // valid UTF-8.
    file.displayName = utf8;
    if (!Utf8ToUtf16(utf8, file.name)) {
        // The failed conversion may have left only the start of the name. The lenient one gives a
        // full name to sort and compare by, while the problem still gets the file refused.
        file.name = Utf8ToUtf16Lenient(utf8);
        file.problem = "the name is not valid UTF-8";
    }
}

// Whether the path lies in the folder or below it; both are canonical.
bool IsWithin(const fs::path& folder, const fs::path& path)
{
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p)
        if (p == path.end() || *f != *p)
            return false;
    return true;
}

// A file, or a folder on a file's way, as Windows would create it on install.
struct InstalledName {
    std::u16string_view parent;  // the exact folder it is created in
    std::u16string_view name;    // the whole name, the parent's included
    std::string shown;           // a folder ends in a backslash
};

std::vector<InstalledName> ListInstalledNames(const std::vector<SourceFile>& files)
{
    std::vector<InstalledName> names;
    for (const SourceFile& file : files) {
        std::u16string_view name = file.name;
        size_t parentEnd = 0;
        for (size_t end = name.find(u'\\'); end != name.npos; end = name.find(u'\\', end + 1)) {
            names.push_back(
                {name.substr(0, parentEnd), name.substr(0, end), Utf16ToUtf8(name.substr(0, end + 1))});
            parentEnd = end;
        }
        names.push_back({name.substr(0, parentEnd), name, file.displayName});
    }
    return names;
}

// One line for each group of names in one folder that differ only in letter case: Windows creates
// the first and puts the others' files in it or over it. A folder's clash is told once, not again
// for each file below it, whose parents then differ.
std::vector<std::string> FindCaseCollisions(const std::vector<SourceFile>& files)
{
    std::vector<InstalledName> names = ListInstalledNames(files);
    std::sort(names.begin(), names.end(), [](const InstalledName& a, const InstalledName& b) {
        if (a.parent != b.parent)
            return a.parent < b.parent;
        if (a.name != b.name)
            return LessIgnoreCase(a.name, b.name);
        return a.shown < b.shown;
    });
    // The folders that several files share are one folder.
    names.erase(
        std::unique(names.begin(), names.end(),
                    [](const InstalledName& a, const InstalledName& b) { return a.shown == b.shown; }),
        names.end());
    std::vector<std::string> lines;
    for (size_t i = 0; i < names.size();) {
        size_t j = i + 1;
        std::string line = names[i].shown;
        for (; j < names.size() && names[j].parent == names[i].parent &&
               EqualsIgnoreCase(names[i].name, names[j].name);
             ++j)
            line += " and " + names[j].shown;
        if (j > i + 1)
            lines.push_back(line +
                            ": cannot be installed safely: the names differ only in letter case, "
                            "and Windows takes them for one");
        i = j;
    }
    return lines;
}

}  // namespace

uint64_t FileModificationTime(const fs::path& path)
{
#ifdef _WIN32
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        throw PackError(path.u8string() + ": cannot read the modification time");
    // The high half is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined.
    return uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime;
#else
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        throw PackError(path.u8string() + ": cannot read the modification time");
#ifdef __APPLE__
    const struct timespec& time = info.st_mtimespec;
#else
    const struct timespec& time = info.st_mtim;
#endif
    constexpr int64_t kSecondsFrom1601To1970 = 11644473600;
    // Seconds are moved to the 1601 epoch and turned into 100 ns ticks: the start of 1970 gives
    // 116444736000000000. A time before 1601 becomes 0, since a negative count would wrap to a
    // huge unsigned value.
    int64_t ticks = (int64_t(time.tv_sec) + kSecondsFrom1601To1970) * 10000000 + time.tv_nsec / 100;
    return ticks < 0 ? 0 : uint64_t(ticks);
#endif
}

std::vector<SourceFile> CollectSourceFiles(const fs::path& folder, const SourceRules& rules,
                                           Warnings* warnings)
{
    std::error_code error;
    if (!fs::is_directory(folder, error))
        throw PackError(folder.u8string() + ": not a folder");
    fs::path root = fs::absolute(folder).lexically_normal();
    if (!root.has_filename())
        root = root.parent_path();
    fs::path real = fs::canonical(root, error);
    if (error)
        throw PackError(folder.u8string() + ": " + error.message());
    fs::path output;
    if (!rules.output.empty()) {
        output = fs::weakly_canonical(fs::absolute(rules.output), error);
        if (!error && IsWithin(real, output) && warnings)
            warnings->Warn(rules.output.u8string() +
                           ": the output lies inside the source folder; it is left out of the payload");
    }
    std::string refused;
    std::vector<SourceFile> files;
    fs::recursive_directory_iterator walk(
        root,
        rules.followLinks ? fs::directory_options::follow_directory_symlink : fs::directory_options::none,
        error);
    for (fs::recursive_directory_iterator end; !error && walk != end; walk.increment(error)) {
        const fs::directory_entry& entry = *walk;
        if (walk.depth() > kMaxDepth)
            throw PackError(entry.path().u8string() +
                            ": folders nested too deeply, or links that lead in a circle");
        std::string shown = entry.path().lexically_relative(root).u8string();
        std::error_code typeError;
        if (entry.is_symlink(typeError)) {
            fs::path target = fs::canonical(entry.path(), typeError);
            if (typeError) {
                refused += "\n" + shown + ": a link that leads nowhere";
                continue;
            }
            bool inside = IsWithin(real, target);
            if (!inside && !rules.followLinks) {
                refused += "\n" + shown + ": a link to " + target.u8string() +
                           ", outside the source folder (--follow-links packs what it names)";
                continue;
            }
            if (fs::is_directory(target, typeError)) {
                if (!rules.followLinks && warnings)
                    warnings->Note(shown +
                                   ": a link to a folder of the source folder, "
                                   "whose files are packed where they are");
                continue;
            }
            if (!fs::is_regular_file(target, typeError))
                continue;
            if (warnings)
                warnings->Note(shown + ": a link, packed as the file it names (" +
                               (inside ? target.lexically_relative(real).u8string() : target.u8string()) +
                               ")");
        } else if (!entry.is_regular_file(typeError)) {
            continue;
        }
        if (!output.empty() && fs::canonical(entry.path(), typeError) == output)
            continue;
        SourceFile file;
        file.path = entry.path();
        NameEntry(file, entry.path().lexically_relative(root));
        file.size = entry.file_size(typeError);
        if (typeError)
            throw PackError(file.path.u8string() + ": " + typeError.message());
        file.modified = FileModificationTime(file.path);
        files.push_back(std::move(file));
    }
    if (error)
        throw PackError(folder.u8string() + ": " + error.message());
    if (!refused.empty())
        throw PackError(refused.substr(1));
    std::sort(files.begin(), files.end(), [](const SourceFile& a, const SourceFile& b) {
        if (IsScript(a) != IsScript(b))
            return IsScript(a);
        return LessIgnoreCase(a.name, b.name);
    });
    return files;
}

void CheckSourceFiles(const std::vector<SourceFile>& files)
{
    std::string problems;
    auto refuse = [&](const std::string& line) { problems += (problems.empty() ? "" : "\n") + line; };
    if (files.empty() || !IsScript(files[0]))
        refuse("the source folder holds no \"install.script\"");
    for (const SourceFile& file : files) {
        ArchiveFormat::EntryNameCheck check =
            ArchiveFormat::CheckEntryName(file.name.data(), uint32_t(file.name.size()));
        if (!file.problem.empty())
            refuse(file.displayName + ": cannot be installed safely: " + file.problem);
        else if (check != ArchiveFormat::EntryNameCheck::Ok)
            refuse(file.displayName + ": cannot be installed safely: " + DescribeNameCheck(check));
        if (file.size > kMaxEntrySize)
            refuse(file.displayName + ": the file is 4 GiB or larger; entries hold 32-bit sizes");
    }
    for (const std::string& collision : FindCaseCollisions(files))
        refuse(collision);
    if (!problems.empty())
        throw PackError(problems);
}
