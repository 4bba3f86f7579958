#pragma once
#include <stddef.h>
#include <ostream>
#include <string>

// Where the packer's warnings and notes go. Warnings are counted, so that --strict can turn them
// into a failure once all of them have been shown; notes only inform.
class Warnings {
public:
    explicit Warnings(std::ostream& messages) : messages(messages) {}

    void Warn(const std::string& text)
    {
        messages << "tarnwell-pack: warning: " << text << "\n";
        ++count;
    }
    void Note(const std::string& text) { messages << "tarnwell-pack: note: " << text << "\n"; }

    size_t Count() const { return count; }

private:
    std::ostream& messages;
    size_t count = 0;
};
