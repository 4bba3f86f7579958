/*
 * Checks what an installation adds to the system beyond its files: an entry in the user's PATH and
 * the registration of file types. The first two tests call the text functions alone, on lists and
 * names given in tables. The others change the current user's registry, through whole runs or
 * through the journal directly, and compare it with what stood there before. Their fixture saves
 * the PATH value before a test and writes it back afterwards, and clears the test's own class keys
 * on both sides. Values are compared by type and bytes, since a rollback has to restore both.
 */
#include "core/Win32.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "core/AppContext.h"
#include "install/EnvironmentPath.h"
#include "install/FileTypes.h"
#include "install/InstallFixture.h"
#include "install/InstallJournal.h"
#include "install/UninstallData.h"

using namespace installtest;

namespace {

TEST(PathEntries, AreComparedAsPathsAndTakenOutWithTheirSeparator)
{
    // The third row names its folder through this variable: %TARNWELL_TEST_ROOT%\bin matches
    // C:\Tools\bin only if the entry is expanded before it is compared.
    SetEnvironmentVariableW(L"TARNWELL_TEST_ROOT", L"C:\\Tools");
    struct {
        const wchar_t* list;
        const wchar_t* folder;
        bool holds;
    } held[] = {
        {L"C:\\Tools\\bin", L"c:\\tools\\BIN", true},
        {L"C:\\Windows;C:\\Tools\\bin\\", L"C:\\Tools\\bin", true},
        {L"%TARNWELL_TEST_ROOT%\\bin;C:\\Windows", L"C:\\Tools\\bin", true},
        {L"C:\\Tools\\binaries", L"C:\\Tools\\bin", false},
        {L"C:\\Tools", L"C:\\Tools\\bin", false},
        {L";;", L"C:\\Tools\\bin", false},
        {L"", L"C:\\Tools\\bin", false},
    };
    // Case and a final separator make no difference, but entries are compared whole:
    // C:\Tools\binaries begins with C:\Tools\bin and still does not hold it. A list of bare
    // separators holds nothing.
    for (const auto& row : held)
        EXPECT_EQ(PathListHolds(StrOf(row.list), StrOf(row.folder)), row.holds) << row.list;

    struct {
        const wchar_t* before;
        const wchar_t* after;
    } appended[] = {{L"", L"X"}, {L"A", L"A;X"}, {L"A;", L"A;;X"}, {L"A;B", L"A;B;X"}};
    // Adding and then removing must give back the very same list. "A;" becomes "A;;X", and the
    // removal takes X with one separator, leaving "A;" and not "A". The entry is removed as "x",
    // so case does not matter here either.
    for (const auto& row : appended) {
        Str list = WithPathEntry(StrOf(row.before), StrOf(L"X"));
        EXPECT_EQ(TextOf(list), row.after) << row.before;
        ASSERT_TRUE(RemovePathEntry(list, StrOf(L"x")));
        EXPECT_EQ(TextOf(list), row.before);
    }
    // Entries that the user added since stay as they are, and only the last copy of the entry goes.
    struct {
        const wchar_t* before;
        const wchar_t* after;
        bool found;
    } removed[] = {
        {L"A;X;B", L"A;B", true},  {L"X;B", L"B", true},        {L"X;X", L"X", true},
        {L"XY;Y", L"XY;Y", false}, {L"A;X\\", L"A;X\\", false}, {L"X", L"", true},
    };
    // The removal is stricter than PathListHolds: "X\" is not taken for "X", because only the
    // entry as it was added may go. A first entry takes the separator after it, so "X;B" becomes
    // "B".
    for (const auto& row : removed) {
        Str list = StrOf(row.before);
        EXPECT_EQ(RemovePathEntry(list, StrOf(L"X")), row.found) << row.before;
        EXPECT_EQ(TextOf(list), row.after) << row.before;
    }
}

TEST(FileTypeNames, RefuseWhatRunsAndWhatIsNoExtension)
{
    // After the dot, letters of either case, digits, hyphens and underscores are accepted, and one
    // character is enough.
    for (const wchar_t* good : {L".abc", L".ABD", L".my-doc_2", L".x"})
        EXPECT_TRUE(IsRegistrableExtension(StrOf(good))) << good;
    // The first group is refused whatever its case, as .EXE and .Lnk show. The rest fail by form:
    // no dot, nothing after it, a second dot, a space, a backslash, or too many characters (32
    // after the dot in the last one).
    for (const wchar_t* bad : {L".exe", L".EXE", L".Lnk", L".bat", L".cmd", L".ps1", L".js", L".reg", L".msi",
                               L".settingcontent-ms", L"abc", L".", L".a.b", L".a b", L".a\\b", L"..abc",
                               L".abcdefghijklmnopqrstuvwxyz123456"})
        EXPECT_FALSE(IsRegistrableExtension(StrOf(bad))) << bad;
    // Letters and digits are kept, those outside ASCII too, while spaces, dots and signs are
    // dropped. If nothing is left, as with "+-+", "Program" takes the name's place.
    EXPECT_EQ(TextOf(FileTypeProgId(StrOf(L"My App 2.0"))), L"MyApp20.File");
    EXPECT_EQ(TextOf(FileTypeProgId(StrOf(L"Żółw"))), L"Żółw.File");
    EXPECT_EQ(TextOf(FileTypeProgId(StrOf(L"+-+"))), L"Program.File");
}

// A registry value as it is stored: its type and bytes, or absent.
struct RawValue {
    bool present = false;
    DWORD type = 0;
    std::string bytes;
    // The type counts as well: the same text stored as REG_SZ instead of REG_EXPAND_SZ is a
    // change, because its variables would no longer be expanded.
    bool operator==(const RawValue& other) const
    {
        return present == other.present && type == other.type && bytes == other.bytes;
    }
};

// A missing key or value gives a default RawValue, so absence can be compared, and written back by
// WriteRaw, like any other state.
RawValue ReadRaw(HKEY hive, const std::wstring& keyPath, const wchar_t* name)
{
    RawValue value;
    HKEY key;
    if (RegOpenKeyExW(hive, keyPath.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return value;
    DWORD size = 0;
    // The first query gets only the type and the size in bytes; the second fetches the data into a
    // buffer of that size.
    if (RegQueryValueExW(key, name, nullptr, &value.type, nullptr, &size) == ERROR_SUCCESS) {
        value.bytes.resize(size);
        RegQueryValueExW(key, name, nullptr, &value.type, reinterpret_cast<BYTE*>(&value.bytes[0]), &size);
        value.present = true;
    }
    RegCloseKey(key);
    return value;
}

// Makes the value equal to the given state, which means deleting it when the state is absent. A
// failed ASSERT here leaves only this helper; the calling test goes on.
void WriteRaw(HKEY hive, const std::wstring& keyPath, const wchar_t* name, const RawValue& value)
{
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(hive, keyPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    if (value.present)
        RegSetValueExW(key, name, 0, value.type, reinterpret_cast<const BYTE*>(value.bytes.data()),
                       DWORD(value.bytes.size()));
    else
        RegDeleteValueW(key, name);
    RegCloseKey(key);
}

RawValue TextValue(DWORD type, const std::wstring& text)
{
    RawValue value;
    value.present = true;
    value.type = type;
    // The terminator is part of the stored data, so it is counted: "X" becomes four bytes.
    value.bytes.assign(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * sizeof(wchar_t));
    return value;
}

const wchar_t kEnvironment[] = L"Environment";
const std::wstring kClasses = L"Software\\Classes\\";
const std::wstring kProgId = L"TarnwellEngineTest.File";

class SystemAdditionsTest : public InstallTest {
protected:
    void SetUp() override
    {
        InstallTest::SetUp();
        savedPath = ReadRaw(HKEY_CURRENT_USER, kEnvironment, L"Path");
        // Keys left by a test that was cut short would make .abc look registered already and
        // change which keys a run records as made.
        CleanClasses();
    }

    void TearDown() override
    {
        WriteRaw(HKEY_CURRENT_USER, kEnvironment, L"Path", savedPath);
        CleanClasses();
        InstallTest::TearDown();
    }

    static void CleanClasses()
    {
        for (const std::wstring& name : {kProgId, std::wstring(L".abc"), std::wstring(L".abd")})
            RegDeleteTreeW(HKEY_CURRENT_USER, (kClasses + name).c_str());
    }

    // The user's PATH and everything of the two extensions and the ProgID.
    struct Snapshot {
        RawValue path;
        RegistryContent abc, abcOpenWith, abd, abdOpenWith, progId;
        // RegistryValues gives an empty map both for a key without values and for no key at all.
        // These flags tell the two apart, so an empty key left behind by a rollback is noticed.
        bool abcKey, abdKey, abdOpenWithKey, progIdKey;
        bool operator==(const Snapshot& o) const
        {
            return path == o.path && abc == o.abc && abcOpenWith == o.abcOpenWith && abd == o.abd &&
                   abdOpenWith == o.abdOpenWith && progId == o.progId && abcKey == o.abcKey &&
                   abdKey == o.abdKey && abdOpenWithKey == o.abdOpenWithKey && progIdKey == o.progIdKey;
        }
    };

    static Snapshot Take()
    {
        Snapshot s;
        s.path = ReadRaw(HKEY_CURRENT_USER, kEnvironment, L"Path");
        s.abc = RegistryValues(HKEY_CURRENT_USER, kClasses + L".abc");
        s.abcOpenWith = RegistryValues(HKEY_CURRENT_USER, kClasses + L".abc\\OpenWithProgids");
        s.abd = RegistryValues(HKEY_CURRENT_USER, kClasses + L".abd");
        s.abdOpenWith = RegistryValues(HKEY_CURRENT_USER, kClasses + L".abd\\OpenWithProgids");
        s.progId = RegistryValues(HKEY_CURRENT_USER, kClasses + kProgId + L"\\shell\\open\\command");
        s.abcKey = KeyPresent(HKEY_CURRENT_USER, kClasses + L".abc");
        s.abdKey = KeyPresent(HKEY_CURRENT_USER, kClasses + L".abd");
        s.abdOpenWithKey = KeyPresent(HKEY_CURRENT_USER, kClasses + L".abd\\OpenWithProgids");
        s.progIdKey = KeyPresent(HKEY_CURRENT_USER, kClasses + kProgId);
        return s;
    }

    // .abd belongs to another program already; .abc is new.
    static void GiveAbdToAnotherProgram()
    {
        // The empty name addresses the key's default value. The key gets no OpenWithProgids below
        // it, so a run has to make that one itself.
        WriteRaw(HKEY_CURRENT_USER, kClasses + L".abd", L"", TextValue(REG_SZ, L"Other.Document"));
    }

    RawValue savedPath;
};

std::wstring Quoted(const std::wstring& path)
{
    return L"\"" + path + L"\"";
}

TEST_F(SystemAdditionsTest, InstallAppendsToPathRegistersTheTypesAndRecordsBothForTheUninstaller)
{
    // A variable in the old text shows that the run appends to the stored text without expanding
    // it, and keeps the type REG_EXPAND_SZ.
    WriteRaw(HKEY_CURRENT_USER, kEnvironment, L"Path",
             TextValue(REG_EXPAND_SZ, L"%USERPROFILE%\\tools;C:\\x"));
    GiveAbdToAnotherProgram();
    Script(
        L"copy-files=app.exe|bin\\*\nadd-to-path=bin\nfile-types=.abc|.ABD\n"
        L"file-type-description=Test document");
    ASSERT_TRUE(Run().completed);

    const std::wstring bin = In(L"bin");
    EXPECT_EQ(ReadRaw(HKEY_CURRENT_USER, kEnvironment, L"Path"),
              TextValue(REG_EXPAND_SZ, L"%USERPROFILE%\\tools;C:\\x;" + bin));
    // RegistryValues keeps the stored terminator, hence the extra null character at the end of the
    // expected texts.
    EXPECT_EQ(RegistryValues(HKEY_CURRENT_USER, kClasses + kProgId)[L""],
              L"Test document" + std::wstring(1, 0));
    EXPECT_EQ(RegistryValues(HKEY_CURRENT_USER, kClasses + kProgId + L"\\DefaultIcon")[L""],
              In(L"app.exe") + L",0" + std::wstring(1, 0));
    EXPECT_EQ(RegistryValues(HKEY_CURRENT_USER, kClasses + kProgId + L"\\shell\\open\\command")[L""],
              Quoted(In(L"app.exe")) + L" \"%1\"" + std::wstring(1, 0));
    EXPECT_EQ(RegistryValues(HKEY_CURRENT_USER, kClasses + L".abc")[L""], kProgId + std::wstring(1, 0));
    // Another program's default stays; this one is offered beside it.
    EXPECT_EQ(RegistryValues(HKEY_CURRENT_USER, kClasses + L".abd")[L""],
              L"Other.Document" + std::wstring(1, 0));
    // The ProgID is listed as the name of a value without data. Registry key names ignore case, so
    // .ABD leads to the .abd key made above.
    for (const wchar_t* type : {L".abc", L".ABD"})
        EXPECT_EQ(ReadRaw(HKEY_CURRENT_USER, kClasses + type + L"\\OpenWithProgids", kProgId.c_str()),
                  (RawValue{true, REG_NONE, ""}))
            << type;

    UninstallData data = UninstallData::Read(StrOf(DataFile()));
    EXPECT_EQ(TextOf(data.additions.pathEntry), bin);
    // The PATH value existed before the run, so the run did not make it.
    EXPECT_FALSE(data.additions.pathValueMade);
    ASSERT_EQ(data.additions.fileTypes.Count(), 2);
    EXPECT_EQ(TextOf(data.additions.fileTypes.At(1)), L".ABD");
    // .abc is new; .abd had a key but no list of programs.
    ASSERT_EQ(data.additions.madeTypeKeys.Count(), 2);
    EXPECT_EQ(TextOf(data.additions.madeTypeKeys.At(0)), L".abc");
    EXPECT_EQ(TextOf(data.additions.madeTypeKeys.At(1)), L".ABD\\OpenWithProgids");

    // A second installation into the same folder adds no second entry and keeps the record.
    ASSERT_TRUE(Run().completed);
    EXPECT_EQ(ReadRaw(HKEY_CURRENT_USER, kEnvironment, L"Path"),
              TextValue(REG_EXPAND_SZ, L"%USERPROFILE%\\tools;C:\\x;" + bin));
    // By the second run both type keys exist and the folder is on PATH, so these records can only
    // have been carried over from the first run.
    data = UninstallData::Read(StrOf(DataFile()));
    EXPECT_EQ(TextOf(data.additions.pathEntry), bin);
    EXPECT_EQ(data.additions.madeTypeKeys.Count(), 2);
}

// The folder named already, in another spelling, is not added again, and the uninstaller is not
// told to take away an entry that the installation did not add.
TEST_F(SystemAdditionsTest, AFolderOnPathAlreadyIsNotAddedTwice)
{
    // The entry differs from the run's folder in three ways at once: a variable, the case of BIN
    // and a final separator. The value is REG_SZ, and its variable still has to be expanded for
    // the comparison.
    SetEnvironmentVariableW(L"TARNWELL_TEST_PROG", installDir.c_str());
    const RawValue before = TextValue(REG_SZ, L"C:\\x;%TARNWELL_TEST_PROG%\\BIN\\");
    WriteRaw(HKEY_CURRENT_USER, kEnvironment, L"Path", before);
    Script(L"copy-files=app.exe|bin\\*\nadd-to-path=bin");
    ASSERT_TRUE(Run().completed);
    EXPECT_EQ(ReadRaw(HKEY_CURRENT_USER, kEnvironment, L"Path"), before);
    EXPECT_TRUE(UninstallData::Read(StrOf(DataFile())).additions.pathEntry.IsEmpty());
}

// A later step that fails takes back the PATH, the ProgID and the extensions exactly, with the
// value's type; a value that did not exist is gone again.
TEST_F(SystemAdditionsTest, AFailedRegistrationRollsBackPathAndTypesExactly)
{
    GiveAbdToAnotherProgram();
    // The first value ends in a separator, which a rollback that rebuilt the list from its entries
    // could lose; the second pass starts with no value at all.
    for (const RawValue& path : {TextValue(REG_SZ, L"C:\\x;"), RawValue()}) {
        WriteRaw(HKEY_CURRENT_USER, kEnvironment, L"Path", path);
        Script(L"copy-files=app.exe|bin\\*\nadd-to-path=yes\nfile-types=.abc|.abd");
        const Snapshot before = Take();
        // The registry refuses a lasting key below a volatile one.
        RegDeleteTreeW(HKEY_CURRENT_USER, kUninstallKey);
        // RegCreateKeyExW opens an existing key as it is and ignores the volatile option, so the
        // old key had to be deleted first.
        HKEY key;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kUninstallKey, 0, nullptr, REG_OPTION_VOLATILE,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(key);
        Outcome outcome = Run();
        // The volatile key must go before the next pass and the tests after it, whose own entries
        // below it would be refused as well.
        RegDeleteKeyW(HKEY_CURRENT_USER, kUninstallKey);
        EXPECT_TRUE(outcome.aborted);
        EXPECT_TRUE(Take() == before) << path.present;
        EXPECT_FALSE(Exists(installDir));
    }
}

// A run killed after it wrote PATH and the types leaves its journal, and the next run's recovery
// puts back exactly what was there, for a PATH value that existed and one that the run made.
TEST_F(SystemAdditionsTest, AKilledRunIsTakenBackExactlyByTheNextOne)
{
    GiveAbdToAnotherProgram();
    for (const RawValue& path : {TextValue(REG_EXPAND_SZ, L"%SystemRoot%;C:\\x"), RawValue()}) {
        WriteRaw(HKEY_CURRENT_USER, kEnvironment, L"Path", path);
        const Snapshot before = Take();
        ASSERT_TRUE(CreateDirectoryW(installDir.c_str(), nullptr));
        {
            // Leaving this scope with neither a rollback nor a completed run stands for the kill:
            // the journal's file stays behind for Recover to read.
            InstallJournal journal(StrOf(installDir), true);
            ASSERT_TRUE(AddToPath(journal, HKEY_CURRENT_USER, StrOf(In(L"bin"))));
            RegisterFileTypes(journal, HKEY_CURRENT_USER, StrOf(kProgId), StrOf(L"Test document"),
                              StrOf(In(L"app.exe")), SplitExtensions(StrOf(L".abc|.abd")));
            // Without this check the test would also pass if the two calls had changed nothing.
            ASSERT_FALSE(Take() == before);
        }
        EXPECT_TRUE(InstallJournal::Recover(StrOf(installDir), StrOf(kProgram), true));
        EXPECT_TRUE(Take() == before) << path.present;
        EXPECT_FALSE(Exists(JournalOf(installDir)));
        // The next pass creates the folder again and asserts that this succeeds. The removal works
        // only on an empty folder, so recovery must have taken the journal's file away.
        RemoveDirectoryW(installDir.c_str());
    }
}

// One bad item refuses the whole script: .abc is fine by itself but is not registered beside .exe.
// For PATH, both a way out through ".." and an absolute folder are refused. Each refusal shows one
// alert and comes before the folder, the ProgID or the PATH value is touched.
TEST_F(SystemAdditionsTest, TheInstallerRefusesProtectedAndMalformedTypesAndOutsideFolders)
{
    for (const wchar_t* script :
         {L"copy-files=app.exe\nfile-types=.abc|.exe", L"copy-files=app.exe\nfile-types=.LNK",
          L"copy-files=app.exe\nfile-types=abc", L"copy-files=app.exe\nadd-to-path=..\\x",
          L"copy-files=app.exe\nadd-to-path=C:\\Windows"}) {
        const RawValue path = ReadRaw(HKEY_CURRENT_USER, kEnvironment, L"Path");
        Script(script);
        Outcome outcome = Run();
        EXPECT_TRUE(outcome.aborted) << script;
        EXPECT_EQ(AppContext::Current().exitCode, kExitStartFailed) << script;
        EXPECT_FALSE(Exists(installDir)) << script;
        EXPECT_FALSE(KeyPresent(HKEY_CURRENT_USER, kClasses + kProgId)) << script;
        EXPECT_EQ(ReadRaw(HKEY_CURRENT_USER, kEnvironment, L"Path"), path) << script;
        ASSERT_EQ(outcome.alerts.size(), 1u) << script;
    }
}

}  // namespace
