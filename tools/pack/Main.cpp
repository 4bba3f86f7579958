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
    if (length > 0 && length < 32768)
        return std::filesystem::path(path).parent_path();
#else
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error)
        return self.parent_path();
#endif
    return std::filesystem::absolute(argv0, error).parent_path();
}

bool IsTerminal()
{
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(STDERR_FILENO) != 0;
#endif
}

}  // namespace

int main(int argc, char** argv)
{
    ToolEnvironment environment;
    environment.programFolder = ProgramFolder(argc > 0 ? argv[0] : "");
    environment.terminal = IsTerminal();
    if (const char* epoch = getenv("SOURCE_DATE_EPOCH"))
        environment.sourceDateEpoch = epoch;
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    int code = RunTool(arguments, std::cout, std::cerr, environment);
    std::cout.flush();
    return std::cout ? code : 1;
}
