#include "core/SystemLibrary.h"
#include <gtest/gtest.h>
#include <wchar.h>

TEST(SystemLibrary, LoadsFromTheSystemFolderOnly)
{
    HMODULE library = LoadSystemLibrary(L"msimg32.dll");
    ASSERT_NE(library, nullptr);
    wchar_t system[MAX_PATH] = {};
    wchar_t loaded[MAX_PATH] = {};
    UINT length = GetSystemDirectoryW(system, MAX_PATH);
    GetModuleFileNameW(library, loaded, MAX_PATH);
    EXPECT_EQ(_wcsnicmp(loaded, system, length), 0) << loaded;

    // A DLL planted beside the program is what the default search order would pick up.
    wchar_t planted[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, planted, MAX_PATH);
    wcscpy(wcsrchr(planted, L'\\') + 1, L"tarnwell-planted.dll");
    ASSERT_TRUE(CopyFileW(loaded, planted, FALSE));
    // Asked first: once loaded, any later request by that name gets the loaded module.
    EXPECT_EQ(LoadSystemLibrary(L"tarnwell-planted.dll"), nullptr);
    HMODULE naive = LoadLibraryW(L"tarnwell-planted.dll");
    EXPECT_NE(naive, nullptr);
    if (naive)
        FreeLibrary(naive);
    DeleteFileW(planted);
}

TEST(SystemLibrary, MissingFunctionsAreNull)
{
    EXPECT_NE(FindSystemFunction(L"msimg32.dll", "GradientFill"), nullptr);
    EXPECT_EQ(FindSystemFunction(L"msimg32.dll", "NoSuchFunction"), nullptr);
    EXPECT_EQ(FindSystemFunction(L"no-such-library.dll", "GradientFill"), nullptr);
}
