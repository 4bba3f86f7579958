/*
 * Checks how entry names are classified, from a table that pairs each UTF-16 name with its
 * expected verdict. One test runs the table through CheckEntryName and then through
 * IsSafeEntryName, so that the two functions cannot drift apart. The other passes parts of one
 * string with explicit lengths, to show that the length bounds the name. Names that break several
 * rules also pin down which verdict wins.
 */
#include "payload/format/EntryName.h"
#include <gtest/gtest.h>
#include <string>

// The table of names that the packer refuses and the installer's engine will refuse as
// destinations: both call the same function.
namespace {

using ArchiveFormat::EntryNameCheck;

// The name is a std::u16string and not a pointer, because one case holds a nul in the middle and
// needs its length kept.
struct NameCase {
    std::u16string name;
    EntryNameCheck expected;
};

// Where a name breaks two rules, the expected value fixes the order of the checks. A leading
// separator wins over bad characters, so "\\?\C:\x" is Absolute, while "C:\x.exe" is BadCharacter
// for its colon. "..." is TrailingDotOrBlank, since only "." and ".." are dot components. Device
// names match in any letter case, in any component and before the first dot, blanks dropped ("nul
// .txt"); COM0 and COM10 are ordinary names.
const NameCase kCases[] = {
    {u"install.script", EntryNameCheck::Ok},
    {u"bin\\app.exe", EntryNameCheck::Ok},
    {u"bin/sub/lib.dll", EntryNameCheck::Ok},
    {u"a.b.c", EntryNameCheck::Ok},
    {u".hidden", EntryNameCheck::Ok},
    {u"...x", EntryNameCheck::Ok},
    {u"za\u017C\u00F3\u0142\u0107 g\u0119\u015Bl\u0105 ja\u017A\u0144.txt", EntryNameCheck::Ok},
    {u"CONSOLE.txt", EntryNameCheck::Ok},
    {u"COM10", EntryNameCheck::Ok},
    {u"COM0", EntryNameCheck::Ok},
    {u"LPT", EntryNameCheck::Ok},
    {u"xNUL", EntryNameCheck::Ok},
    {u"NULx.txt", EntryNameCheck::Ok},
    {u"docs\\con-notes.txt", EntryNameCheck::Ok},
    {u"", EntryNameCheck::Empty},
    {u"\\windows\\system32\\x.dll", EntryNameCheck::Absolute},
    {u"/etc/passwd", EntryNameCheck::Absolute},
    {u"\\\\server\\share\\x", EntryNameCheck::Absolute},
    {u"\\\\?\\C:\\x", EntryNameCheck::Absolute},
    {u"C:\\x.exe", EntryNameCheck::BadCharacter},
    {u"C:x.exe", EntryNameCheck::BadCharacter},
    {u"file.txt:stream", EntryNameCheck::BadCharacter},
    {u"a*b", EntryNameCheck::BadCharacter},
    {u"a?b", EntryNameCheck::BadCharacter},
    {u"a\"b", EntryNameCheck::BadCharacter},
    {u"a<b", EntryNameCheck::BadCharacter},
    {u"a>b", EntryNameCheck::BadCharacter},
    {u"a|b", EntryNameCheck::BadCharacter},
    {u"tab\there", EntryNameCheck::BadCharacter},
    {u"line\nfeed", EntryNameCheck::BadCharacter},
    {std::u16string(u"nul\0byte", 8), EntryNameCheck::BadCharacter},
    {u"a\\\\b", EntryNameCheck::EmptyComponent},
    {u"folder\\", EntryNameCheck::EmptyComponent},
    {u"a//b", EntryNameCheck::EmptyComponent},
    {u".", EntryNameCheck::DotComponent},
    {u"..", EntryNameCheck::DotComponent},
    {u"..\\evil.exe", EntryNameCheck::DotComponent},
    {u"a\\..\\..\\evil.exe", EntryNameCheck::DotComponent},
    {u"a/./b", EntryNameCheck::DotComponent},
    {u"a\\..", EntryNameCheck::DotComponent},
    {u"name.", EntryNameCheck::TrailingDotOrBlank},
    {u"name ", EntryNameCheck::TrailingDotOrBlank},
    {u"folder.\\x", EntryNameCheck::TrailingDotOrBlank},
    {u"folder \\x", EntryNameCheck::TrailingDotOrBlank},
    {u"...", EntryNameCheck::TrailingDotOrBlank},
    {u"CON", EntryNameCheck::DeviceName},
    {u"con", EntryNameCheck::DeviceName},
    {u"Prn.txt", EntryNameCheck::DeviceName},
    {u"aux.tar.gz", EntryNameCheck::DeviceName},
    {u"docs\\NUL", EntryNameCheck::DeviceName},
    {u"nul\\x.txt", EntryNameCheck::DeviceName},
    {u"nul .txt", EntryNameCheck::DeviceName},
    {u"COM1", EntryNameCheck::DeviceName},
    {u"com9.log", EntryNameCheck::DeviceName},
    {u"LPT1", EntryNameCheck::DeviceName},
    {u"lpt9.x", EntryNameCheck::DeviceName},
    {u"COM\u00B9", EntryNameCheck::DeviceName},
    {u"lpt\u00B3.txt", EntryNameCheck::DeviceName},
};

TEST(EntryName, ClassifiesEveryCaseOfTheTable)
{
    for (const NameCase& c : kCases) {
        // Each UTF-16 unit is cut to a char here, so Polish letters come out garbled; this is only
        // a label for failures.
        SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
        EXPECT_EQ(c.expected, ArchiveFormat::CheckEntryName(c.name.data(), uint32_t(c.name.size())));
        // The short form must say yes for Ok and for no other verdict.
        EXPECT_EQ(c.expected == EntryNameCheck::Ok,
                  ArchiveFormat::IsSafeEntryName(c.name.data(), uint32_t(c.name.size())));
    }
}

TEST(EntryName, ReadsOnlyTheGivenLength)
{
    // The length, not a terminator, ends the name: "con" followed by more characters in memory.
    const char16_t text[] = u"con.txt";
    // This is ".txt", four units from offset 3: a leading dot is allowed, as in ".hidden".
    EXPECT_EQ(EntryNameCheck::Ok, ArchiveFormat::CheckEntryName(text + 3, 4));
    EXPECT_EQ(EntryNameCheck::DeviceName, ArchiveFormat::CheckEntryName(text, 3));
    // Length 0 gives Empty although the pointer leads to readable text.
    EXPECT_EQ(EntryNameCheck::Empty, ArchiveFormat::CheckEntryName(text, 0));
}

}  // namespace
