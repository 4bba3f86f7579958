#pragma once
#include <stddef.h>
#include <ostream>
#include <string>

// Where the packer's errors, warnings and notes go. Errors and warnings are counted, so that all
// of them are shown before the run fails on an error, or under --strict on a warning; notes only
// inform.
class Warnings {
public:
    explicit Warnings(std::ostream& messages) : messages(messages) {}

    void Warn(const std::string& text)
    {
        messages << "tarnwell-pack: warning: " << text << "\n";
        ++count;
    }
    void Fail(const std::string& text)
    {
        messages << "tarnwell-pack: error: " << text << "\n";
        ++errors;
    }
    void Note(const std::string& text) { messages << "tarnwell-pack: note: " << text << "\n"; }

    size_t Count() const { return count; }
    size_t ErrorCount() const { return errors; }

private:
    std::ostream& messages;
    size_t count = 0;
    size_t errors = 0;
};
