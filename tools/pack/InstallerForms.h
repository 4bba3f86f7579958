#pragma once
#include <stdint.h>
#include <string>
#include <vector>
#include "pack/ByteChain.h"

struct InstallerResources;

// The two ways an installer carries its payload, built from a copy of the stub, and the search
// for the payload of a finished installer.
enum class Form {
    Resource,  // RCDATA 103 in the stub's rebuilt resources; survives code signing
    Append,    // behind the executable, found through the 16-byte trailer at the end
    Archive,   // the bare archive, for builds that link it themselves
};

// Appends the whole installer to out. The stub's bytes are patched in place (new headers and the
// checksum) and borrowed by out, as is the archive. The resource form rebuilds the stub's resource
// section where it stands when the layout allows (see ResourceInPlace.h), and adds the tree as a new
// last section otherwise. A stub that is no PE, that is signed or has data behind its last section,
// or that needs a new section and has no room for its header, is refused.
// CheckStub refuses an unfit stub before any work is done; the builders check the same again.
void CheckStub(const std::vector<uint8_t>& stub, Form form, const std::string& stubName);
// Given resources (a version resource, an icon), both forms write them into the stub's resources,
// the appended form then rebuilding them as the resource form does; they must outlive out.
void BuildResourceForm(ByteChain& out, std::vector<uint8_t>& stub, const ByteChain& archive,
                       const std::string& stubName, InstallerResources* resources = nullptr);
void BuildAppendedForm(ByteChain& out, std::vector<uint8_t>& stub, const ByteChain& archive,
                       const std::string& stubName, InstallerResources* resources = nullptr);

struct LocatedArchive {
    const uint8_t* data;
    uint32_t size;
    const char* form;  // "resource", "appended" or "archive"
};

// Finds the payload as the installer does: a non-empty RCDATA 103 first, then the trailer; a file
// that is no executable and ends with an end record is taken as a bare archive.
LocatedArchive LocateArchive(const std::vector<uint8_t>& file, const std::string& displayName);
