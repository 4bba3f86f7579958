#include "pack/ScriptCheck.h"
#include "pack/Text.h"
#include <algorithm>

namespace {

bool IsLineEnd(char16_t c)
{
    return c == u'\r' || c == u'\n';
}

bool IsPathSeparator(char16_t c)
{
    return c == u'\\' || c == u'/' || c == u':';
}

bool HasName(const std::vector<std::u16string>& names, std::u16string_view wanted)
{
    return std::any_of(names.begin(), names.end(),
                       [&](const std::u16string& name) { return EqualsIgnoreCase(name, wanted); });
}

std::string Quoted(std::u16string_view text)
{
    return "\"" + Utf16ToUtf8(text) + "\"";
}

}  // namespace

ScriptSettings ScriptSettings::Parse(std::string_view bytes)
{
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    std::u16string text = Utf8ToUtf16Lenient(bytes);
    ScriptSettings settings;
    size_t i = 0;
    while (i < text.size()) {
        size_t end = i;
        while (end < text.size() && !IsLineEnd(text[end]))
            ++end;
        std::u16string_view line(text.data() + i, end - i);
        size_t equals = line.find(u'=');
        if (!line.empty() && line[0] != u'#' && equals != line.npos)
            settings.pairs.emplace_back(line.substr(0, equals), line.substr(equals + 1));
        i = end;
        while (i < text.size() && IsLineEnd(text[i]))
            ++i;
    }
    return settings;
}

const std::u16string* ScriptSettings::Lookup(std::u16string_view key) const
{
    for (auto pair = pairs.rbegin(); pair != pairs.rend(); ++pair) {
        if (EqualsIgnoreCase(pair->first, key))
            return &pair->second;
    }
    return nullptr;
}

std::u16string ScriptSettings::FirstValue(std::initializer_list<std::u16string_view> keys) const
{
    for (std::u16string_view key : keys) {
        const std::u16string* value = Lookup(key);
        if (value && !value->empty())
            return *value;
    }
    return std::u16string();
}

bool MatchPattern(std::u16string_view name, std::u16string_view pattern)
{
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
    for (;; name.remove_prefix(1)) {
        if (MatchPattern(name, rest))
            return true;
        if (name.empty())
            return false;
    }
}

std::vector<std::string> CheckScript(const ScriptSettings& script, const std::vector<std::u16string>& names)
{
    std::vector<std::string> warnings;
    std::u16string copyList = script.FirstValue({u"kopiuj", u"copy-files"});
    for (size_t start = 0; start <= copyList.size();) {
        size_t end = std::min(copyList.find(u'|', start), copyList.size());
        std::u16string_view item(copyList.data() + start, end - start);
        start = end + 1;
        if (item.empty())
            continue;
        bool isPattern = item.find(u'*') != item.npos;
        bool found = isPattern
                         ? std::any_of(names.begin(), names.end(),
                                       [&](const std::u16string& name) { return MatchPattern(name, item); })
                         : HasName(names, item);
        if (!found)
            warnings.push_back("copy item " + Quoted(item) +
                               (isPattern ? " matches no entry" : " names no entry"));
    }
    static const struct {
        std::u16string_view name;
        const char* installation;
    } kUninstallers[] = {{u"_unsetup.exe", "for all users"}, {u"_unsetupu.exe", "for the current user"}};
    for (const auto& uninstaller : kUninstallers) {
        if (!HasName(names, uninstaller.name)) {
            warnings.push_back(Quoted(uninstaller.name) + " is missing: an installation " +
                               uninstaller.installation + " copies it first and fails without it");
        }
    }
    std::u16string licences[] = {script.FirstValue({u"licencja", u"licence"}),
                                 script.FirstValue({u"licence-pl"})};
    for (const std::u16string& licence : licences) {
        if (!licence.empty() && !HasName(names, licence))
            warnings.push_back("licence " + Quoted(licence) + " names no entry");
    }
    return warnings;
}
