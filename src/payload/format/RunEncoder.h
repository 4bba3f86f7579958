#pragma once
#include <stddef.h>
#include <stdint.h>
#include <vector>

// The encoder of the run coding (method 0): literal runs and copy runs of at most kMaxRunLength
// bytes, copies reaching at most kMaxRunDistance back and never overlapping their own output
// (distance >= length), which is what the installer's decoder accepts. Plain portable C++.
namespace ArchiveFormat {

// Replaces output with the run coding of the input. Returns false, with output unspecified, as
// soon as the coding would grow beyond limit bytes: the caller has a smaller form already.
bool EncodeRuns(const uint8_t* input, size_t size, std::vector<uint8_t>& output, size_t limit);

// The same, keeping its half-megabyte match tables from one input to the next: a thread that
// codes thousands of small files would otherwise spend more time filling tables than coding.
// The coding of an input does not depend on what came before it.
class RunEncoder {
public:
    RunEncoder();
    bool Encode(const uint8_t* input, size_t size, std::vector<uint8_t>& output, size_t limit);

private:
    std::vector<uint32_t> head;
    std::vector<uint32_t> chain;
};

}  // namespace ArchiveFormat
