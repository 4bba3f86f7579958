#pragma once
#include <string>
#include <string_view>
#include "payload/format/ScriptKeys.h"

// The packer's side of the table of keys that it shares with the installer
// (payload/format/ScriptKeys.h): finding a row by either spelling, and the table as --help-keys
// prints it.
using ArchiveFormat::kScriptKeyCount;
using ArchiveFormat::kScriptKeys;
using ArchiveFormat::ScriptKey;
using ArchiveFormat::ScriptKeyId;
using ArchiveFormat::ScriptKeyKind;

// The row that names the key in either spelling (ignoring case), or null.
const ScriptKey* FindScriptKey(std::u16string_view key);

// The table as --help-keys prints it.
std::string DescribeScriptKeys();
