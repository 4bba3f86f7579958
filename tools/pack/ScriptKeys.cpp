#include "pack/ScriptKeys.h"
#include "pack/Text.h"

const ScriptKey* FindScriptKey(std::u16string_view key)
{
    for (const ScriptKey& row : kScriptKeys)
        if (EqualsIgnoreCase(row.key, key) || (row.alternative && EqualsIgnoreCase(row.alternative, key)))
            return &row;
    return nullptr;
}

// Builds a block for each row in table order: the spellings, the default, the example, then the
// meaning. Only the meaning is wrapped; the default and the example go out whole, however long
// they are.
std::string DescribeScriptKeys()
{
    std::string text =
        "The keys of install.script, one key=value a line (UTF-8, a line starting with \"#\" is a\n"
        "comment, nothing around \"=\" is trimmed). Where a key has two spellings, the first is read\n"
        "first and the second only when the first has no value.\n";
    for (const ScriptKey& row : kScriptKeys) {
        text += "\n" + Utf16ToUtf8(row.key);
        if (row.alternative)
            text += ", " + Utf16ToUtf8(row.alternative);
        // The conversion to std::string comes early in the sum because two plain character
        // pointers cannot be joined with "+".
        text +=
            "\n    default: " + std::string(row.defaultValue) + "\n    example: " + row.example + "\n    ";
        std::string meaning = row.meaning;
        // Wrapped at 96 columns, as the rest of the help is.
        size_t column = 4;
        for (size_t start = 0; start < meaning.size();) {
            // Words are cut at single blanks. The last one has no blank after it and runs to the
            // end of the text; start then moves past the end and the loop stops.
            size_t end = meaning.find(' ', start);
            if (end == meaning.npos)
                end = meaning.size();
            std::string word = meaning.substr(start, end - start);
            // When the word does not fit, the line break takes the place of the blank before it,
            // so wrapped lines end without a trailing blank.
            if (column + word.size() > 96) {
                text += "\n    ";
                column = 4;
            } else if (column > 4) {
                text += " ";
                ++column;
            }
            text += word;
            // Has to grow with everything that is appended, or the next word would be measured
            // against the wrong position.
            column += word.size();
            start = end + 1;
        }
        text += "\n";
    }
    return text;
}
