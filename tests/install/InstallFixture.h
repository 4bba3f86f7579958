#pragma once
#include "core/Win32.h"
#include <gtest/gtest.h>
#include <map>
#include <ostream>
#include <objbase.h>
#include <shlobj.h>
#include <string>
#include <utility>
#include <vector>
#include "core/AppContext.h"
#include "core/Error.h"
#include "core/Handles.h"
#include "core/Language.h"
#include "install/InstallSequence.h"
#include "install/JournalPlace.h"
#include "install/InstallTesting.h"
#include "install/TestPayload.h"
#include "payload/ArchiveBuilder.h"
#include "payload/PayloadTesting.h"
#include "payload/PayloadArchive.h"
#include "settings/InstallContext.h"
#include "settings/InstallScript.h"

// The engine's installations under test: a clean program of its own, a folder under the temporary
// folder, the state of everything an installation may change, compared whole, and the faults that
// the tests put in an installation's way.
namespace installtest {

inline const wchar_t kProgram[] = L"Tarnwell Engine Test";
inline const wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
inline const std::wstring kProgramKey = std::wstring(kUninstallKey) + L"\\" + kProgram;
// The small drive of the full-disk entry of ctest, and what the disk-full case puts on it.
inline const wchar_t kFullDrive[] = L"T:\\";
inline const wchar_t kFullDriveFolder[] = L"T:\\Prog";
inline const wchar_t kFiller[] = L"T:\\filler.bin";
inline const wchar_t kReserve[] = L"T:\\reserve.bin";
inline constexpr DWORD kPage = 4096;

// Drive T: filled to its last byte but for room bytes, which a reserve file holds while the rest is
// filled.
inline bool FillDriveLeaving(DWORD room)
{
    if (room > 0 && !WriteFileBytes(kReserve, std::string(room, 'r')))
        return false;
    HandleOwner filler(CreateFileW(kFiller, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!filler.IsValid())
        return false;
    std::string page(kPage, 'f');
    for (DWORD chunk : {kPage, DWORD(1)}) {
        DWORD written = chunk;
        while (written == chunk && WriteFile(filler.Get(), page.data(), chunk, &written, nullptr)) {
        }
    }
    filler.Close();
    return room == 0 || DeleteFileW(kReserve);
}

// Drive T: filled but for two pages: the journal and the data file fit, the uninstaller after them
// does not.
inline bool FillDriveButTwoPages()
{
    return FillDriveLeaving(2 * kPage);
}

// A file held open without sharing, as a running program holds its own executable.
class HeldFile {
public:
    explicit HeldFile(const std::wstring& path)
        : handle(
              CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr))
    {
    }
    bool IsOpen() const { return handle.IsValid(); }
    void Close() { handle.Close(); }

private:
    HandleOwner handle;
};

// The journal of folder, in the place of its kind of installation.
inline std::wstring JournalOf(const std::wstring& folder, bool perUser = true)
{
    return TextOf(JournalPathFor(Str::FromText(folder.c_str()), perUser));
}

// Where the shortcuts go, and the Start Menu folders themselves, where earlier versions put them.
inline const int kLinkFolders[] = {CSIDL_PROGRAMS,        CSIDL_DESKTOPDIRECTORY,
                                   CSIDL_COMMON_PROGRAMS, CSIDL_COMMON_DESKTOPDIRECTORY,
                                   CSIDL_STARTMENU,       CSIDL_COMMON_STARTMENU};

inline const testpayload::Entry& TestEntry(const std::wstring& name)
{
    for (const testpayload::Entry& entry : testpayload::kEntries)
        if (name == entry.name)
            return entry;
    throw std::string("no such test entry");
}

// A registry text as stored, with its terminator.
inline std::wstring Stored(const std::wstring& text)
{
    return text + L'\0';
}

inline std::wstring LinkPath(int csidl)
{
    return SpecialFolder(csidl) + L"\\" + kProgram + L".lnk";
}

// A file as the tests compare it: bytes, last-write time and attributes; a folder has no bytes.
struct FileState {
    std::string bytes;
    uint64_t time;
    DWORD attributes;
    bool operator==(const FileState& other) const
    {
        return bytes == other.bytes && time == other.time && attributes == other.attributes;
    }
};

inline std::ostream& operator<<(std::ostream& out, const FileState& file)
{
    return out << testing::PrintToString(file.bytes) << " at " << file.time << " with " << file.attributes;
}

// Everything of the program's that an installation may change: the files and folders under the
// tests' root, the shortcut files and the uninstall key in both scopes.
struct InstallationState {
    std::map<std::wstring, FileState> files;
    RegistryContent userKey;
    RegistryContent machineKey;
};

inline void AddTree(std::map<std::wstring, FileState>& files, const std::wstring& path)
{
    DWORD attributes = Attributes(path);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        files[path] = FileState{ReadFileBytes(path), LastWriteTime(path), attributes};
        return;
    }
    files[path] = FileState{"<folder>", 0, attributes};
    for (const std::wstring& name : test::Listing(path))
        AddTree(files, path + L"\\" + name);
}

inline void SetTime(const std::wstring& path, uint64_t time)
{
    HandleOwner file(CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(file.IsValid()) << path;
    FILETIME stamp = {DWORD(time), DWORD(time >> 32)};
    EXPECT_TRUE(SetFileTime(file.Get(), nullptr, nullptr, &stamp));
}

inline std::wstring Today()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    wchar_t text[16];
    swprintf(text, 16, L"%04u%02u%02u", now.wYear, now.wMonth, now.wDay);
    return text;
}

struct Outcome {
    bool aborted = false;
    int32_t errorCode = 0;
    bool completed = false;
    std::vector<SeenAlert> alerts;
    std::wstring status;
    std::wstring detail;
};

class InstallTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        CoInitialize(nullptr);
        AppContext::Build(context, GetModuleHandleW(nullptr));
        PayloadArchive::Open();
    }

    static void TearDownTestSuite()
    {
        PayloadArchive::Release();
        AppContext::Teardown(context);
        CoUninitialize();
    }

    void SetUp() override { Reset(); }

    // A clean start in English: no folder, no key, no shortcut of the program.
    void Reset()
    {
        root = TempFolder() + L"\\tarnwell-engine-tests";
        installDir = root + L"\\Prog";
        Clean();
        ASSERT_TRUE(CreateDirectoryW(root.c_str(), nullptr));
        gUiLanguage = kEnglish;
        gInstall.programName = Str::FromText(kProgram);
        gInstall.exeFile = Str::FromText(L"app.exe");
        gInstall.installDir = Str::FromText(installDir.c_str());
        gInstall.title = Str();
        gInstall.perUser = true;
        gInstall.program64Bit = false;
        gInstall.updateMode = false;
        gInstall.wantStartMenuShortcut = true;
        gInstall.wantDesktopShortcut = true;
        Script(L"copy-files=app.exe|bin\\*|docs\\readme.txt");
    }

    void TearDown() override
    {
        Clean();
        InstallScript::Release();
    }

    void Clean()
    {
        RemoveTree(root);
        RegDeleteKeyW(HKEY_CURRENT_USER, kProgramKey.c_str());
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, kProgramKey.c_str());
        RegDeleteKeyExW(HKEY_LOCAL_MACHINE, kProgramKey.c_str(), KEY_WOW64_64KEY, 0);
        for (int folder : kLinkFolders) {
            DeleteFileW(LinkPath(folder).c_str());
            RemoveDirectoryW(LinkPath(folder).c_str());
        }
        DeleteFileW(kFiller);
        DeleteFileW(kReserve);
        RemoveTree(kFullDriveFolder);
    }

    static void Script(const wchar_t* text)
    {
        InstallScript::Release();
        InstallScript::Parse(Str::FromText(text));
    }

    std::wstring In(const std::wstring& name) const { return installDir + L"\\" + name; }
    std::wstring DataFile() const { return In(std::wstring(kProgram) + L".uns"); }

    // Installs, answering the questions in turn.
    Outcome Run(std::vector<Answer> answers = {})
    {
        ScriptedProgress progress(std::move(answers));
        return Run(progress);
    }

    Outcome Run(ScriptedProgress& progress)
    {
        Outcome outcome;
        AppContext::Current().exitCode = kExitOther;
        try {
            RunInstall(progress);
            outcome.completed = true;
        } catch (const Abort&) {
            outcome.aborted = true;
        } catch (const Error& error) {
            outcome.errorCode = error.Code();
        }
        outcome.alerts = progress.alerts;
        if (!progress.statusLines.empty()) {
            outcome.status = progress.statusLines.back().first;
            outcome.detail = progress.statusLines.back().second;
        }
        return outcome;
    }

    void ExpectInstalled(const std::wstring& name, const std::wstring& entryName)
    {
        const testpayload::Entry& entry = TestEntry(entryName);
        EXPECT_EQ(ReadFileBytes(In(name)), entry.content) << name;
        EXPECT_EQ(LastWriteTime(In(name)), entry.modified) << name;
        // Wine keeps no archive bit and reports it for every plain file.
        EXPECT_EQ(Attributes(In(name)), DWORD(RunsOnWine() ? FILE_ATTRIBUTE_ARCHIVE : FILE_ATTRIBUTE_NORMAL))
            << name;
    }

    void ExpectInstalled(const std::wstring& name) { ExpectInstalled(name, name); }

    void ExpectLink(int csidl)
    {
        LinkContent link = ReadLink(LinkPath(csidl));
        ASSERT_TRUE(link.loaded) << LinkPath(csidl);
        EXPECT_EQ(link.path, In(L"app.exe"));
        EXPECT_EQ(link.description, kProgram);
        EXPECT_EQ(link.iconFile, In(L"app.exe"));
        EXPECT_EQ(link.iconIndex, 0);
        EXPECT_EQ(link.workingDirectory, L"");
    }

    InstallationState State() const
    {
        InstallationState state;
        AddTree(state.files, root);
        for (int folder : kLinkFolders)
            AddTree(state.files, LinkPath(folder));
        state.userKey = RegistryValues(HKEY_CURRENT_USER, kProgramKey);
        state.machineKey = RegistryValues(HKEY_LOCAL_MACHINE, kProgramKey);
        return state;
    }

    void ExpectState(const InstallationState& before) const
    {
        InstallationState after = State();
        EXPECT_EQ(after.files, before.files);
        EXPECT_EQ(after.userKey, before.userKey);
        EXPECT_EQ(after.machineKey, before.machineKey);
        EXPECT_EQ(KeyPresent(HKEY_CURRENT_USER, kProgramKey), !before.userKey.empty());
    }

    // An earlier entry of the program's name in the user's list, with a value of its own.
    static void WriteEarlierKey(const std::wstring& command)
    {
        HKEY key;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kProgramKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExW(key, L"Publisher", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"Old"), 8);
        RegSetValueExW(key, L"UninstallString", 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                       DWORD(command.size() + 1) * sizeof(wchar_t));
        DWORD size = 1234;
        RegSetValueExW(key, L"EstimatedSize", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&size),
                       sizeof size);
        RegCloseKey(key);
    }

    // Nothing of the program is left: no key, no shortcut, no folder.
    void ExpectNothingLeft()
    {
        EXPECT_FALSE(KeyPresent(HKEY_CURRENT_USER, kProgramKey));
        EXPECT_FALSE(KeyPresent(HKEY_LOCAL_MACHINE, kProgramKey));
        for (int folder : kLinkFolders)
            EXPECT_FALSE(Exists(LinkPath(folder))) << folder;
        EXPECT_FALSE(Exists(installDir));
    }

    inline static AppContext context;
    std::wstring root;
    std::wstring installDir;
};

// Installs from a payload of the test's own instead of the test executable's.
class OwnPayloadTest : public InstallTest {
protected:
    static void SetUpTestSuite()
    {
        CoInitialize(nullptr);
        AppContext::Build(context, GetModuleHandleW(nullptr));
    }

    static void TearDownTestSuite()
    {
        AppContext::Teardown(context);
        CoUninitialize();
    }

    void TearDown() override
    {
        InstallTest::TearDown();
        PayloadArchive::Release();
    }

    void OpenPayload(test::ArchiveBuilder& builder)
    {
        PayloadArchive::Release();
        block = builder.End().bytes;
        PayloadArchive::OpenBlock(block.data(), uint32_t(block.size()), L"own payload");
    }

    test::Bytes block;
};

inline const wchar_t kCompleted[] = L"Installation completed successfully.";
inline const wchar_t kFailed[] = L"The program could not be installed properly.";
inline const wchar_t kCancelled[] =
    L"The installation was cancelled. Everything that it had done has been undone.";
inline const wchar_t kCleaning[] = L"Cleaning after a failed installation";

}  // namespace installtest
