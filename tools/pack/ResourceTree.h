#pragma once
#include <stdint.h>
#include <string>
#include <vector>
#include "pack/ByteChain.h"
#include "pack/PeImage.h"

// A PE resource tree (type, name, language, in the usual three levels) read from an image and
// written anew as the contents of one section. A leaf's bytes are borrowed from the image or
// from the caller's chain, never copied until they are written.
struct ResourceEntry;

struct ResourceNode {
    bool isDirectory = true;
    uint32_t characteristics = 0;
    uint32_t timeDateStamp = 0;
    uint16_t majorVersion = 0;
    uint16_t minorVersion = 0;
    std::vector<ResourceEntry> entries;
    // A leaf:
    std::vector<ByteChain::Piece> content;
    uint64_t contentSize = 0;
    uint32_t codePage = 0;
};

struct ResourceEntry {
    bool named = false;
    std::u16string name;
    uint32_t id = 0;
    ResourceNode node;
};

constexpr uint32_t kRcdataType = 10;

// The image's resource tree; an empty root when it has none. A damaged tree raises PackError.
ResourceNode ReadResourceTree(const PeImage& image, const uint8_t* bytes, const std::string& displayName);

// The first language of the resource type/id, or null.
const ResourceNode* FindResourceData(const ResourceNode& root, uint32_t type, uint32_t id);

// Makes the content the only language of type/id, replacing whatever the id held.
void SetResource(ResourceNode& root, uint32_t type, uint32_t id, uint16_t language, const ByteChain& content);

// Appends the tree laid out for a section at sectionRva: the directories, the names, the data
// entries, then every leaf's bytes. Returns the number of bytes appended.
uint64_t AppendResourceSection(ByteChain& out, const ResourceNode& root, uint32_t sectionRva);
