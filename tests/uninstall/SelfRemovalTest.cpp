#include "core/Win32.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "uninstall/SelfRemoval.h"
#include "uninstall/UninstallTesting.h"

using namespace uninstalltest;

// The copy's work in this process, started as StartSelfRemoval starts it: from a folder of its own
// in the temporary folder, told to wait for a process that has already ended (an event that is
// set), to delete the original uninstaller in "<base>\deep\a b\App" and to remove the folders above
// it up to base, which holds a file. What it is told is checked before it deletes anything.
TEST(SelfRemoval, TheCopyRemovesTheOriginalsFolderAndTheCountedParents)
{
    wchar_t temp[MAX_PATH + 1];
    DWORD tempLength = GetTempPathW(MAX_PATH + 1, temp);
    const std::wstring copyFolder = std::wstring(temp, tempLength) + L"Tarnwell-self-removal-test";
    const std::wstring copy = copyFolder + L"\\_unsetupu.exe";
    const std::wstring base = ScratchFolder(L"self-removal");
    const std::wstring outer = base + L"\\deep";
    const std::wstring inner = outer + L"\\a b";
    const std::wstring original = inner + L"\\App\\_unsetupu.exe";
    PutFile(base + L"\\notes.txt");
    struct Case {
        std::vector<std::wstring> tail;  // the arguments after the handle and the original's path
        bool removes;
        bool innerGoes;
        bool outerGoes;
    };
    const Case cases[] = {
        {{L"0"}, true, false, false},        {{L"1"}, true, true, false},     {{L"2"}, true, true, true},
        {{L"255"}, true, true, true},        {{L"256"}, false, false, false}, {{L"-1"}, false, false, false},
        {{L"2x"}, false, false, false},      {{L""}, false, false, false},    {{}, false, false, false},
        {{L"2", L"2"}, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.tail));
        PutFile(copy);
        PutFile(original);
        HANDLE ended = CreateEventW(nullptr, TRUE, TRUE, nullptr);
        ASSERT_NE(ended, nullptr);
        std::vector<std::wstring> arguments = {L"/REMOVE-UNINSTALLER",
                                               std::to_wstring(reinterpret_cast<uintptr_t>(ended)), original};
        arguments.insert(arguments.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(IsSelfRemovalCommand(StrArrayOf(arguments)), c.tail.size() == 1);
        RunSelfRemoval(StrOf(copy), StrArrayOf(arguments));
        // The copy owns the handle once it takes the command.
        if (!c.removes)
            CloseHandle(ended);
        EXPECT_EQ(Exists(original), !c.removes);
        EXPECT_EQ(Exists(inner + L"\\App"), !c.removes);
        EXPECT_EQ(Exists(inner), !c.innerGoes);
        EXPECT_EQ(Exists(outer), !c.outerGoes);
        EXPECT_TRUE(Exists(base + L"\\notes.txt"));
    }
    RemoveTree(copyFolder);
    RemoveTree(base);
}

// Outside a folder that StartSelfRemoval could have made, the copy deletes nothing.
TEST(SelfRemoval, TheCopyDoesNothingFromAnyOtherFolder)
{
    const std::wstring base = ScratchFolder(L"self-removal-elsewhere");
    const std::wstring copy = base + L"\\Tarnwell-1\\_unsetupu.exe";
    const std::wstring original = base + L"\\deep\\App\\_unsetupu.exe";
    PutFile(copy);
    PutFile(original);
    HANDLE ended = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    RunSelfRemoval(StrOf(copy),
                   StrArrayOf({L"/REMOVE-UNINSTALLER", std::to_wstring(reinterpret_cast<uintptr_t>(ended)),
                               original, L"2"}));
    CloseHandle(ended);
    EXPECT_TRUE(Exists(original));
    EXPECT_TRUE(Exists(base + L"\\deep\\App"));
    RemoveTree(base);
}
