#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <gtest/gtest.h>
#include "pack/ScriptKeys.h"
#include "pack/Text.h"

// The table of keys against everything that reads or describes them: the installer's and the
// packer's sources, --help-keys and docs/script-keys.md.
namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

fs::path SourceDir()
{
    return fs::u8path(TARNWELL_SOURCE_DIR);
}

// The C++ sources of the installer, its uninstallers and the packer.
std::vector<fs::path> ProgramSources()
{
    std::vector<fs::path> sources;
    for (const char* folder : {"src", "tools/pack"}) {
        for (const auto& entry : fs::recursive_directory_iterator(SourceDir() / folder)) {
            std::string extension = entry.path().extension().string();
            if (extension == ".cpp" || extension == ".h")
                sources.push_back(entry.path());
        }
    }
    return sources;
}

// A literal's text, its \uXXXX escapes decoded.
std::u16string LiteralText(const std::string& literal)
{
    std::u16string text;
    for (size_t i = 0; i < literal.size(); ++i) {
        if (literal.compare(i, 2, "\\u") == 0 && i + 6 <= literal.size()) {
            text.push_back(char16_t(std::stoul(literal.substr(i + 2, 4), nullptr, 16)));
            i += 5;
        } else {
            text += Utf8ToUtf16Lenient(literal.substr(i, 1));
        }
    }
    return text;
}

// Every key that the code reads by a literal, past the table: the wide and UTF-16 texts handed to
// a Lookup or a Setting of any kind.
std::vector<std::u16string> KeysReadByLiteral(const std::string& code)
{
    static const std::regex call(R"(\b\w*(Lookup|Setting)\s*\(([^;{}]*?)\))");
    static const std::regex literal(R"re(\b[Lu]"((?:[^"\\]|\\.)*)")re");
    std::vector<std::u16string> keys;
    for (std::sregex_iterator at(code.begin(), code.end(), call), end; at != end; ++at) {
        std::string arguments = (*at)[2];
        for (std::sregex_iterator text(arguments.begin(), arguments.end(), literal); text != end; ++text)
            keys.push_back(LiteralText((*text)[1]));
    }
    return keys;
}

std::vector<std::string> KeysMissingFromTheTable(const std::string& code)
{
    std::vector<std::string> missing;
    for (const std::u16string& key : KeysReadByLiteral(code))
        if (!FindScriptKey(key))
            missing.push_back(Utf16ToUtf8(key));
    return missing;
}

TEST(ScriptKeys, FindsAKeyReadPastTheTable)
{
    const struct {
        const char* code;
        std::vector<std::string> missing;
    } cases[] = {
        {"Str page = Setting(L\"strona-domowa\", L\"home-page\");", {"strona-domowa", "home-page"}},
        {"const wchar_t* x = InstallScript::Lookup(L\"planted-key\");", {"planted-key"}},
        {"script.Lookup(u\"skrot-w-menu-wy\\u015Blij-do\") && script.Lookup(u\"shortcut\")", {"shortcut"}},
        {"OverrideWith(next.title, Setting(L\"title-pl\"));", {}},
        {"gWindowRegistry.Lookup(window); ScriptSetting<ScriptKeyId::Name>();", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.missing, KeysMissingFromTheTable(c.code));
    }
}

TEST(ScriptKeys, HoldEveryKeyThatTheProgramsRead)
{
    std::vector<fs::path> sources = ProgramSources();
    ASSERT_GT(sources.size(), 50u);
    for (const fs::path& source : sources) {
        std::vector<std::string> missing = KeysMissingFromTheTable(ReadText(source));
        EXPECT_TRUE(missing.empty()) << source.u8string() << " reads " << missing.front()
                                     << ", which the table of keys lacks";
    }
}

// A row that no program reads would have the packer accept a key that does nothing.
TEST(ScriptKeys, AreEachReadByTheInstallerOrThePacker)
{
    std::string table = ReadText(SourceDir() / "src/payload/format/ScriptKeys.h");
    size_t start = table.find("enum class ScriptKeyId");
    std::string ids = table.substr(start, table.find('}', start) - start);
    std::vector<std::string> names;
    static const std::regex id(R"(\n\s+(\w+),)");
    for (std::sregex_iterator at(ids.begin(), ids.end(), id), end; at != end; ++at)
        names.push_back((*at)[1]);
    ASSERT_EQ(kScriptKeyCount, names.size());

    std::string installer, packer;
    for (const fs::path& source : ProgramSources()) {
        if (source.filename() == "ScriptKeys.h")
            continue;
        (source.u8string().find("tools/pack") != std::string::npos ? packer : installer) += ReadText(source);
    }
    for (size_t i = 0; i < kScriptKeyCount; ++i) {
        std::string use = "ScriptKeyId::" + names[i];
        bool packerOnly = kScriptKeys[i].kind == ScriptKeyKind::Icon;
        EXPECT_EQ(!packerOnly, installer.find(use) != std::string::npos) << use;
        if (packerOnly)
            EXPECT_NE(std::string::npos, packer.find(use)) << use;
    }
}

TEST(ScriptKeys, DescribesEveryKeyInBothSpellings)
{
    std::string text = DescribeScriptKeys();
    for (const ScriptKey& key : kScriptKeys) {
        std::string spellings = Utf16ToUtf8(key.key);
        if (key.alternative)
            spellings += ", " + Utf16ToUtf8(key.alternative);
        EXPECT_NE(std::string::npos, text.find("\n" + spellings + "\n    default: " + key.defaultValue +
                                               "\n    example: " + key.example + "\n"))
            << spellings;
    }
}

std::string EscapedBars(std::string text)
{
    for (size_t at = text.find('|'); at != text.npos; at = text.find('|', at + 2))
        text.replace(at, 1, "\\|");
    return text;
}

// The reference's rows are the table's, one for one and in its order.
TEST(ScriptKeys, AreTheRowsOfTheReferenceInDocs)
{
    std::string doc = ReadText(SourceDir() / "docs/script-keys.md");
    ASSERT_FALSE(doc.empty());
    std::string found;
    for (size_t start = 0; start < doc.size();) {
        size_t end = std::min(doc.find('\n', start), doc.size());
        if (doc.compare(start, 3, "| `") == 0)
            found += doc.substr(start, end - start) + "\n";
        start = end + 1;
    }
    std::string expected;
    for (const ScriptKey& key : kScriptKeys) {
        std::string spellings = "`" + Utf16ToUtf8(key.key) + "`";
        if (key.alternative)
            spellings += " / `" + Utf16ToUtf8(key.alternative) + "`";
        expected += "| " + spellings + " | " + key.defaultValue + " | `" + EscapedBars(key.example) + "` | " +
                    EscapedBars(key.meaning) + " |\n";
    }
    EXPECT_EQ(expected, found);
}

}  // namespace
