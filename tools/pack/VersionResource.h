#pragma once
#include <stdint.h>
#include <string>
#include <utility>
#include <vector>

// The version resource (RT_VERSION 1) that Windows shows as a file's properties and that
// SmartScreen and the installed-programs list read: a VS_VERSIONINFO with one string table per
// language.

constexpr uint32_t kVersionType = 16;
constexpr uint32_t kVersionId = 1;

struct VersionStrings {
    uint16_t language;  // 0x0415 Polish, 0x0409 English
    std::u16string productName;
    std::u16string fileDescription;
    std::u16string companyName;
    std::u16string legalCopyright;
};

struct VersionInfo {
    std::u16string version;  // as the script gives it; its leading numbers make the fixed version
    std::vector<VersionStrings> tables;
};

// Up to four numbers of the text ("2.0.1-beta" gives 2, 0, 1, 0), each at most 65535; what is no
// number counts as 0.
void ParseVersionNumbers(const std::u16string& text, uint16_t numbers[4]);

// The bytes of the VS_VERSIONINFO block, Unicode string tables, an application's file type.
std::vector<uint8_t> BuildVersionResource(const VersionInfo& info);

// One string table of a version resource: its name (language and code page, "040904B0") and its
// strings in their order.
struct VersionTable {
    std::u16string name;
    std::vector<std::pair<std::u16string, std::u16string>> strings;
};

// The string tables of a VS_VERSIONINFO block, as far as the bytes hold them: a block that runs
// past its parent or the end ends the reading, never the program.
std::vector<VersionTable> ReadVersionTables(const uint8_t* bytes, size_t size);
