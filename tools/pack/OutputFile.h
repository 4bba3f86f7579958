#pragma once
#include <stdio.h>
#include <filesystem>
#include "pack/ByteChain.h"

// Where an installer named output is written: the output itself when it does not exist or is a
// regular file, the file that it names when it is a link to one. Anything else (standard output
// as "-", a folder, a device, a pipe, a link to one of them or to nothing) raises PackError.
std::filesystem::path ResolveOutput(const std::filesystem::path& output);

// An output written beside its destination under a temporary name and moved into place only when
// complete, so that a failed or interrupted run never leaves a half-written installer. The
// temporary file is removed unless Commit succeeded.
class OutputFile {
public:
    // The destination is the output as ResolveOutput has it.
    explicit OutputFile(const std::filesystem::path& output);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void Write(const ByteChain& bytes);
    void Commit();

    const std::filesystem::path& TemporaryPath() const { return temporary; }

private:
    std::filesystem::path destination;
    std::filesystem::path temporary;
    FILE* file = nullptr;
};
