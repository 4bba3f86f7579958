#pragma once
#include <stdio.h>
#include <filesystem>
#include "pack/ByteChain.h"

// An output written beside its destination under a temporary name and moved into place only when
// complete, so that a failed or interrupted run never leaves a half-written installer. The
// temporary file is removed unless Commit succeeded.
class OutputFile {
public:
    explicit OutputFile(const std::filesystem::path& destination);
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
