#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#endif
#include <functional>
#include <map>
#include <optional>
#include "PackTestSupport.h"
#include "pack/ScriptKeys.h"
#include "payload/LzmaSamples.h"
#include "payload/format/ArchiveFormat.h"

// The packer driven through its command line, in-process, on real folders and the real stub; the
// payloads are read back with the installer's own reader.
namespace {

constexpr int64_t kTime = 1614834367;  // 2021-03-04 05:06:07 UTC
// Not a multiple of 100, so that the cut to the 100 ns steps of a Windows file time is tested too.
constexpr long kNanoseconds = 123456789;

std::string Repeat(const std::string& text, int times)
{
    std::string result;
    while (times--)
        result += text;
    return result;
}

class PackTool : public ::testing::Test {
protected:
    // A folder with one file of every kind: the script, a compressible text, noise, an empty
    // file, a short repeat that run coding stores best, folders and a Polish name.
    void MakeSource()
    {
        // Nine files, with slashes in the names as the host writes them. The script's name in
        // capitals shows that it is found in any letter case. The licence it names and the two
        // uninstallers are present, so that packing this folder gives no warning and a test can
        // expect empty messages.
        files = {
            {"INSTALL.SCRIPT", "name=Test\r\nexe-file=readme.txt\r\ncopy-files=*\r\nlicence=licence.txt\r\n"},
            {"readme.txt", TextBytes(2000)},
            {"bin/noise.bin", NoiseBytes(50000, 3)},
            {"docs/empty.txt", ""},
            {"runs.txt", Repeat("Qz8#Lm2!Vr5&Tx1@Pk7%Ny4*Hb3^Wd6(Jc9)Fs0-Ga_Ei+Ou=Ys[Rn]Zl{Xq}", 2)},
            {"za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87/g\xC4\x99\xC5\x9Bl\xC4\x85.txt",
             "Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87"},
            {"licence.txt", "licence\r\n"},
            {"_unsetup.exe", "u"},
            {"_unsetupu.exe", "uu"},
        };
        for (const auto& file : files) {
            WriteBytes(source() / fs::u8path(file.first), file.second);
            // The same known time on each file, so that the times stored in an installer can be
            // compared exactly.
            SetModified(source() / fs::u8path(file.first), kTime, kNanoseconds);
        }
    }

    fs::path source() const { return folder / "source"; }
    // The output lies beside the source folder, not in it; otherwise a second run would find the
    // first installer among its input.
    fs::path output(const std::string& name = "setup.exe") const { return folder / name; }

    ToolRun Pack(std::vector<std::string> extra, const std::string& name = "setup.exe")
    {
        std::vector<std::string> arguments = {source().u8string(), "-o", output(name).u8string(), "--stub",
                                              TestStub().u8string()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return RunPacker(arguments);
    }

    // Files in the folder of the output: none may be left but those named.
    std::vector<std::string> OutputFolder() const
    {
        // Lists what lies beside the source folder, temporary files included, and does not go into
        // subfolders. The names are sorted because a directory iterator gives them in no fixed
        // order.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.Path()))
            if (entry.path().filename() != "source")
                names.push_back(entry.path().filename().u8string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempFolder folder;
    // The names and contents that MakeSource wrote, kept as the expectation for the decoded
    // entries. Empty until MakeSource has run.
    std::vector<std::pair<std::string, std::string>> files;
};

// Compares names exactly, letter case included, and returns nullptr when there is none. The
// pointer leads into the vector, so the vector must outlive it; a temporary from DecodeInstaller
// would not do.
const DecodedEntry* FindEntry(const std::vector<DecodedEntry>& entries, const std::string& name)
{
    for (const DecodedEntry& entry : entries)
        if (entry.name == name)
            return &entry;
    return nullptr;
}

TEST_F(PackTool, RoundTripsEveryFileInEachForm)
{
    MakeSource();
    // Each form gets its own output name, and the same folder must come back from all three.
    for (const char* form : {"resource", "append", "archive"}) {
        SCOPED_TRACE(form);
        std::string name = std::string("setup-") + form + ".exe";
        ToolRun run = Pack({"--form", form}, name);
        ASSERT_EQ(0, run.code) << run.messages;
        // The folder is made so that there is nothing to warn about; any message at all is a
        // failure.
        EXPECT_EQ("", run.messages);
        EXPECT_NE(std::string::npos, run.out.find("9 entries")) << run.out;

        std::vector<DecodedEntry> entries = DecodeInstaller(output(name));
        // The equal count together with the search for each name below shows that no entry was
        // added or lost.
        ASSERT_EQ(files.size(), entries.size());
        EXPECT_EQ("INSTALL.SCRIPT", entries[0].name);
        for (const auto& file : files) {
            std::string entryName = file.first;
            // Entries carry Windows separators, while the fixture's names use slashes.
            std::replace(entryName.begin(), entryName.end(), '/', '\\');
            const DecodedEntry* entry = FindEntry(entries, entryName);
            ASSERT_TRUE(entry) << entryName;
            EXPECT_EQ(file.second, entry->bytes) << entryName;
            EXPECT_EQ(FileTimeOf(kTime, kNanoseconds), entry->modified) << entryName;
        }

        ToolRun verify = RunPacker({"--verify", output(name).u8string()});
        EXPECT_EQ(0, verify.code) << verify.messages;
        ToolRun list = RunPacker({"--list", output(name).u8string()});
        ASSERT_EQ(0, list.code) << list.messages;
        // The columns are the size, the stored size, the method, the time in UTC and the name.
        // Noise does not shrink, so both sizes are 50000 and the method reads "raw".
        EXPECT_NE(std::string::npos,
                  list.out.find("       50000        50000  raw    2021-03-04 05:06:07  bin\\noise.bin\n"))
            << list.out;
        // The list calls the append form "appended"; the two others go by the word used on the
        // command line.
        EXPECT_NE(std::string::npos,
                  list.out.find(std::string(form == std::string("append") ? "appended" : form) + " form"))
            << list.out;
    }
}

TEST_F(PackTool, OrdersEntriesByNameWithTheScriptFirst)
{
    MakeSource();
    ASSERT_EQ(0, Pack({}).code);
    std::vector<std::string> names;
    for (const DecodedEntry& entry : DecodeInstaller(output()))
        names.push_back(entry.name);
    // Letters are compared as capitals: "_" is 0x5F, after "Z" at 0x5A but before "a" at 0x61, so
    // comparing in lower case would put the uninstallers ahead of the letters. The script leads
    // whatever its name.
    const std::vector<std::string> expected = {
        "INSTALL.SCRIPT",
        "bin\\noise.bin",
        "docs\\empty.txt",
        "licence.txt",
        "readme.txt",
        "runs.txt",
        "za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87\\g\xC4\x99\xC5\x9Bl\xC4\x85.txt",
        "_unsetup.exe",
        "_unsetupu.exe"};
    EXPECT_EQ(expected, names);
}

// A folder that brings no uninstaller gets one record, "_unsetup.exe", which the installer writes
// under either name; one that brings one of them gets ours for the other. What is added goes where
// the folder would have put it: between names that sort before and after its own, "_" sorting after
// the letters once case is folded.
TEST_F(PackTool, AddsTheUninstallersThatTheFolderLacksInNameOrder)
{
    const struct {
        std::vector<std::string> brought;
        std::vector<std::string> entries;
        const char* added;
    } cases[] = {
        {{}, {"_t.txt", "_unsetup.exe=u", "_unsetupa.txt", "_v.txt"}, "added _unsetup.exe from "},
        {{"_unsetup.exe"},
         {"_t.txt", "_unsetup.exe=mine", "_unsetupa.txt", "_unsetupu.exe=uu", "_v.txt"},
         "added _unsetupu.exe from "},
        {{"_UNSETUPU.EXE"},
         {"_t.txt", "_unsetup.exe=u", "_unsetupa.txt", "_UNSETUPU.EXE=mine", "_v.txt"},
         "added _unsetup.exe from "},
        {{"_unsetup.exe", "_unsetupu.exe"},
         {"_t.txt", "_unsetup.exe=mine", "_unsetupa.txt", "_unsetupu.exe=mine", "_v.txt"},
         nullptr},
    };
    fs::path tool = folder / "tool";
    WriteBytes(tool / "_unsetup.exe", "u");
    WriteBytes(tool / "_unsetupu.exe", "uu");
    ToolEnvironment environment;
    environment.programFolder = tool;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.brought.size() ? c.brought[0] : "nothing brought");
        fs::remove_all(source());
        for (const char* name : {"INSTALL.SCRIPT", "a.txt", "zz.txt", "_t.txt", "_unsetupa.txt", "_v.txt"})
            WriteBytes(source() / name, name == std::string("INSTALL.SCRIPT")
                                            ? "name=Test\r\nexe-file=a.txt\r\ncopy-files=*\r\n"
                                            : name);
        for (const std::string& name : c.brought)
            WriteBytes(source() / name, "mine");
        std::ostringstream out, messages;
        ASSERT_EQ(0, RunTool({source().string(), "-o", output().string(), "--stub", TestStub().string()}, out,
                             messages, environment))
            << messages.str();
        std::vector<std::string> entries;
        for (const DecodedEntry& entry : DecodeInstaller(output())) {
            const std::string ending = entry.name.substr(entry.name.size() - 4);
            entries.push_back(ending == ".exe" || ending == ".EXE" ? entry.name + "=" + entry.bytes
                                                                   : entry.name);
        }
        std::vector<std::string> expected = {"INSTALL.SCRIPT", "a.txt", "zz.txt"};
        expected.insert(expected.end(), c.entries.begin(), c.entries.end());
        EXPECT_EQ(expected, entries);
        if (c.added)
            EXPECT_NE(std::string::npos, out.str().find(c.added)) << out.str();
        else
            EXPECT_EQ(std::string::npos, out.str().find("added")) << out.str();
        EXPECT_EQ(std::string::npos, messages.str().find("uninstaller")) << messages.str();
    }
}

TEST_F(PackTool, GivesTheSameBytesWhateverTheRunAndTheThreads)
{
    MakeSource();
    // Twenty files of 50 to 753 lines, so that the threads have work of uneven length and may
    // finish in another order than they began.
    for (int i = 0; i < 20; ++i)
        WriteBytes(source() / ("many/f" + std::to_string(i) + ".txt"), TextBytes(50 + i * 37));
    // One thread sets the reference. Eight threads run twice, so that a result that depends on
    // timing has a second chance to show.
    ASSERT_EQ(0, Pack({"-j", "1"}, "a.exe").code);
    ASSERT_EQ(0, Pack({"-j", "8"}, "b.exe").code);
    ASSERT_EQ(0, Pack({"-j", "8"}, "c.exe").code);
    std::string first = ReadBytes(output("a.exe"));
    EXPECT_EQ(first, ReadBytes(output("b.exe")));
    EXPECT_EQ(first, ReadBytes(output("c.exe")));
}

TEST_F(PackTool, ChoosesTheSmallestMethodUnlessOneIsForced)
{
    MakeSource();
    struct Expectation {
        const char* method;
        const char* entry;
        uint32_t storedMethod;
        bool raw;
    };
    const Expectation expectations[] = {
        {"auto", "readme.txt", ArchiveFormat::kMethodZlib, false},
        {"auto", "bin\\noise.bin", ArchiveFormat::kMethodRun, true},
        {"auto", "docs\\empty.txt", ArchiveFormat::kMethodRun, true},
        {"auto", "runs.txt", ArchiveFormat::kMethodRun, false},
        {"store", "readme.txt", ArchiveFormat::kMethodRun, true},
        {"run", "readme.txt", ArchiveFormat::kMethodRun, false},
        {"run", "bin\\noise.bin", ArchiveFormat::kMethodRun, false},
        {"zlib", "runs.txt", ArchiveFormat::kMethodZlib, false},
        {"zlib", "bin\\noise.bin", ArchiveFormat::kMethodZlib, false},
        {"zlib", "docs\\empty.txt", ArchiveFormat::kMethodRun, true},
    };
    for (const char* method : {"auto", "store", "run", "zlib"}) {
        ToolRun run = Pack({"--method", method}, std::string(method) + ".exe");
        ASSERT_EQ(0, run.code) << run.messages;
        std::vector<DecodedEntry> entries = DecodeInstaller(output(std::string(method) + ".exe"));
        for (const Expectation& e : expectations) {
            if (std::string(e.method) != method)
                continue;
            SCOPED_TRACE(std::string(method) + " " + e.entry);
            const DecodedEntry* entry = FindEntry(entries, e.entry);
            ASSERT_TRUE(entry);
            EXPECT_EQ(e.raw, entry->storedSize == entry->size);
            if (!e.raw)
                EXPECT_EQ(e.storedMethod, entry->method);
            if (entry->size == 0)
                EXPECT_EQ(0u, entry->crc);
        }
        if (std::string(method) == "store")
            for (const DecodedEntry& entry : entries)
                EXPECT_EQ(entry.size, entry.storedSize) << entry.name;
    }
}

TEST_F(PackTool, LargeFilesGoInBlocksWithTheSameBytesAtAnyJobCount)
{
    MakeSource();
    std::string text = TextBytes(60000);  // about 4 MiB: four blocks and a part
    // Noise that does not end on a whole MiB, so the last piece to be coded is a short one.
    std::string noise = NoiseBytes(2 * 1024 * 1024 + 17, 21);
    std::string exact = TextBytes(15000).substr(0, 1024 * 1024);  // exactly one block: coded whole
    WriteBytes(source() / "big/text.log", text);
    WriteBytes(source() / "big/noise.bin", noise);
    WriteBytes(source() / "big/exact.bin", exact);
    for (const char* jobs : {"1", "3", "16"})
        ASSERT_EQ(0, Pack({"-j", jobs, "--form", "append"}, std::string("j") + jobs + ".exe").code);
    // Only the first installer is decoded further down; the other two have to equal it byte for
    // byte.
    std::string first = ReadBytes(output("j1.exe"));
    EXPECT_EQ(first, ReadBytes(output("j3.exe")));
    EXPECT_EQ(first, ReadBytes(output("j16.exe")));

    std::vector<DecodedEntry> entries = DecodeInstaller(output("j1.exe"));
    const DecodedEntry* textEntry = FindEntry(entries, "big\\text.log");
    const DecodedEntry* noiseEntry = FindEntry(entries, "big\\noise.bin");
    const DecodedEntry* exactEntry = FindEntry(entries, "big\\exact.bin");
    ASSERT_TRUE(textEntry && noiseEntry && exactEntry);
    EXPECT_TRUE(textEntry->bytes == text);
    EXPECT_EQ(ArchiveFormat::kMethodZlib, textEntry->method);
    // A bound far from the real size, so that it catches text left nearly uncoded without
    // depending on zlib's exact output.
    EXPECT_LT(textEntry->storedSize, text.size() / 4);
    // Noise does not shrink: stored raw, rewritten over its zlib blocks.
    EXPECT_TRUE(noiseEntry->bytes == noise);
    // Equal sizes are the mark of raw storing.
    EXPECT_EQ(noiseEntry->size, noiseEntry->storedSize);
    EXPECT_TRUE(exactEntry->bytes == exact);
    // The three large files come on top of those from MakeSource; coding in blocks must not turn a
    // file into several entries.
    EXPECT_EQ(files.size() + 3, entries.size());
    ToolRun verify = RunPacker({"--verify", output("j1.exe").string()});
    EXPECT_EQ(0, verify.code) << verify.messages;
}

// LZMA keeps the smaller of its stream and the file's bytes, codes a large file as one stream and a
// program through the x86 filter, with the same bytes at any job count.
TEST_F(PackTool, LzmaCodesEachFileWholeWithTheSameBytesAtAnyJobCount)
{
    MakeSource();
    const test::Bytes program = test::X86Program(300000, 5);
    const std::string programBytes(program.begin(), program.end());
    const std::string big = TextBytes(45000);  // about 3 MiB: decoded in pieces
    WriteBytes(source() / "bin/tool.dll", programBytes);
    SetModified(source() / "bin/tool.dll", kTime, kNanoseconds);
    WriteBytes(source() / "big.log", big);
    for (const char* jobs : {"1", "8"})
        ASSERT_EQ(0, Pack({"--method", "lzma", "-j", jobs}, std::string("j") + jobs + ".exe").code);
    EXPECT_EQ(ReadBytes(output("j1.exe")), ReadBytes(output("j8.exe")));

    std::vector<DecodedEntry> entries = DecodeInstaller(output("j1.exe"));
    struct Expectation {
        const char* entry;
        const std::string& bytes;
        uint32_t storedMethod;
        bool raw;
    };
    const std::string noise = NoiseBytes(50000, 3);
    const std::string none;
    const Expectation expectations[] = {
        {"big.log", big, ArchiveFormat::kMethodLzma, false},
        {"bin\\tool.dll", programBytes, ArchiveFormat::kMethodLzmaX86, false},
        {"bin\\noise.bin", noise, 0, true},
        {"docs\\empty.txt", none, 0, true},
    };
    for (const Expectation& e : expectations) {
        SCOPED_TRACE(e.entry);
        const DecodedEntry* entry = FindEntry(entries, e.entry);
        ASSERT_TRUE(entry);
        EXPECT_TRUE(entry->bytes == e.bytes);
        EXPECT_EQ(e.raw, entry->storedSize == entry->size);
        if (!e.raw)
            EXPECT_EQ(e.storedMethod, entry->method);
    }
    EXPECT_LT(FindEntry(entries, "big.log")->storedSize, big.size() / 4);
    ToolRun verify = RunPacker({"--verify", output("j1.exe").u8string()});
    EXPECT_EQ(0, verify.code) << verify.messages;
    ToolRun list = RunPacker({"--list", output("j1.exe").u8string()});
    EXPECT_NE(std::string::npos, list.out.find("lzma86 2021-03-04 05:06:07  bin\\tool.dll\n")) << list.out;
}

// A file whose bytes an earlier entry has is stored as a reference to that entry's record, in every
// method, a large file's blocks included; a file of the same size with other bytes, and one too
// small to gain, are stored again.
TEST_F(PackTool, StoresEachDistinctContentOnceInEveryMethod)
{
    MakeSource();
    const std::string big = TextBytes(30000);
    const std::map<std::string, std::string> more = {
        {"big.log", big},
        {"copy/big.log", big},
        {"copy/noise.bin", NoiseBytes(50000, 3)},
        {"copy/readme.txt", TextBytes(2000)},
        {"other.bin", NoiseBytes(50000, 4)},
        {"tiny1.txt", "abcd"},
        {"tiny2.txt", "abcd"},
    };
    for (const auto& file : more)
        WriteBytes(source() / fs::u8path(file.first), file.second);
    const std::map<std::string, std::string> originals = {
        {"copy\\big.log", "big.log"},
        {"copy\\noise.bin", "bin\\noise.bin"},
        {"readme.txt", "copy\\readme.txt"},
    };
    for (const char* method : {"auto", "store", "run", "zlib", "lzma"}) {
        SCOPED_TRACE(method);
        std::string name = std::string(method) + ".exe";
        ASSERT_EQ(0, Pack({"--method", method, "-j", "4"}, name).code);
        std::vector<DecodedEntry> entries = DecodeInstaller(output(name));
        ASSERT_EQ(files.size() + more.size(), entries.size());
        for (const DecodedEntry& entry : entries) {
            SCOPED_TRACE(entry.name);
            bool reference = originals.count(entry.name) != 0;
            EXPECT_EQ(reference, entry.method == ArchiveFormat::kMethodSame && entry.storedSize == 4);
            if (reference)
                EXPECT_EQ(originals.at(entry.name), entry.sameAs);
            std::string path = entry.name;
            std::replace(path.begin(), path.end(), '\\', '/');
            EXPECT_TRUE(ReadBytes(source() / fs::u8path(path)) == entry.bytes);
        }
        ToolRun verify = RunPacker({"--verify", output(name).u8string()});
        EXPECT_EQ(0, verify.code) << verify.messages;
        ToolRun list = RunPacker({"--list", "--json", output(name).u8string()});
        EXPECT_NE(std::string::npos, list.out.find("\"storedSize\": 4, \"method\": \"same\", \"crc32\""))
            << list.out;
        EXPECT_NE(std::string::npos, list.out.find("\"sameAs\": \"bin\\\\noise.bin\"}")) << list.out;
    }
}

// Solid packs the files of up to a block's size into blocks, sorted by extension and then by name,
// the script first on its own and larger files behind the blocks in LZMA of their own, with the
// same bytes at any job count.
TEST_F(PackTool, SolidPacksSmallFilesInBlocksSortedByExtension)
{
    MakeSource();
    const test::Bytes program = test::X86Program(40000, 5);
    const std::string big = TextBytes(2000) + NoiseBytes(60000, 9);
    const std::map<std::string, std::string> more = {
        {"bin/tool.dll", std::string(program.begin(), program.end())},
        {"copy/tool.dll", std::string(program.begin(), program.end())},
        {"big.log", big},
        {"copy/big.log", big},
        {"notes.txt", TextBytes(300)},
    };
    for (const auto& file : more) {
        WriteBytes(source() / fs::u8path(file.first), file.second);
        SetModified(source() / fs::u8path(file.first), kTime, kNanoseconds);
    }
    for (const char* jobs : {"1", "8"})
        ASSERT_EQ(0, Pack({"--method", "solid", "--solid-block", "64K", "-j", jobs},
                          std::string("j") + jobs + ".exe")
                         .code);
    EXPECT_EQ(ReadBytes(output("j1.exe")), ReadBytes(output("j8.exe")));

    std::vector<DecodedEntry> entries = DecodeInstaller(output("j1.exe"));
    std::vector<std::string> names;
    for (const DecodedEntry& entry : entries) {
        names.push_back(entry.name);
        std::string path = entry.name;
        std::replace(path.begin(), path.end(), '\\', '/');
        EXPECT_TRUE(ReadBytes(source() / fs::u8path(path)) == entry.bytes) << entry.name;
    }
    // Blocks of 64 KiB: noise.bin (.bin) and the program do not fit one together, the copy of the
    // program shares its bytes; then in entry order the files larger than a block and the
    // uninstallers, which the installer writes before the copy list.
    const std::vector<std::string> expected = {
        "INSTALL.SCRIPT",
        "bin\\noise.bin",
        "bin\\tool.dll",
        "copy\\tool.dll",
        "docs\\empty.txt",
        "licence.txt",
        "notes.txt",
        "runs.txt",
        "za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87\\g\xC4\x99\xC5\x9Bl\xC4\x85.txt",
        "big.log",
        "copy\\big.log",
        "readme.txt",
        "_unsetup.exe",
        "_unsetupu.exe",
    };
    EXPECT_EQ(expected, names);
    EXPECT_EQ(ArchiveFormat::kMethodSolid, FindEntry(entries, "bin\\tool.dll")->method);
    EXPECT_EQ(ArchiveFormat::kMethodLzma, FindEntry(entries, "big.log")->method);
    EXPECT_EQ("big.log", FindEntry(entries, "copy\\big.log")->sameAs);

    ToolRun verify = RunPacker({"--verify", output("j1.exe").u8string()});
    EXPECT_EQ(0, verify.code) << verify.messages;
    ToolRun list = RunPacker({"--list", output("j1.exe").u8string()});
    EXPECT_NE(std::string::npos,
              list.out.find("       40000            0  solid  2021-03-04 05:06:07  bin\\tool.dll\n"))
        << list.out;
    EXPECT_NE(std::string::npos, list.out.find("14 entries, 2 solid blocks, ")) << list.out;
    ToolRun json = RunPacker({"--list", "--json", output("j1.exe").u8string()});
    EXPECT_NE(std::string::npos, json.out.find("\"method\": \"solid\", \"crc32\"")) << json.out;
    EXPECT_NE(std::string::npos, json.out.find("\"block\": 2, \"x86\": true}")) << json.out;
}

TEST_F(PackTool, ForcedMethodsCodeLargeFilesInBlocksToo)
{
    MakeSource();
    // Text, noise and a long run of zeros in one file, so that a forced method meets data that
    // suit it and data that do not.
    std::string big = TextBytes(30000) + NoiseBytes(700000, 4) + std::string(500000, '\0');
    WriteBytes(source() / "big.bin", big);
    struct Forced {
        const char* method;
        uint32_t storedMethod;
        bool raw;
    };
    // Here the method number is compared for "store" as well: it is the number of run coding, with
    // equal sizes to tell it apart.
    const Forced forced[] = {
        {"store", ArchiveFormat::kMethodRun, true},
        {"run", ArchiveFormat::kMethodRun, false},
        {"zlib", ArchiveFormat::kMethodZlib, false},
    };
    for (const Forced& f : forced) {
        SCOPED_TRACE(f.method);
        std::string name = std::string(f.method) + ".exe";
        ASSERT_EQ(0, Pack({"--method", f.method, "-j", "4"}, name).code);
        std::vector<DecodedEntry> entries = DecodeInstaller(output(name));
        const DecodedEntry* entry = FindEntry(entries, "big.bin");
        ASSERT_TRUE(entry);
        // EXPECT_TRUE on the comparison, since EXPECT_EQ would print megabytes of binary data on a
        // failure.
        EXPECT_TRUE(entry->bytes == big);
        EXPECT_EQ(f.raw, entry->storedSize == entry->size);
        EXPECT_EQ(f.storedMethod, entry->method);
    }
}

TEST_F(PackTool, WarnsAboutAResourcePayloadTooLargeToMap)
{
    MakeSource();
    PackLimits limits;
    // Lowered so that the usual small folder goes over it: the noise alone is stored in 50000
    // bytes.
    limits.largestMappedPayload = 10000;
    for (const char* form : {"resource", "append"}) {
        SCOPED_TRACE(form);
        ToolRun run = RunPacker({source().string(), "-o", output().string(), "--stub", TestStub().string(),
                                 "--quiet", "--form", form},
                                limits);
        ASSERT_EQ(0, run.code) << run.messages;
        // Both parts are needed: the warning itself and the advice on what to use in its place.
        bool warned = run.messages.find("warning: the payload is") != std::string::npos &&
                      run.messages.find("use --form append") != std::string::npos;
        // The limit is about the resource form; the append form packs the same payload without the
        // warning. Either way the run succeeds.
        EXPECT_EQ(std::string(form) == "resource", warned) << run.messages;
    }
}

TEST_F(PackTool, RefusesWhatCouldNotBeInstalledAndWritesNothing)
{
    struct Refusal {
        std::vector<std::pair<std::string, std::string>> files;
        std::string message;
    };
    const Refusal refusals[] = {
        {{{"readme.txt", "x"}}, "the source folder holds no \"install.script\""},
        {{{"sub/install.script", "x"}}, "the source folder holds no \"install.script\""},
#ifndef _WIN32
        // Names that Windows itself refuses to create.
        {{{"install.script", ""}, {"CON.txt", "x"}},
         "CON.txt: cannot be installed safely: a component is a reserved device name"},
        {{{"install.script", ""}, {"lpt1/x", "x"}},
         "lpt1\\x: cannot be installed safely: a component is a reserved device name"},
        {{{"install.script", ""}, {"name.", "x"}},
         "name.: cannot be installed safely: a component ends in a dot or a blank"},
        {{{"install.script", ""}, {"dir /x", "x"}},
         "dir \\x: cannot be installed safely: a component ends in a dot or a blank"},
        {{{"install.script", ""}, {"a:b", "x"}}, "a:b: cannot be installed safely: the name holds a colon"},
        {{{"install.script", ""}, {"a*b", "x"}}, "a*b: cannot be installed safely: the name holds a colon"},
        {{{"install.script", ""}, {"tab\tname", "x"}},
         "tab\tname: cannot be installed safely: the name holds a colon"},
        {{{"install.script", ""}, {"back\\slash", "x"}},
         "back\\slash: cannot be installed safely: a file or folder name holds a backslash"},
        {{{"install.script", ""}, {"bad\xFFutf8", "x"}},
         "cannot be installed safely: the name is not valid UTF-8"},
#endif
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.message);
        fs::remove_all(source());
        fs::create_directories(source());
        for (const auto& file : refusal.files)
            WriteBytes(source() / file.first, file.second);
        ToolRun run = Pack({});
        EXPECT_EQ(1, run.code);
        EXPECT_NE(std::string::npos, run.messages.find(refusal.message)) << run.messages;
        EXPECT_EQ(std::vector<std::string>(), OutputFolder());
    }
}

#ifndef _WIN32
// Windows creates the first of two names that differ only in letter case and puts the other's file
// over it or beside it; the build machine's file system holds both. A clash of folders is told once,
// at the folder, and the letters are folded as the installer folds them.
TEST_F(PackTool, RefusesNamesThatDifferOnlyInLetterCaseInEveryForm)
{
    const std::string kClash = ": cannot be installed safely: the names differ only in letter case";
    const struct {
        std::vector<std::string> names;
        std::vector<std::string> lines;  // none: the folder packs
    } cases[] = {
        {{"data/A.txt", "data/a.txt"}, {"error: data\\A.txt and data\\a.txt" + kClash}},
        {{"Data/x", "data/y"}, {"error: Data\\ and data\\" + kClash}},
        {{"Data/x", "data/X"}, {"error: Data\\ and data\\" + kClash}},
        {{"Docs", "docs/readme.txt"}, {"error: Docs and docs\\" + kClash}},
        {{"a/b/File", "a/b/FILE/x", "a/B/y"},
         {"error: a\\B\\ and a\\b\\" + kClash, "error: a\\b\\FILE\\ and a\\b\\File" + kClash}},
        {{"A.txt", "a.txt", "A.TXT", "x/Q", "x/q"},
         {"error: A.TXT and A.txt and a.txt" + kClash, "error: x\\Q and x\\q" + kClash}},
        {{"Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87.txt", "ZA\xC5\xBB\xC3\x93\xC5\x81\xC4\x86.txt"},
         {"error: ZA\xC5\xBB\xC3\x93\xC5\x81\xC4\x86.txt and Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87.txt" +
          kClash}},
        // One folder shared exactly, and letters that no case joins.
        {{"data/a.txt", "data/b.txt", "DATA.txt", "a\xC4\x85.txt", "aa.txt"}, {}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.names[0] + " " + row.names[1]);
        fs::remove_all(source());
        WriteBytes(source() / "install.script", "name=A\nexe-file=app.exe\ncopy-files=*\n");
        WriteBytes(source() / "app.exe", "x");
        WriteBytes(source() / "_unsetup.exe", "u");
        for (const std::string& name : row.names)
            WriteBytes(source() / fs::u8path(name), name);
        for (const char* form : {"resource", "append", "archive"}) {
            SCOPED_TRACE(form);
            ToolRun run = Pack({"--form", form});
            if (row.lines.empty()) {
                EXPECT_EQ(0, run.code) << run.messages;
                EXPECT_EQ(std::string::npos, run.messages.find("letter case")) << run.messages;
                fs::remove(output());
                continue;
            }
            EXPECT_EQ(1, run.code);
            for (const std::string& line : row.lines)
                EXPECT_NE(std::string::npos, run.messages.find(line + ", and Windows takes them for one\n"))
                    << line << "\n"
                    << run.messages;
            size_t lines = std::count(run.messages.begin(), run.messages.end(), '\n');
            EXPECT_EQ(row.lines.size(), lines) << run.messages;
            EXPECT_EQ(std::vector<std::string>(), OutputFolder());
        }
    }
}

// A sparse file of 4 GiB, which the build machine makes in no time; Windows (and wine) would write
// all of it.
TEST_F(PackTool, RefusesSizesBeyondThirtyTwoBits)
{
    WriteBytes(source() / "install.script", "name=A\nexe-file=a.bin\ncopy-files=*\n");
    WriteBytes(source() / "_unsetup.exe", "u");
    {
        std::ofstream sparse(source() / "huge.bin", std::ios::binary);
    }
    fs::resize_file(source() / "huge.bin", 0x100000000ull);
    ToolRun run = Pack({});
    EXPECT_EQ(1, run.code);
    EXPECT_NE(std::string::npos, run.messages.find("huge.bin: the file is 4 GiB or larger")) << run.messages;
    EXPECT_EQ(std::vector<std::string>(), OutputFolder());

    // A file one byte below the limit passes the check; the archive limit is lowered so that no
    // 4 GiB have to be compressed to reach it.
    fs::remove(source() / "huge.bin");
    WriteBytes(source() / "a.bin", NoiseBytes(3000, 1));
    WriteBytes(source() / "b.bin", NoiseBytes(3000, 2));
    PackLimits limits;
    limits.maxArchiveSize = 5000;
    run =
        RunPacker({source().u8string(), "-o", output().u8string(), "--stub", TestStub().u8string()}, limits);
    EXPECT_EQ(1, run.code);
    EXPECT_NE(std::string::npos, run.messages.find("b.bin: the archive grows to 4 GiB or more here"))
        << run.messages;
    EXPECT_EQ(std::vector<std::string>(), OutputFolder());
}

#endif

TEST_F(PackTool, RefusesAScriptThatNamesWhatThePayloadLacksAndShowsEveryFinding)
{
    WriteBytes(source() / "install.script",
               "kopiuj=app.exe|bin\\*|*.dll|missing.txt\nlicencja=licencja.txt\nlicence-pl=pl.txt\n");
    WriteBytes(source() / "app.exe", "x");
    WriteBytes(source() / "pl.txt", "x");
    ToolRun run = Pack({});
    EXPECT_EQ(1, run.code) << run.messages;
    const char* const errors[] = {
        "error: install.script: no program name",
        "error: install.script:1: copy item \"bin\\*\" matches no entry",
        "error: install.script:1: copy item \"*.dll\" matches no entry",
        "error: install.script:1: copy item \"missing.txt\" names no entry",
        "error: install.script: no uninstaller",
        "error: install.script:2: licence \"licencja.txt\" names no entry",
        "error: 7 errors",
    };
    for (const char* error : errors)
        EXPECT_NE(std::string::npos, run.messages.find(error)) << error << "\n" << run.messages;
    EXPECT_EQ(std::string::npos, run.messages.find("app.exe\" names")) << run.messages;
    EXPECT_EQ(std::string::npos, run.messages.find("pl.txt")) << run.messages;
    EXPECT_EQ(std::vector<std::string>(), OutputFolder());
}

// A build server packs into a fresh folder and wants a clean run to be silent.
TEST_F(PackTool, MakesTheOutputFolderAndQuietPrintsNothingOnSuccess)
{
    MakeSource();
    ToolRun run = Pack({"--quiet"}, "out/nested/setup.exe");
    ASSERT_EQ(0, run.code) << run.messages;
    EXPECT_EQ("", run.out);
    EXPECT_EQ("", run.messages);
    EXPECT_EQ(files.size(), DecodeInstaller(output("out/nested/setup.exe")).size());
    run = Pack({}, "out/nested/setup.exe");
    EXPECT_NE(std::string::npos, run.out.find("9 entries")) << run.out;

    // A refused script makes no folder either; a folder that cannot be made is named.
    WriteBytes(source() / "INSTALL.SCRIPT", "name=A\n");
    run = Pack({"--quiet"}, "fresh/setup.exe");
    EXPECT_EQ(1, run.code);
    EXPECT_FALSE(fs::exists(output("fresh")));
    MakeSource();
    WriteBytes(output("blocker"), "a file");
    run = Pack({"--quiet"}, "blocker/setup.exe");
    EXPECT_EQ(1, run.code);
    EXPECT_NE(std::string::npos, run.messages.find("setup.exe: cannot create its folder")) << run.messages;
}

// Each error fails the run and writes nothing, whatever the options; each warning packs, and
// --strict refuses it.
TEST_F(PackTool, RefusesScriptErrorsAndUnderStrictWarningsToo)
{
    const std::string good = "name=A\nexe-file=app.exe\ncopy-files=*\n";
    const struct {
        std::string script;
        const char* finding;
        bool error;
        size_t findings = 1;
    } cases[] = {
        {"exe-file=app.exe\ncopy-files=*\n", "error: install.script: no program name", true},
        {"name=A\ncopy-files=*\n", "error: install.script: no program file", true},
        {"name=A\nexe-flie=app.exe\ncopy-files=*\n",
         "error: install.script:2: unknown key \"exe-flie\" (did you mean \"exe-file\"?)", true, 2},
        {good + "license=licence.txt\n", "error: install.script:4: unknown key \"license\" (did you mean",
         true},
        {good + "licence=licence.txt\n", "error: install.script:4: licence \"licence.txt\" names no entry",
         true},
        {"name=A\nexe-file=Missing.exe\ncopy-files=*\n",
         "error: install.script:2: the program file \"Missing.exe\" names no entry", true},
        {"name=A\nexe-file=app.exe\ncopy-files=_unsetup.exe\n",
         "error: install.script:2: the program file \"app.exe\" is not installed", true},
        {"name=A\nexe-file=app.exe\ncopy-files=app.exe|*.dll\n",
         "error: install.script:3: copy item \"*.dll\" matches no entry", true},
        {"name=My\\App\nexe-file=app.exe\ncopy-files=*\n",
         "error: install.script:1: the program name \"My\\App\" is no single file name", true},
        {good + "version = 1.0\n", "error: install.script:4: blanks around \"=\" belong to the key", true},
        {good + "start-menu-shortcut=true\n",
         "error: install.script:4: \"start-menu-shortcut=true\" means no", true},
        {good + "title=Za\xBF\xF3\xB3\xE6 g\xEAl\xB9\n", "error: install.script:4: the script is not UTF-8",
         true},
        {std::string("\xFF\xFEn\0a\0m\0e\0=\0A\0\r\0\n\0", 16), "error: install.script: the script is UTF-16",
         true},
        {good + "version=1.0 \n", "warning: install.script:4: the value of \"version\" ends with a blank",
         false},
        {good + "version=1.0\nversion=1.0\n", "warning: install.script:5: \"version\" is given again", false},
    };
    WriteBytes(source() / "app.exe", "x");
    WriteBytes(source() / "_unsetup.exe", "u");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        WriteBytes(source() / "install.script", c.script);
        for (bool strict : {false, true}) {
            ToolRun run = Pack(strict ? std::vector<std::string>{"--strict"} : std::vector<std::string>{});
            bool refused = c.error || strict;
            EXPECT_EQ(refused ? 1 : 0, run.code) << run.messages;
            EXPECT_NE(std::string::npos, run.messages.find(c.finding)) << run.messages;
            // One finding for each mistake: a UTF-16 script is not read on as if it were UTF-8.
            size_t findings = 0;
            for (size_t at = run.messages.find(": install.script"); at != std::string::npos;
                 at = run.messages.find(": install.script", at + 1))
                ++findings;
            EXPECT_EQ(c.findings, findings) << run.messages;
            EXPECT_EQ(std::string::npos, run.messages.find('\0'));
            if (refused) {
                EXPECT_NE(std::string::npos, run.messages.find("nothing written")) << run.messages;
                EXPECT_EQ(std::vector<std::string>(), OutputFolder());
            }
            fs::remove(output());
        }
    }
    WriteBytes(source() / "install.script", good);
    ToolRun run = Pack({"--strict"});
    EXPECT_EQ(0, run.code) << run.messages;
    EXPECT_EQ("", run.messages);
}

#ifndef _WIN32
// Symbolic links and devices as the build machine has them; wine makes neither.
TEST_F(PackTool, WritesThroughALinkToAFileAndRefusesOutputsThatAreNoFiles)
{
    MakeSource();
    WriteBytes(folder / "real.exe", "old");
    fs::create_symlink(folder / "real.exe", folder / "link.exe");
    ToolRun run = Pack({}, "link.exe");
    ASSERT_EQ(0, run.code) << run.messages;
    EXPECT_TRUE(fs::is_symlink(folder / "link.exe"));
    EXPECT_EQ(files.size(), DecodeInstaller(folder / "real.exe").size());

    fs::create_directories(folder / "dir");
    fs::create_symlink(folder / "dir", folder / "link-to-dir");
    fs::create_symlink(folder / "nothing", folder / "dangling");
    fs::create_symlink("/dev/null", folder / "link-to-null");
    const struct {
        std::string output;
        const char* message;
    } refusals[] = {
        {"-", "-: standard output carries the summary; the installer is written to files only"},
        {(folder / "dir").u8string(), "it is a folder"},
        {(folder / "link-to-dir").u8string(), "it is a link to a folder"},
        {(folder / "dangling").u8string(), "the link leads nowhere"},
        {"/dev/null", "it is no regular file (a device, a pipe or a socket)"},
        {(folder / "link-to-null").u8string(), "it is a link to no regular file"},
    };
    std::vector<std::string> before = OutputFolder();
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.output);
        run = RunPacker({source().u8string(), "-o", refusal.output, "--stub", TestStub().u8string()});
        EXPECT_EQ(1, run.code);
        EXPECT_NE(std::string::npos, run.messages.find(refusal.message)) << run.messages;
        EXPECT_EQ(before, OutputFolder());
    }
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_TRUE(fs::is_empty(folder / "dir"));
}

#endif

#ifdef _WIN32
TEST_F(PackTool, RefusesOutputsThatNameADevice)
{
    MakeSource();
    for (const char* device : {"NUL", "nul.exe", "CON", "com1.exe", "LPT2.setup.exe"}) {
        SCOPED_TRACE(device);
        ToolRun run = RunPacker(
            {source().u8string(), "-o", (folder / device).u8string(), "--stub", TestStub().u8string()});
        EXPECT_EQ(1, run.code);
        EXPECT_NE(std::string::npos, run.messages.find("it names a device")) << run.messages;
    }
    EXPECT_EQ(std::vector<std::string>(), OutputFolder());
}
#endif

TEST_F(PackTool, LeavesAnOutputInsideTheSourceFolderOutOfThePayload)
{
    MakeSource();
    // Given by hand, since Pack puts its output beside the source folder.
    std::string inside = (source() / "setup.exe").u8string();
    std::vector<std::string> arguments = {source().u8string(), "-o", inside, "--stub", TestStub().u8string()};
    ToolRun first = RunPacker(arguments);
    ASSERT_EQ(0, first.code) << first.messages;
    // The second run is the one that matters: by now the first installer lies in the source folder
    // and would be packed into the new one.
    ToolRun second = RunPacker(arguments);
    ASSERT_EQ(0, second.code) << second.messages;
    EXPECT_NE(std::string::npos,
              second.messages.find("warning: " + inside +
                                   ": the output lies inside the source folder; it is left out"))
        << second.messages;
    std::vector<DecodedEntry> entries = DecodeInstaller(inside);
    // The count is still that of the fixture's files, so the old installer is left out and nothing
    // else is.
    EXPECT_EQ(files.size(), entries.size());
    EXPECT_EQ(nullptr, FindEntry(entries, "setup.exe"));
}

#ifndef _WIN32
TEST_F(PackTool, PacksLinksInsideTheFolderAsTheirFilesAndRefusesLinksOutOfIt)
{
    MakeSource();
    // Lies beside the source folder, so a link to it leads out of what the user asked to pack.
    WriteBytes(folder / "secret.txt", "from outside");
    fs::create_symlink(source() / "readme.txt", source() / "readme-link.txt");
    fs::create_symlink(source() / "docs", source() / "docs-link");
    ToolRun run = Pack({});
    ASSERT_EQ(0, run.code) << run.messages;
    // The entry has the link's name and the target's bytes, and a note tells the user so.
    EXPECT_NE(std::string::npos,
              run.messages.find("note: readme-link.txt: a link, packed as the file it names (readme.txt)"))
        << run.messages;
    EXPECT_NE(std::string::npos, run.messages.find("note: docs-link: a link to a folder")) << run.messages;
    std::vector<DecodedEntry> entries = DecodeInstaller(output());
    ASSERT_TRUE(FindEntry(entries, "readme-link.txt"));
    EXPECT_EQ(TextBytes(2000), FindEntry(entries, "readme-link.txt")->bytes);
    // By default a link to a folder gets a note and its content is not packed under the link's
    // name.
    EXPECT_EQ(nullptr, FindEntry(entries, "docs-link\\empty.txt"));

    // Two bad links at once: both errors must show in the same run, so the user need not find them
    // one by one.
    fs::create_symlink(folder / "secret.txt", source() / "bin" / "secret.txt");
    fs::create_symlink(folder / "gone.txt", source() / "gone.txt");
    // Removed so that the listing after the refusal shows whether anything new was written.
    fs::remove(output());
    run = Pack({});
    EXPECT_EQ(1, run.code);
    EXPECT_NE(std::string::npos,
              run.messages.find("error: bin/secret.txt: a link to " + (folder / "secret.txt").u8string() +
                                ", outside the source folder (--follow-links packs"))
        << run.messages;
    EXPECT_NE(std::string::npos, run.messages.find("error: gone.txt: a link that leads nowhere"))
        << run.messages;
    EXPECT_EQ(std::vector<std::string>{"secret.txt"}, OutputFolder());

    // A link that leads nowhere has no file to pack, so it is taken away before links are
    // followed.
    fs::remove(source() / "gone.txt");
    // With the option, the file from outside is packed under the link's name, and the content of
    // the linked folder comes in too.
    run = Pack({"--follow-links"});
    ASSERT_EQ(0, run.code) << run.messages;
    entries = DecodeInstaller(output());
    ASSERT_TRUE(FindEntry(entries, "bin\\secret.txt"));
    EXPECT_EQ("from outside", FindEntry(entries, "bin\\secret.txt")->bytes);
    EXPECT_TRUE(FindEntry(entries, "docs-link\\empty.txt"));
}

#endif

TEST_F(PackTool, ClampsEveryStoredTimeToSourceDateEpochOrMtime)
{
    MakeSource();
    // Older than the limit set below by 500 seconds, so this one file must keep its own time.
    SetModified(source() / "readme.txt", kTime - 1000, 0);
    // 500 seconds before the other files' time: 05:06:07 becomes 04:57:47, which --mtime is given
    // as text further down.
    const int64_t kEpoch = kTime - 500;
    // Checks that a run succeeded and returns the stored times by entry name. It reads the shared
    // output path, so it must be called before the next run overwrites it.
    auto times = [&](const ToolRun& run) {
        EXPECT_EQ(0, run.code) << run.messages;
        std::map<std::string, uint64_t> found;
        for (const DecodedEntry& entry : DecodeInstaller(output()))
            found[entry.name] = entry.modified;
        return found;
    };
    ToolEnvironment environment;
    environment.programFolder = "/nonexistent";
    // Set in the environment object and not in the process, so other tests in the same program do
    // not see it.
    environment.sourceDateEpoch = std::to_string(kEpoch);
    std::ostringstream out, messages;
    std::vector<std::string> arguments = {source().u8string(), "-o", output().u8string(), "--stub",
                                          TestStub().u8string()};
    // Values in braces are evaluated from left to right, so the tool has run before its output and
    // messages are read. A function call with parentheses would not promise that order.
    ToolRun fromEnvironment{RunTool(arguments, out, messages, environment), out.str(), messages.str()};
    std::map<std::string, uint64_t> clamped = times(fromEnvironment);
    EXPECT_EQ(FileTimeOf(kTime - 1000, 0), clamped["readme.txt"]);
    // The fraction goes as well: a clamped time is the whole second of the limit.
    EXPECT_EQ(FileTimeOf(kEpoch, 0), clamped["runs.txt"]);
    EXPECT_EQ(FileTimeOf(kEpoch, 0), clamped["INSTALL.SCRIPT"]);
    std::string bytes = ReadBytes(output());

    // The same folder checked out afresh: every file newer, the same bytes.
    for (const auto& file : files)
        SetModified(source() / fs::u8path(file.first), kTime + 86400, 0);
    // The loop made readme.txt newer too. It needs its old time back, or it would be clamped and
    // the bytes would differ.
    SetModified(source() / "readme.txt", kTime - 1000, 0);
    ToolRun again = Pack({"--mtime", "2021-03-04T04:57:47Z"});
    // Called for its check of the exit code; the times themselves are covered by comparing the
    // bytes.
    times(again);
    EXPECT_EQ(bytes, ReadBytes(output()));
}

TEST(ParseTime, TakesSecondsOrAUtcDateAndTime)
{
    const struct {
        const char* text;
        std::optional<int64_t> seconds;
    } cases[] = {
        {"1614834367", 1614834367},
        {"0", 0},
        {"2021-03-04T05:06:07Z", 1614834367},
        {"2021-03-04 05:06:07", 1614834367},
        {"2021-03-04T05:06", 1614834360},
        {"2021-03-04", 1614816000},
        {"2000-02-29", 951782400},
        {"1969-12-31T23:59:59", -1},
        {"", std::nullopt},
        {"yesterday", std::nullopt},
        {"2021-13-01", std::nullopt},
        {"2021-03-04T25:00", std::nullopt},
        {"12abc", std::nullopt},
        {"2021-03-04T05:06:07+01:00", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::optional<uint64_t> time = ParseTime(c.text);
        ASSERT_EQ(c.seconds.has_value(), time.has_value());
        if (c.seconds)
            EXPECT_EQ(uint64_t(*c.seconds + 11644473600) * 10000000, *time);
    }
}

TEST_F(PackTool, ListAndVerifyRefuseWhatIsNoFile)
{
    for (const char* command : {"--list", "--verify"}) {
        // A folder exists but cannot be read as an installer; it gets its own message, apart from
        // that for a missing path.
        ToolRun run = RunPacker({command, folder.Path().u8string()});
        EXPECT_EQ(1, run.code);
        EXPECT_NE(std::string::npos, run.messages.find(folder.Path().u8string() + ": not a file"))
            << run.messages;
        run = RunPacker({command, (folder / "missing.exe").u8string()});
        EXPECT_NE(std::string::npos, run.messages.find("missing.exe: no such file")) << run.messages;
    }
}

#ifndef _WIN32
// A full disk as a file-size limit of the build machine.
TEST_F(PackTool, AFailedWriteLeavesTheOldInstallerAndNoTemporaryFile)
{
    MakeSource();
    // Noise does not compress, so the installer is sure to grow past the limit set below.
    WriteBytes(source() / "big.bin", NoiseBytes(400000, 5));
    // Stands for an installer from an earlier run, which a failed run must not damage.
    WriteBytes(output(), "the installer of yesterday");
    // Writes beyond 64 KiB fail as on a full disk.
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit small = old;
    // Only the soft limit goes down; a process may raise it again up to the hard limit, which the
    // restoring below relies on.
    small.rlim_cur = 64 * 1024;
    // By default this signal ends the process when the limit is hit. Ignored, it lets the write
    // fail with an error that the tool can report, so it has to be set before the limit.
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    ToolRun run = Pack({});
    // Put back straight after the run and ahead of the checks, because the limit holds for the
    // whole test process, and so for all that it writes later.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(1, run.code);
    EXPECT_NE(std::string::npos, run.messages.find("cannot write")) << run.messages;
    // The old bytes are whole, so the new ones cannot have been written straight into this file.
    EXPECT_EQ("the installer of yesterday", ReadBytes(output()));
    EXPECT_EQ(std::vector<std::string>{"setup.exe"}, OutputFolder());
}

#endif

TEST_F(PackTool, VerifyNamesTheFirstBadEntry)
{
    MakeSource();
    ASSERT_EQ(0, Pack({"--form", "append"}).code);
    std::vector<uint8_t> good = ReadVector(output());
    LocatedArchive archive = LocateArchive(good, "setup.exe");
    // Turns pointers into offsets from the start of the file, which hold for each damaged copy as
    // well as for the good one.
    size_t base = archive.data - good.data();
    ArchiveFormat::ArchiveReader reader(archive.data, archive.size);
    // Zeroed, so that an entry that is not found leaves a null data pointer for the ASSERT below.
    ArchiveFormat::EntryView readme{}, noise{};
    for (ArchiveFormat::EntryView view; reader.Next(view);) {
        // The two entries are told apart by their decoded sizes, which no other file of the
        // fixture has.
        if (view.size == TextBytes(2000).size())
            readme = view;
        if (view.size == 50000)
            noise = view;
    }
    ASSERT_TRUE(readme.data && noise.data);
    size_t noiseData = base + size_t(noise.data - archive.data);
    size_t readmeData = base + size_t(readme.data - archive.data);
    size_t readmeRecord = base + readme.offset;
    struct Damage {
        std::function<void(std::vector<uint8_t>&)> apply;
        const char* message;
    };
    // Each case breaks one thing, to reach one check. The record holds the method at its start,
    // the size at 8 and the CRC of the stored data at 12. Changing the method or the size leaves
    // the CRC right, so those cases get past it to the later checks.
    const Damage damages[] = {
        {[&](std::vector<uint8_t>& f) { f[noiseData + 100] ^= 1; },
         "bin\\noise.bin: the CRC of the stored data does not match"},
        {[&](std::vector<uint8_t>& f) { f[readmeData + readme.storedSize / 2] ^= 0x40; },
         "readme.txt: the CRC of the stored data does not match"},
        {[&](std::vector<uint8_t>& f) { ArchiveFormat::WriteU32(&f[readmeRecord], 7); },
         "readme.txt: unknown method 7"},
        {[&](std::vector<uint8_t>& f) { ArchiveFormat::WriteU32(&f[readmeRecord + 8], readme.size + 1); },
         "readme.txt: the stored data do not decode to the entry's size"},
        // A stream whose Adler-32 is wrong under a record CRC that is right: only a faulty packer
        // writes one.
        {[&](std::vector<uint8_t>& f) {
             // The last four stored bytes are the stream's Adler-32, so this changes the check
             // value and none of the data.
             f[readmeData + readme.storedSize - 1] ^= 1;
             // The CRC is worked out again over the changed bytes; without this the CRC check
             // would fail first and hide the one under test.
             ArchiveFormat::WriteU32(&f[readmeRecord + 12],
                                     ArchiveFormat::Crc32(&f[readmeData], readme.storedSize));
         },
         "readme.txt: the zlib stream's own check value (Adler-32) does not match its data"},
        // The trailer's archive size cuts the last record short.
        {[&](std::vector<uint8_t>& f) { ArchiveFormat::WriteU32(&f[f.size() - 8], archive.size - 28 - 1); },
         "the archive is damaged or cut off after 8 entries"},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.message);
        // A fresh copy for each case, so that the damages do not add up.
        std::vector<uint8_t> bad = good;
        damage.apply(bad);
        std::string name = (folder / "bad.exe").u8string();
        WriteBytes(name, std::string(bad.begin(), bad.end()));
        ToolRun run = RunPacker({"--verify", name});
        EXPECT_EQ(1, run.code);
        EXPECT_NE(std::string::npos, run.messages.find(damage.message)) << run.messages;
    }
}

TEST_F(PackTool, RejectsCommandLinesItDoesNotUnderstand)
{
    const std::vector<std::string> lines[] = {
        {},
        {"src"},
        {"src", "-o"},
        {"src", "-o", "x", "--form", "zip"},
        {"src", "-o", "x", "--method", "bzip2"},
        {"src", "-o", "x", "--level", "13"},
        {"src", "-o", "x", "--level", "0"},
        {"src", "-o", "x", "-j", "0"},
        {"src", "-o", "x", "--frobnicate"},
        {"--list", "a", "--verify", "b"},
        {"src", "--list", "a"},
        {"src", "-o", "x", "--json"},
    };
    for (const auto& line : lines) {
        ToolRun run = RunPacker(line);
        EXPECT_EQ(2, run.code) << run.messages;
        EXPECT_NE(std::string::npos, run.messages.find("--help")) << run.messages;
    }
    ToolRun keys = RunPacker({"--help-keys"});
    EXPECT_EQ(0, keys.code);
    EXPECT_EQ(DescribeScriptKeys(), keys.out);
    ToolRun help = RunPacker({"--help"});
    EXPECT_EQ(0, help.code);
    for (const char* topic : {"--form resource", "--form append", "--stub", "--method", "--level", "--jobs",
                              "--quiet", "--list", "--verify", "--strict", "--help-keys", "install.script",
                              "_unsetupu.exe", "added from beside this tool", "MiB per thread"})
        EXPECT_NE(std::string::npos, help.out.find(topic)) << topic;
}

}  // namespace
