#pragma once
#include <stdint.h>
#include <filesystem>
#include <string>
#include <vector>
#include "pack/ResourceTree.h"

// The resources that the packer writes into an installer besides its payload: the version resource
// made from the script, and the maker's icon in place of the stub's.

constexpr uint32_t kIconType = 3;
constexpr uint32_t kIconGroupType = 14;
constexpr uint32_t kInstallerIconGroup = 101;

struct IconImage {
    uint8_t width;  // 0 means 256
    uint8_t height;
    uint8_t colors;
    uint16_t planes;
    uint16_t bitCount;
    std::vector<uint8_t> bytes;  // the image as the .ico file holds it: a DIB or a PNG
};

// The images of an .ico file, every size; PackError naming displayName when it is no icon file or
// an image lies outside it.
std::vector<IconImage> ReadIconFile(const std::vector<uint8_t>& file, const std::string& displayName);

struct InstallerResources {
    std::vector<uint8_t> version;    // a VS_VERSIONINFO; none when empty
    std::vector<IconImage> icon;     // replaces icon group 101; the stub's stays when empty
    std::vector<uint8_t> iconGroup;  // the group directory, made by ApplyInstallerResources

    bool Empty() const { return version.empty() && icon.empty(); }
};

class ScriptSettings;

// The installer's resources as the script and the options ask for them: the version resource from
// the name, version, publisher and copyright (in Polish and in English), when the script names the
// program; the icon of iconOption, or else of the script's "icon" key (a file of the source folder).
InstallerResources MakeInstallerResources(const ScriptSettings& script, const std::filesystem::path& source,
                                          const std::filesystem::path& iconOption);

// Puts the resources into the tree: RT_VERSION 1 replaced; icon group 101 replaced, with the
// stub's images that only it used taken out and the new images under ids that nothing else uses.
// The tree borrows the bytes of resources, which must outlive it.
void ApplyInstallerResources(ResourceNode& tree, InstallerResources& resources);
