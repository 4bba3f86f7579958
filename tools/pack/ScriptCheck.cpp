#include "pack/ScriptCheck.h"
#include "pack/ScriptKeys.h"
#include "pack/Text.h"
#include "payload/format/EntryName.h"
#include "payload/format/FileTypeRules.h"
#include <algorithm>
#include <map>

namespace {

bool IsLineEnd(char16_t c)
{
    return c == u'\r' || c == u'\n';
}

bool IsPathSeparator(char16_t c)
{
    return c == u'\\' || c == u'/' || c == u':';
}

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t';
}

bool HasName(const std::vector<std::u16string>& names, std::u16string_view wanted)
{
    return std::any_of(
        names.begin(), names.end(),
        [&](const std::u16string& name) { return EqualsIgnoreCase(name, wanted); });
}

std::string Quoted(std::u16string_view text)
{
    return "\"" + Utf16ToUtf8(text) + "\"";
}

bool IsOneOf(std::u16string_view value, std::initializer_list<std::u16string_view> choices)
{
    return std::any_of(
        choices.begin(), choices.end(),
        [&](std::u16string_view choice) { return EqualsIgnoreCase(value, choice); });
}

// Calls line(begin, end, number) for every line of the text, numbered as editors number them: a
// CR LF pair ends one line, a lone CR or LF one each.
template <typename Text, typename Visit>
void ForEachLine(const Text& text, Visit line)
{
    int number = 1;
    size_t i = 0;
    while (i < text.size()) {
        size_t end = i;
        while (end < text.size() && !IsLineEnd(char16_t(text[end])))
            ++end;
        line(i, end, number);
        for (i = end; i < text.size() && IsLineEnd(char16_t(text[i])); ++i)
            if (text[i] == '\n' || i + 1 == text.size() || text[i + 1] != '\n')
                ++number;
    }
}

// The least number of inserted, removed or replaced units that turns a into b, ignoring case. One
// row of the usual table is enough, as long as the value diagonally above is saved before it is
// overwritten. Two swapped letters count as 2.
size_t EditDistance(std::u16string_view a, std::u16string_view b)
{
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            // Until it is overwritten, row[j] still belongs to the previous row; it becomes the
            // diagonal of the next column.
            size_t above = row[j];
            bool same = ToUpperUnit(a[i - 1]) == ToUpperUnit(b[j - 1]);
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The known key nearest to an unknown one, when it is near enough to be the one meant.
const char16_t* NearestKey(std::u16string_view key)
{
    const char16_t* nearest = nullptr;
    // One more than the largest distance accepted: 2 edits for keys of up to 8 units, a third of
    // the length beyond that, so 4 for a key of 12.
    size_t best = std::max<size_t>(2, key.size() / 3) + 1;
    for (size_t i = 0; i < kScriptKeyCount; ++i) {
        // The English spelling first: on a tie it is the likelier one meant.
        for (const char16_t* spelling : {kScriptKeys[i].alternative, kScriptKeys[i].key}) {
            if (!spelling)
                continue;
            size_t distance = EditDistance(key, spelling);
            // Strictly less, so the first spelling tried wins a tie: "titel" is 2 edits from both
            // "title" and "tytul", and "title" is suggested.
            if (distance < best)
                best = distance, nearest = spelling;
        }
    }
    return nearest;
}

// The result is a view into the text passed in, which must outlive it.
std::u16string_view Trimmed(std::u16string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Splits at "|" and drops empty items: "a||b|" gives "a" and "b". The items are views into the
// list, so the list must outlive them.
std::vector<std::u16string_view> CopyItems(std::u16string_view list)
{
    std::vector<std::u16string_view> items;
    for (size_t start = 0; start <= list.size();) {
        // The last item has no "|" after it; find then gives npos, and min cuts that back to the
        // end of the list.
        size_t end = std::min(list.find(u'|', start), list.size());
        if (end > start)
            items.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return items;
}

// Without a star the item must equal the whole name. MatchPattern would not do for that, since it
// accepts a used-up pattern: "MyApp" would select "MyApp.exe".
bool Selects(std::u16string_view item, const std::u16string& name)
{
    return item.find(u'*') != item.npos ? MatchPattern(name, item) : EqualsIgnoreCase(name, item);
}

class Checker {
public:
    Checker(const ScriptSettings& script, const std::vector<std::u16string>& names)
        : script(script), names(names)
    {
    }

    std::vector<ScriptFinding> Run();

private:
    void Fail(int line, std::string text)
    {
        findings.push_back({ScriptFinding::Error, line, std::move(text)});
    }
    void Warn(int line, std::string text)
    {
        findings.push_back({ScriptFinding::Warning, line, std::move(text)});
    }
    void CheckRepeat(const ScriptLine& line, const ScriptLine& first);
    void CheckKeyOf(const ScriptLine& line);
    void CheckValueOf(const ScriptLine& line, const ScriptKey& key);
    void CheckProgramFile(const ScriptLine& line);
    void CheckCopyList(const ScriptLine& line);
    void CheckPathFolder(const ScriptLine& line);
    void CheckFileTypes(const ScriptLine& line);

    const ScriptSettings& script;
    const std::vector<std::u16string>& names;
    std::vector<ScriptFinding> findings;
};

void Checker::CheckKeyOf(const ScriptLine& line)
{
    std::u16string_view trimmed = Trimmed(line.key);
    if (line.key.empty()) {
        Fail(line.number, "the line starts with \"=\": it gives no key");
    } else if (trimmed.size() != line.key.size() && FindScriptKey(trimmed)) {
        Fail(line.number, "blanks around \"=\" belong to the key: " + Quoted(line.key) + " is not " +
                              Quoted(trimmed) + ", and the installer ignores it; write " +
                              Utf16ToUtf8(trimmed) + "=" + Utf16ToUtf8(Trimmed(line.value)));
    } else if (!FindScriptKey(line.key)) {
        const char16_t* nearest = NearestKey(trimmed);
        Fail(line.number, "unknown key " + Quoted(line.key) +
                              (nearest ? " (did you mean " + Quoted(nearest) + "?)" : std::string()) +
                              ": nothing reads it");
    }
}

// The same value twice only repeats itself; another value silently undoes the first line.
void Checker::CheckRepeat(const ScriptLine& line, const ScriptLine& first)
{
    std::string again = Quoted(line.key) + " is given again (first on line " + std::to_string(first.number);
    if (line.value == first.value)
        Warn(line.number, again + ", with the same value)");
    else
        Fail(line.number,
             again + "): the last line wins, and the installer never reads " + Quoted(first.value));
}

void Checker::CheckProgramFile(const ScriptLine& line)
{
    if (!HasName(names, line.value)) {
        Fail(line.number, "the program file " + Quoted(line.value) +
                              " names no entry: the shortcuts would point at nothing");
        return;
    }
    std::u16string copyList = script.Value(ScriptKeyId::CopyFiles);
    std::u16string name = *std::find_if(
        names.begin(), names.end(), [&](const std::u16string& n) { return EqualsIgnoreCase(n, line.value); });
    std::vector<std::u16string_view> items = CopyItems(copyList);
    if (std::none_of(items.begin(), items.end(),
                     [&](std::u16string_view item) { return Selects(item, name); }))
        Fail(line.number, "the program file " + Quoted(line.value) +
                              " is not installed: no item of the copy list selects it");
}

void Checker::CheckCopyList(const ScriptLine& line)
{
    for (std::u16string_view item : CopyItems(line.value)) {
        bool isPattern = item.find(u'*') != item.npos;
        if (std::none_of(names.begin(), names.end(),
                         [&](const std::u16string& name) { return Selects(item, name); }))
            Fail(line.number,
                 "copy item " + Quoted(item) + (isPattern ? " matches no entry" : " names no entry"));
    }
}

// A folder that no installed file lies in is not made, and PATH would name nothing.
void Checker::CheckPathFolder(const ScriptLine& line)
{
    std::u16string_view folder = line.value;
    if (IsOneOf(folder, {u"yes", u"tak", u"no", u"nie"}))
        return;
    while (!folder.empty() && (folder.back() == u'\\' || folder.back() == u'/'))
        folder.remove_suffix(1);
    if (!ArchiveFormat::IsSafeEntryName(folder.data(), uint32_t(folder.size()))) {
        Fail(line.number, "the PATH folder " + Quoted(line.value) +
                              " is no folder below the installation folder; write yes for the folder itself");
        return;
    }
    std::u16string prefix(folder);
    prefix.push_back(u'\\');
    std::u16string copyList = script.Value(ScriptKeyId::CopyFiles);
    std::vector<std::u16string_view> items = CopyItems(copyList);
    bool installed = std::any_of(names.begin(), names.end(), [&](const std::u16string& name) {
        std::u16string unified = name;
        std::replace(unified.begin(), unified.end(), u'/', u'\\');
        return unified.size() > prefix.size() && EqualsIgnoreCase(unified.substr(0, prefix.size()), prefix) &&
               std::any_of(items.begin(), items.end(),
                           [&](std::u16string_view item) { return Selects(item, name); });
    });
    if (!installed)
        Fail(line.number, "the PATH folder " + Quoted(line.value) +
                              " holds no file that the copy list installs: "
                              "PATH would name a folder that is not there");
}

void Checker::CheckFileTypes(const ScriptLine& line)
{
    for (std::u16string_view type : CopyItems(line.value)) {
        if (!ArchiveFormat::IsWellFormedExtension(type.data(), type.size()))
            Fail(line.number, "the file type " + Quoted(type) +
                                  " is no extension: a dot, then up to 31 letters, digits, \"-\" or \"_\"");
        else if (ArchiveFormat::IsProtectedExtension(type.data(), type.size()))
            Fail(line.number, "the file type " + Quoted(type) +
                                  " is one that Windows protects, as opening such a file runs it; "
                                  "the installer refuses it");
    }
}

void Checker::CheckValueOf(const ScriptLine& line, const ScriptKey& key)
{
    const std::u16string& value = line.value;
    std::string setting = Utf16ToUtf8(line.key) + "=" + Utf16ToUtf8(value);
    if (!value.empty() && (IsBlank(value.front()) || IsBlank(value.back())))
        Warn(line.number, "the value of " + Quoted(line.key) + " " +
                              (IsBlank(value.front()) ? "starts" : "ends") +
                              " with a blank, which is part of it: nothing is trimmed");
    std::string why;
    switch (key.kind) {
        case ScriptKeyKind::ProgramName:
            if (!IsProgramName(value, why))
                Fail(line.number, "the program name " + Quoted(value) +
                                      " is no single file name, which the installer needs for the folder, "
                                      "the shortcuts and the data file: " +
                                      why);
            break;
        case ScriptKeyKind::ProgramFile:
            CheckProgramFile(line);
            break;
        case ScriptKeyKind::PayloadFile:
            if (!HasName(names, value))
                Fail(line.number, "licence " + Quoted(value) + " names no entry");
            break;
        case ScriptKeyKind::YesNo:
            if (!IsOneOf(value, {u"yes", u"tak", u"no", u"nie"}))
                Fail(line.number,
                     "\"" + setting +
                         "\" means no: only \"yes\" or \"tak\" (any case) mean yes; write yes or no");
            break;
        case ScriptKeyKind::PreferShared:
            if (!IsOneOf(value, {u"yes", u"tak", u"no"}))
                Fail(
                    line.number,
                    "\"" + setting + "\" leaves it on: only \"no\" (any case) turns it off; write yes or no");
            break;
        case ScriptKeyKind::DetectLang:
            if (IsOneOf(value, {u"no", u"nie", u"false", u"0", u"off", u"n"}))
                Fail(line.number,
                     "\"" + setting +
                         "\" turns detection on, as any value does; leave the key out to keep Polish");
            break;
        case ScriptKeyKind::CopyList:
            CheckCopyList(line);
            break;
        case ScriptKeyKind::PathFolder:
            CheckPathFolder(line);
            break;
        case ScriptKeyKind::Extensions:
            CheckFileTypes(line);
            break;
        case ScriptKeyKind::Text:
        case ScriptKeyKind::List:
        case ScriptKeyKind::Icon:
            break;
    }
}

std::vector<ScriptFinding> Checker::Run()
{
    if (script.Value(ScriptKeyId::Name).empty())
        Fail(0,
             "no program name: \"name\" (or \"nazwa\") is missing or empty, "
             "and the installer refuses to start without it");
    if (script.Value(ScriptKeyId::ExeFile).empty())
        Fail(0,
             "no program file: \"exe-file\" (or \"plik-exe\") is missing or empty, "
             "and the installer refuses to start without it");
    // One uninstaller serves both kinds of installation, installed under the name of each.
    if (!HasName(names, u"_unsetup.exe") && !HasName(names, u"_unsetupu.exe"))
        Fail(0,
             "no uninstaller: neither \"_unsetup.exe\" nor \"_unsetupu.exe\" is in the payload, "
             "and every installation copies one first and fails without it");

    std::map<std::u16string, const ScriptLine*> seen;
    for (const ScriptLine& line : script.Lines()) {
        CheckKeyOf(line);
        std::u16string folded;
        for (char16_t c : line.key)
            folded.push_back(ToUpperUnit(c));
        auto first = seen.emplace(folded, &line);
        if (!first.second)
            CheckRepeat(line, *first.first->second);
    }
    // The values that the installer reads: of each pair of spellings the line that wins.
    for (size_t i = 0; i < kScriptKeyCount; ++i) {
        const ScriptKey& key = kScriptKeys[i];
        if (const ScriptLine* line = script.Line(key.id))
            CheckValueOf(*line, key);
    }
    std::stable_sort(findings.begin(), findings.end(),
                     [](const ScriptFinding& a, const ScriptFinding& b) { return a.line < b.line; });
    return findings;
}

}  // namespace

// Keeps each line that holds a "=" and does not start with "#"; other lines are dropped without a
// trace. For "a=b=c" the key is "a" and the value "b=c". A line that starts with "=" is kept with
// an empty key, so that the checker can report it.
ScriptSettings ScriptSettings::Parse(std::string_view bytes)
{
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    std::u16string text = Utf8ToUtf16Lenient(bytes);
    ScriptSettings settings;
    ForEachLine(text, [&](size_t begin, size_t end, int number) {
        std::u16string_view line(text.data() + begin, end - begin);
        size_t equals = line.find(u'=');
        if (!line.empty() && line[0] != u'#' && equals != line.npos)
            settings.lines.push_back(
                {std::u16string(line.substr(0, equals)), std::u16string(line.substr(equals + 1)), number});
    });
    return settings;
}

const std::u16string* ScriptSettings::Lookup(std::u16string_view key) const
{
    for (auto line = lines.rbegin(); line != lines.rend(); ++line)
        if (EqualsIgnoreCase(line->key, key))
            return &line->value;
    return nullptr;
}

const ScriptLine* ScriptSettings::Line(ScriptKeyId key) const
{
    const ScriptKey& row = kScriptKeys[size_t(key)];
    for (const char16_t* spelling : {row.key, row.alternative}) {
        if (!spelling)
            continue;
        for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
            if (EqualsIgnoreCase(line->key, spelling)) {
                if (!line->value.empty())
                    return &*line;
                break;
            }
        }
    }
    return nullptr;
}

std::u16string ScriptSettings::Value(ScriptKeyId key) const
{
    const ScriptLine* line = Line(key);
    return line ? line->value : std::u16string();
}

bool MatchPattern(std::u16string_view name, std::u16string_view pattern)
{
    // A used-up pattern accepts whatever is left of the name, so "*.txt" also matches "a.txt.bak".
    if (pattern.empty())
        return true;
    if (pattern[0] != u'*') {
        if (name.empty() || ToUpperUnit(name[0]) != ToUpperUnit(pattern[0]))
            return false;
        return MatchPattern(name.substr(1), pattern.substr(1));
    }
    std::u16string_view rest = pattern.substr(1);
    // A star facing a separator stands for nothing; once it has started it runs on across folders,
    // as the installer's own matching does.
    if (!name.empty() && IsPathSeparator(name[0]))
        return MatchPattern(name, rest);
    // Lets the star stand for nothing first, then for one more unit each time. The rest is tried
    // on the empty name too, so "a*" matches "a". The separator test above applies only where the
    // star begins: "d*.txt" matches "data\a.txt", but "data*.txt" does not.
    for (;; name.remove_prefix(1)) {
        if (MatchPattern(name, rest))
            return true;
        if (name.empty())
            return false;
    }
}

bool IsUtf16Script(std::string_view bytes)
{
    bool utf16Mark = bytes.size() >= 2 && ((uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xFE) ||
                                           (uint8_t(bytes[0]) == 0xFE && uint8_t(bytes[1]) == 0xFF));
    return utf16Mark || bytes.find('\0') != bytes.npos;
}

std::vector<ScriptFinding> CheckScriptEncoding(std::string_view bytes)
{
    if (IsUtf16Script(bytes)) {
        bool mark = uint8_t(bytes[0]) >= 0xFE;
        return {{ScriptFinding::Error, 0,
                 std::string("the script is UTF-16 (it has ") +
                     (mark ? "a UTF-16 byte-order mark" : "zero bytes") +
                     "), as Notepad's \"Unicode\" saves it, and the installer reads UTF-8 only: "
                     "it would find no key; save it as UTF-8"}};
    }
    std::vector<ScriptFinding> findings;
    bool invalid = false;
    ForEachLine(bytes, [&](size_t begin, size_t end, int number) {
        std::string_view line = bytes.substr(begin, end - begin);
        std::u16string decoded;
        if (!invalid && !Utf8ToUtf16(line, decoded)) {
            invalid = true;
            findings.push_back({ScriptFinding::Error, number,
                                "the script is not UTF-8 from here on (ANSI or another code page?): "
                                "the installer would show such letters as \"?\"; save it as UTF-8"});
        }
        for (size_t at = line.find("\xEF\xBB\xBF"); at != line.npos; at = line.find("\xEF\xBB\xBF", at + 3))
            if (begin + at != 0)
                findings.push_back({ScriptFinding::Error, number,
                                    "a byte-order mark in the middle of the script (two files joined?): "
                                    "it becomes a part of the key or the value"});
    });
    return findings;
}

std::vector<ScriptFinding> CheckScript(const ScriptSettings& script, const std::vector<std::u16string>& names)
{
    return Checker(script, names).Run();
}

// Sets why only when it returns false.
bool IsProgramName(std::u16string_view name, std::string& why)
{
    using ArchiveFormat::EntryNameCheck;
    // Separators are refused before the entry rule is asked, because that rule deals with paths of
    // several components, while a program name must be a single one.
    if (std::any_of(name.begin(), name.end(), [](char16_t c) { return c == u'\\' || c == u'/'; })) {
        why = "it holds a \"\\\" or \"/\"";
        return false;
    }
    switch (ArchiveFormat::CheckEntryName(name.data(), uint32_t(name.size()))) {
        case EntryNameCheck::Ok:
            return true;
        case EntryNameCheck::Empty:
            why = "it is empty";
            break;
        case EntryNameCheck::BadCharacter:
            why = "it holds a colon, a control character or one of * ? \" < > |";
            break;
        case EntryNameCheck::DotComponent:
            why = "it is \".\" or \"..\"";
            break;
        case EntryNameCheck::TrailingDotOrBlank:
            why = "it ends in a dot or a blank, which Windows drops";
            break;
        case EntryNameCheck::DeviceName:
            why = "it is a reserved device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9)";
            break;
        case EntryNameCheck::Absolute:
        case EntryNameCheck::EmptyComponent:
            why = "it holds a \"\\\" or \"/\"";
            break;
    }
    return false;
}
