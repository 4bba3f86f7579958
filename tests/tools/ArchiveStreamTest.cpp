/*
 * Packs lists of files that cannot be read as listed and compares the message of the PackError
 * that ends the run. Listed describes a file, FailureOf packs a list and returns the message, and
 * the test runs each list with one job and with eight, expecting the same text.
 */
#include "pack/ArchiveStream.h"
#include "pack/PackError.h"
#include "PackTestSupport.h"

// The writer meets the workers' failures in entry order, whichever thread failed first, and says
// which file it was.
namespace {

// The size is taken from the caller and not from the disk, so a list can promise more bytes than
// the file has, as if it had shrunk since it was listed.
SourceFile Listed(const fs::path& path, const std::string& name, uint64_t size)
{
    SourceFile file;
    file.path = path;
    file.name = Utf8ToUtf16Lenient(name);
    file.displayName = name;
    file.size = size;
    return file;
}

// Returns an empty string when packing succeeds, which matches no expected message.
std::string FailureOf(const std::vector<SourceFile>& files, unsigned jobs, const fs::path& scratch)
{
    EncodeSettings settings;
    settings.jobs = jobs;
    SpillFile out(scratch);
    try {
        WriteArchive(
            files, settings, out, [](size_t, uint64_t) {});
    } catch (const PackError& error) {
        return error.what();
    }
    return "";
}

TEST(ArchiveStream, ReportsTheFirstFailingFileInEntryOrder)
{
    TempFolder folder;
    WriteBytes(folder / "script", "name=x\r\n");
    WriteBytes(folder / "big.bin", TextBytes(40000));  // about 2.7 MiB, listed as 5 MiB
    WriteBytes(folder / "small.txt", "abc");
    struct Case {
        std::vector<SourceFile> files;
        std::string message;
    };
    const Case cases[] = {
        // Blocks of a file that shrank fail after its first blocks were encoded.
        {{Listed(folder / "script", "install.script", 8), Listed(folder / "big.bin", "big.bin", 5 << 20),
          Listed(folder / "gone.txt", "gone.txt", 10)},
         "big.bin: the file became shorter while it was packed"},
        {{Listed(folder / "script", "install.script", 8), Listed(folder / "gone.txt", "gone.txt", 10),
          Listed(folder / "big.bin", "big.bin", 5 << 20)},
         "gone.txt: cannot open the file"},
        {{Listed(folder / "script", "install.script", 8), Listed(folder / "small.txt", "small.txt", 30)},
         "small.txt: the file became shorter while it was packed"},
    };
    for (const Case& c : cases) {
        // With eight jobs the missing file can fail before the late blocks of big.bin do.
        for (unsigned jobs : {1u, 8u}) {
            SCOPED_TRACE(c.message + ", jobs " + std::to_string(jobs));
            EXPECT_EQ(c.message, FailureOf(c.files, jobs, folder / "out"));
        }
    }
}

}  // namespace
