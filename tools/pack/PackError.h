#pragma once
#include <stdexcept>
#include <string>

// A failure of the packer. The message names the file and says what is wrong; the tool prints it
// and exits non-zero without leaving an output behind.
class PackError : public std::runtime_error {
public:
    explicit PackError(const std::string& message) : std::runtime_error(message) {}
};
