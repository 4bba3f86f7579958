/*
 * Adapts the tool to the system it runs on. The entry point passes the arguments on as strings,
 * Run collects the program's folder, the terminal state and SOURCE_DATE_EPOCH into a
 * ToolEnvironment, and RunTool does the work. Its result becomes the exit code unless standard
 * output has failed.
 */
#include "pack/PackTool.h"
#include <stdlib.h>
#include <iostream>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

// The folder of the running program, where its stub is.
std::filesystem::path ProgramFolder(const char* argv0)
{
    std::error_code error;
#ifdef _WIN32
    wchar_t path[32768];
    DWORD length = GetModuleFileNameW(nullptr, path, 32768);
    // A length equal to the buffer size means that the path was cut off, so it is not used.
    if (length > 0 && length < 32768)
        return std::filesystem::path(path).parent_path();
#else
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error)
        return self.parent_path();
#endif
    return std::filesystem::absolute(argv0, error).parent_path();
}

// Asks about standard error, because the tool's messages, progress included, go to std::cerr.
bool IsTerminal()
{
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(STDERR_FILENO) != 0;
#endif
}

#ifdef _WIN32
std::string ToUtf8(const wchar_t* text)
{
    // The -1 makes the size include the closing zero: "ab" gives 3, and the resize below leaves 2.
    // A failed conversion gives 0 and ends as an empty string.
    int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(size > 0 ? size_t(size) : 1, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), size, nullptr, nullptr);
    utf8.resize(utf8.size() - 1);
    return utf8;
}
#endif

int Run(const std::vector<std::string>& arguments, const char* argv0)
{
    ToolEnvironment environment;
    environment.programFolder = ProgramFolder(argv0);
    environment.terminal = IsTerminal();
    if (const char* epoch = getenv("SOURCE_DATE_EPOCH"))
        environment.sourceDateEpoch = epoch;
    int code = RunTool(arguments, std::cout, std::cerr, environment);
    // Output is buffered, so a full disk may show only at this flush; the run then ends with 1
    // even if the tool reported success.
    std::cout.flush();
    return std::cout ? code : 1;
}

}  // namespace

#ifdef _WIN32
// The arguments as the system holds them, in UTF-16, so that every name survives; the tool takes
// them in UTF-8, as on every other system.
int wmain(int argc, wchar_t** argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(ToUtf8(argv[i]));
    return Run(arguments, "");
}
#else
int main(int argc, char** argv)
{
    return Run(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc), argc > 0 ? argv[0] : "");
}
#endif
