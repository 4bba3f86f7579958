#include "windows/Elevation.h"
#include <gtest/gtest.h>
#include <shellapi.h>
#include <stdlib.h>
#include <string>
#include "app/CommandLineOptions.h"
#include "core/AppContext.h"

namespace {

constexpr wchar_t kProbeVariable[] = L"TARNWELL_RELAUNCH_PROBE";
constexpr UINT kProbeExitCode = 7;

// Started again by RelaunchElevated, this test program is the copy: before any test runs it
// writes the arguments it received, one a line, to the file that the variable names, and ends
// with a code of its own.
const bool gRanAsCopy = [] {
    wchar_t out[MAX_PATH];
    if (!GetEnvironmentVariableW(kProbeVariable, out, MAX_PATH))
        return false;
    int count = 0;
    LPWSTR* items = CommandLineToArgvW(GetCommandLineW(), &count);
    std::wstring text;
    for (int i = 1; i < count; i++)
        text += std::wstring(items[i]) + L"\n";
    HANDLE file = CreateFileW(out, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, text.data(), DWORD(text.size() * sizeof(wchar_t)), &written, nullptr);
    CloseHandle(file);
    ExitProcess(kProbeExitCode);
}();

class Relaunch : public testing::Test {
protected:
    void SetUp() override
    {
        AppContext::Build(context, GetModuleHandleW(nullptr));
        context.exitCode = 1;
        wchar_t temp[MAX_PATH + 1];
        GetTempPathW(MAX_PATH + 1, temp);
        probeFile =
            std::wstring(temp) + L"tarnwell-relaunch-" + std::to_wstring(GetCurrentProcessId()) + L".txt";
        SetEnvironmentVariableW(kProbeVariable, probeFile.c_str());
    }
    void TearDown() override
    {
        SetEnvironmentVariableW(kProbeVariable, nullptr);
        DeleteFileW(probeFile.c_str());
        AppContext::Teardown(context);
    }

    std::wstring ArgumentsOfTheCopy() const
    {
        HANDLE file = CreateFileW(probeFile.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return L"(the copy wrote nothing)";
        wchar_t buffer[1024];
        DWORD got = 0;
        ReadFile(file, buffer, sizeof buffer, &got, nullptr);
        CloseHandle(file);
        return std::wstring(buffer, got / sizeof(wchar_t));
    }

    AppContext context = {};
    std::wstring probeFile;
};

}  // namespace

// wine has no elevation prompt: "runas" starts the copy at once, which is all these need.
TEST_F(Relaunch, WaitsForTheCopyAndTakesOverItsExitCode)
{
    EXPECT_EQ(RelaunchElevated(nullptr, nullptr), RelaunchResult::Ran);
    EXPECT_EQ(int32_t(kProbeExitCode), context.exitCode);
    // The copy knows that it is one, and nothing else.
    EXPECT_EQ(L"--ELEVATED\n", ArgumentsOfTheCopy());
    RelaunchElevated(L"/S \"/D=C:\\Some Folder\\X\"", nullptr, true);
    EXPECT_EQ(L"--ELEVATED\n/S\n/D=C:\\Some Folder\\X\n", ArgumentsOfTheCopy());
}

// An update is relaunched with its switches as they were given: the copy splits them into the same
// arguments, the folder's backslashes before its closing quote too.
TEST_F(Relaunch, HandsTheUpdateFormToTheCopyWithItsSwitches)
{
    const wchar_t* lines[] = {
        L"setup.exe /S --UPDATE \"C:\\Program Files\\X\\\\\" \"/LOG=C:\\a b.log\" /ALLOWDOWNGRADE",
        L"setup.exe /ALLOWSHAREDFOLDER /S /D=C:\\Tools\\X",
        L"setup.exe --UPDATE C:\\Apps\\X\\ /S",
    };
    for (const wchar_t* line : lines) {
        CommandLineOptions options = ParseCommandLine(line);
        RelaunchElevated(options.switches.Text(), nullptr, true);
        std::wstring expected = L"--ELEVATED\n";
        StrArray arguments = SplitCommandLine(line);
        for (int32_t i = 0; i < arguments.Count(); i++)
            expected += std::wstring(arguments.At(i).Text()) + L"\n";
        EXPECT_EQ(expected, ArgumentsOfTheCopy());
        EXPECT_EQ(int32_t(kProbeExitCode), context.exitCode);
    }
}
