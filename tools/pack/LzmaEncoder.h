#pragma once
#include <stddef.h>
#include <stdint.h>
#include <vector>

// The LZMA records' stored bytes (payload/format/ArchiveFormat.h) made by the LZMA SDK's encoder,
// which both packers build from the same source package as the installer's decoder: the packer of
// either machine gives the same bytes.
//
// A file is compressed whole on one thread, with a dictionary of at most kLzmaDictionary that the
// encoder shrinks to the file's size: it takes about 11.5 times its dictionary besides the file.
constexpr uint32_t kLzmaDictionary = 16u << 20;

// A Windows executable or DLL of x86 or x64 code: "MZ", and the PE signature where the DOS header
// says, followed by a header of either machine.
bool HoldsX86Code(const uint8_t* data, size_t size);

// The x86 branch filter over a program's bytes, from position 0, as the reader undoes it.
void FilterX86(std::vector<uint8_t>& data);

// A raw LZMA stream without end marker of size bytes in at most limit bytes, with its five
// property bytes; false when it does not fit. The dictionary is at most dictionary, shrunk to the
// input's size.
bool EncodeLzmaStream(const uint8_t* input, size_t size, uint32_t dictionary, size_t limit,
                      uint8_t properties[5], std::vector<uint8_t>& out);

// The stored bytes of an LZMA record of data in at most limit bytes, or false when they do not fit.
// The x86 branch filter goes first for x86 code, and method says which of the two it is.
bool EncodeLzma(const std::vector<uint8_t>& data, size_t limit, uint32_t& method, std::vector<uint8_t>& out);
