#include "core/Win32.h"
#include <gtest/gtest.h>
#include <stdio.h>
#include <string>
#include "payload/PayloadTesting.h"
#include "payload/format/ArchiveReader.h"
#include "core/TestTexts.h"

using namespace test;

namespace {

// The probes are built beside the test executable.
std::wstring ProbePath(const wchar_t* name)
{
    // Starts from the path of the running executable, so the current directory does not matter;
    // the + 1 keeps the backslash.
    wchar_t own[MAX_PATH + 1];
    DWORD length = GetModuleFileNameW(nullptr, own, MAX_PATH + 1);
    std::wstring folder(own, length);
    return folder.substr(0, folder.find_last_of(L'\\') + 1) + name;
}

// The exit code stays ~0u when there was no pipe or the program did not start, which matches
// neither of the codes expected below.
struct Outcome {
    DWORD exitCode;
    std::string output;
};

// Starts program and collects what it prints.
Outcome RunProgram(const std::wstring& program)
{
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE readEnd;
    HANDLE writeEnd;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return {~0u, "no pipe"};
    // The pipe was created with both ends inheritable, but the child is to get only the end it
    // writes to.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process = {};
    // The quotes keep a path with spaces together, and the string is a local one because
    // CreateProcessW may write into the command line.
    std::wstring line = L"\"" + program + L"\"";
    BOOL started = CreateProcessW(program.c_str(), &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                  &startup, &process);
    // Must come before the reading: as long as this process holds a write end, the pipe never
    // reports its end and the loop below would hang.
    CloseHandle(writeEnd);
    Outcome run = {~0u, ""};
    if (started) {
        char chunk[4096];
        DWORD got;
        // The output is drained before the wait, since a child facing a full pipe would block and
        // never exit.
        while (ReadFile(readEnd, chunk, sizeof chunk, &got, nullptr) && got != 0)
            run.output.append(chunk, got);
        WaitForSingleObject(process.hProcess, INFINITE);
        GetExitCodeProcess(process.hProcess, &run.exitCode);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(readEnd);
    return run;
}

// What the probe prints for the probe archive.
std::string ProbeListing()
{
    std::string listing;
    for (const ProbeEntry& entry : ProbeEntries()) {
        Bytes content = BytesOf(entry.content);
        char numbers[40];
        snprintf(numbers, sizeof numbers, " %d %08x\n", int(content.size()),
                 unsigned(ArchiveFormat::Crc32(content.data(), uint32_t(content.size()))));
        listing += Utf8Of(entry.name) + numbers;
    }
    return listing;
}

std::string CorruptedFile(const std::wstring& path)
{
    return "error -300 " + Utf8Of(path) + "\n";
}

}  // namespace

// Each case copies a probe, puts something behind it, starts the copy and reads what it found.
TEST(AppendedPayload, OpenReadsTheArchiveBehindTheExecutable)
{
    enum Tail { kNothing, kArchive, kArchivePastTrailer, kTrailerOnly, kArchiveWithoutEnd };
    struct Case {
        const char* what;
        const wchar_t* probe;
        Tail tail;
        bool opens;
    };
    const Case cases[] = {
        {"archive and trailer", L"payload_probe.exe", kArchive, true},
        {"neither resource nor trailer", L"payload_probe.exe", kNothing, false},
        {"trailer naming bytes behind itself", L"payload_probe.exe", kArchivePastTrailer, false},
        {"trailer without archive, so without its end record", L"payload_probe.exe", kTrailerOnly, false},
        {"archive without its end record", L"payload_probe.exe", kArchiveWithoutEnd, false},
        {"empty resource, archive and trailer", L"payload_probe_empty_resource.exe", kArchive, true},
        {"empty resource, no trailer", L"payload_probe_empty_resource.exe", kNothing, false},
    };
    TempFolder folder;
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes image = ReadBytes(ProbePath(c.probe));
        ASSERT_GT(image.size(), 1000u);
        // Taken before anything is appended, so it is the position where the archive will begin.
        uint32_t offset = uint32_t(image.size());
        Bytes archive = ProbeArchive();
        // Cuts off the end record. The size below is taken from the shortened archive, so the
        // trailer still fits and the missing record is the only fault.
        if (c.tail == kArchiveWithoutEnd)
            archive.resize(archive.size() - 28);
        if (c.tail == kArchive || c.tail == kArchivePastTrailer || c.tail == kArchiveWithoutEnd)
            image.insert(image.end(), archive.begin(), archive.end());
        // One byte too many makes the range reach into the trailer: 100 bytes at offset 5000 end
        // at 5100, where the trailer begins, but the size given is 101.
        uint32_t size = c.tail == kArchivePastTrailer ? uint32_t(archive.size() + 1)
                        : c.tail == kTrailerOnly      ? 0
                                                      : uint32_t(archive.size());
        if (c.tail != kNothing) {
            // image.size() is read before the insertion, so the third argument is the position of
            // the trailer itself.
            Bytes trailer = Trailer(offset, size, uint32_t(image.size()));
            image.insert(image.end(), trailer.begin(), trailer.end());
        }
        // A new name for each case, so that no copy has to overwrite an executable that has just
        // run.
        std::wstring copy = folder / (L"probe" + std::to_wstring(number++) + L".exe");
        ASSERT_TRUE(WriteBytes(copy, image));

        Outcome run = RunProgram(copy);
        if (!c.opens) {
            EXPECT_EQ(run.exitCode, 2u);
            EXPECT_EQ(run.output, CorruptedFile(copy));
        } else {
            EXPECT_EQ(run.exitCode, 0u);
            EXPECT_EQ(run.output, ProbeListing());
        }
    }
}
