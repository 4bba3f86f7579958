#pragma once
#include <stdint.h>

// The archive that install_tests carry as their resource 103, shared by the program that writes it
// at build time and the tests that check what was installed from it.
namespace testpayload {

struct Entry {
    const wchar_t* name;
    const char* content;
    uint64_t modified;  // FILETIME
    bool compressed;    // a zlib stream instead of raw bytes
    bool damaged;       // the stored CRC does not fit the bytes
};

// 2019-06-01 00:00 UTC, then one hour per entry, so that every file has a time of its own.
constexpr uint64_t kBaseTime = 132037056000000000ull;
constexpr uint64_t kHour = 36000000000ull;

constexpr Entry kEntries[] = {
    {L"install.script", "name=Test\n", kBaseTime, false, false},
    {L"licence.txt", "Licence text.\n", kBaseTime + 1 * kHour, false, false},
    {L"_unsetup.exe", "uninstaller for all users", kBaseTime + 2 * kHour, false, false},
    {L"_unsetupu.exe", "uninstaller for the current user", kBaseTime + 3 * kHour, false, false},
    {L"app.exe", "the program, the program, the program, the program", kBaseTime + 4 * kHour, true, false},
    {L"bin\\a.dll", "library a", kBaseTime + 5 * kHour, false, false},
    {L"bin\\sub\\b.dll", "library b", kBaseTime + 6 * kHour, false, false},
    {L"docs\\readme.txt", "Read me.\n", kBaseTime + 7 * kHour, false, false},
    {L"corrupt.dat", "these bytes do not fit their checksum", kBaseTime + 8 * kHour, false, true},
    // The packer never writes such a name; the installer must not follow it out of its folder.
    {L"..\\escape.txt", "outside", kBaseTime + 9 * kHour, false, false},
};

}  // namespace testpayload
