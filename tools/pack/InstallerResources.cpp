#include "pack/InstallerResources.h"
#include "pack/FileBytes.h"
#include "pack/PackError.h"
#include "pack/ScriptCheck.h"
#include "pack/Text.h"
#include "pack/VersionResource.h"
#include "payload/format/ArchiveFormat.h"
#include <algorithm>
#include <optional>
#include <set>

using ArchiveFormat::ReadU32;
using ArchiveFormat::ScriptKeyId;

namespace {

constexpr uint16_t kEnglish = 0x0409;
constexpr size_t kIconDirectorySize = 6;
constexpr size_t kIconFileEntrySize = 16;
// An entry takes 16 bytes in an .ico file, ending in a 4-byte file offset, but 14 in a group
// resource, where a 2-byte icon id stands in place of the offset.
constexpr size_t kIconGroupEntrySize = 14;

// A Polish setting falls back to its English one, as the installer's does.
std::u16string OrElse(const std::u16string& value, const std::u16string& fallback)
{
    return value.empty() ? fallback : value;
}

void Put16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

ResourceEntry* FindEntry(ResourceNode& node, uint32_t id)
{
    for (ResourceEntry& entry : node.entries)
        if (!entry.named && entry.id == id)
            return &entry;
    return nullptr;
}

// The language of the first leaf of type/id, or English, windres' own default.
uint16_t LanguageOf(ResourceNode& tree, uint32_t type, uint32_t id)
{
    ResourceEntry* typeEntry = FindEntry(tree, type);
    ResourceEntry* idEntry = typeEntry ? FindEntry(typeEntry->node, id) : nullptr;
    if (idEntry && idEntry->node.isDirectory && !idEntry->node.entries.empty())
        return uint16_t(idEntry->node.entries[0].id);
    return kEnglish;
}

std::vector<uint8_t> Flatten(const ResourceNode& leaf)
{
    std::vector<uint8_t> bytes;
    for (const ByteChain::Piece& piece : leaf.content)
        bytes.insert(bytes.end(), piece.data, piece.data + piece.size);
    return bytes;
}

// The icon ids that the groups name, those of one group apart.
std::multiset<uint32_t> IconsOfGroups(ResourceNode& tree, std::optional<uint32_t> only)
{
    // A multiset keeps one element per reference, so an icon named by two entries counts twice;
    // ApplyInstallerResources compares these counts.
    std::multiset<uint32_t> ids;
    ResourceEntry* groups = FindEntry(tree, kIconGroupType);
    if (!groups || !groups->node.isDirectory)
        return ids;
    for (ResourceEntry& group : groups->node.entries) {
        if (only && (group.named || group.id != *only))
            continue;
        const ResourceNode* leaf = FindResourceData(tree, kIconGroupType, group.id);
        if (group.named || !leaf)
            continue;
        std::vector<uint8_t> bytes = Flatten(*leaf);
        if (bytes.size() < kIconDirectorySize)
            continue;
        size_t count = ReadU16(&bytes[4]);
        // Stops at the last whole entry when the count promises more than the bytes hold: 34 bytes
        // are 6 + 2 * 14, so a count of 3 still yields only two ids. The id is the entry's last
        // field, at offset 12.
        for (size_t i = 0; i < count && kIconDirectorySize + (i + 1) * kIconGroupEntrySize <= bytes.size();
             ++i)
            ids.insert(ReadU16(&bytes[kIconDirectorySize + i * kIconGroupEntrySize + 12]));
    }
    return ids;
}

}  // namespace

std::vector<IconImage> ReadIconFile(const std::vector<uint8_t>& file, const std::string& displayName)
{
    auto fail = [&](const char* why) -> std::vector<IconImage> { throw PackError(displayName + ": " + why); };
    if (file.size() < kIconDirectorySize || ReadU16(&file[0]) != 0 || ReadU16(&file[2]) != 1)
        return fail("not an icon file (.ico)");
    size_t count = ReadU16(&file[4]);
    if (count == 0)
        return fail("the icon file holds no image");
    if (kIconDirectorySize + count * kIconFileEntrySize > file.size())
        return fail("the icon file is cut off");
    std::vector<IconImage> images;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* entry = &file[kIconDirectorySize + i * kIconFileEntrySize];
        uint32_t size = ReadU32(entry + 8);
        uint32_t offset = ReadU32(entry + 12);
        // Subtracts instead of adding, as offset + size could wrap in 32 bits: 0xFFFFFFF0 + 0x20
        // gives 0x10, which would seem to lie inside the file. Testing offset first keeps the
        // subtraction from going below zero.
        if (size == 0 || offset > file.size() || size > file.size() - offset)
            return fail("an image of the icon file lies outside it");
        images.push_back({entry[0], entry[1], entry[2], ReadU16(entry + 4), ReadU16(entry + 6),
                          std::vector<uint8_t>(file.begin() + offset, file.begin() + offset + size)});
    }
    return images;
}

InstallerResources MakeInstallerResources(const ScriptSettings& script, const std::filesystem::path& source,
                                          const std::filesystem::path& iconOption)
{
    InstallerResources resources;
    std::u16string name = script.Value(ScriptKeyId::Name);
    if (!name.empty()) {
        std::u16string polishName = OrElse(script.Value(ScriptKeyId::NamePl), name);
        std::u16string copyright = script.Value(ScriptKeyId::Copyright);
        VersionInfo info;
        info.version = script.Value(ScriptKeyId::Version);
        std::u16string publisher = script.Value(ScriptKeyId::Publisher);
        // Polish first, as the installer speaks it unless told otherwise.
        info.tables.push_back({0x0415, polishName, u"Instalator programu " + polishName, publisher,
                               OrElse(script.Value(ScriptKeyId::CopyrightPl), copyright)});
        info.tables.push_back({kEnglish, name, name + u" Setup", publisher, copyright});
        resources.version = BuildVersionResource(info);
    }
    std::filesystem::path icon = iconOption;
    if (icon.empty()) {
        // Named like an entry, with backslashes, which every system takes as slashes.
        std::u16string key = script.Value(ScriptKeyId::Icon);
        std::replace(key.begin(), key.end(), u'\\', u'/');
        if (!key.empty())
            icon = source / std::filesystem::u8path(Utf16ToUtf8(key));
    }
    if (!icon.empty())
        resources.icon = ReadIconFile(ReadFileBytes(icon, icon.u8string()), icon.u8string());
    return resources;
}

void ApplyInstallerResources(ResourceNode& tree, InstallerResources& resources)
{
    std::vector<uint8_t>& groupStorage = resources.iconGroup;
    if (!resources.version.empty()) {
        ByteChain version;
        version.AddBorrowed(resources.version.data(), resources.version.size());
        SetResource(tree, kVersionType, kVersionId, LanguageOf(tree, kVersionType, kVersionId), version);
    }
    if (resources.icon.empty())
        return;
    uint16_t language = LanguageOf(tree, kIconGroupType, kInstallerIconGroup);
    // The old group's images go unless another group shows them too.
    std::multiset<uint32_t> everyGroup = IconsOfGroups(tree, std::nullopt);
    std::multiset<uint32_t> oldGroup = IconsOfGroups(tree, kInstallerIconGroup);
    ResourceEntry* icons = FindEntry(tree, kIconType);
    if (icons && icons->node.isDirectory) {
        auto& entries = icons->node.entries;
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [&](const ResourceEntry& e) {
                                         return !e.named && oldGroup.count(e.id) != 0 &&
                                                everyGroup.count(e.id) == oldGroup.count(e.id);
                                     }),
                      entries.end());
    }
    std::set<uint32_t> used;
    if ((icons = FindEntry(tree, kIconType)) != nullptr)
        for (const ResourceEntry& e : icons->node.entries)
            used.insert(e.id);
    groupStorage.clear();
    Put16(groupStorage, 0);
    Put16(groupStorage, 1);
    Put16(groupStorage, uint16_t(resources.icon.size()));
    uint32_t id = 0;
    for (const IconImage& image : resources.icon) {
        do
            ++id;
        while (used.count(id));
        if (id > 0xFFFF)
            throw PackError("the stub has no icon id left for the new icon");
        ByteChain bytes;
        bytes.AddBorrowed(image.bytes.data(), image.bytes.size());
        SetResource(tree, kIconType, id, language, bytes);
        groupStorage.insert(groupStorage.end(), {image.width, image.height, image.colors, 0});
        Put16(groupStorage, image.planes);
        Put16(groupStorage, image.bitCount);
        uint32_t size = uint32_t(image.bytes.size());
        Put16(groupStorage, uint16_t(size));
        Put16(groupStorage, uint16_t(size >> 16));
        Put16(groupStorage, uint16_t(id));
    }
    ByteChain group;
    group.AddBorrowed(groupStorage.data(), groupStorage.size());
    SetResource(tree, kIconGroupType, kInstallerIconGroup, language, group);
}
