// Feeds arbitrary bytes to the packer as its stub: the PE header reading, the resource tree and
// both installer forms. A stub that the packer cannot use must be refused with PackError; one that
// it accepts must give an installer whose every byte lies in memory that the chain owns or
// borrows, and whose payload the packer finds again. AddressSanitizer sees any read or write
// outside the stub's bytes.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <vector>
#include "pack/InstallerForms.h"
#include "pack/PackError.h"

static void Require(bool condition)
{
    if (!condition)
        abort();
}

static std::vector<uint8_t> Flatten(const ByteChain& chain)
{
    std::vector<uint8_t> bytes;
    for (const ByteChain::Piece& piece : chain.Pieces())
        bytes.insert(bytes.end(), piece.data, piece.data + piece.size);
    Require(bytes.size() == chain.Size());
    return bytes;
}

static void Build(const uint8_t* data, size_t size, Form form)
{
    static const uint8_t kPayload[] = {0xB4, 0xC3, 0xD2, 0xE1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                       0,    0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::vector<uint8_t> stub(data, data + size);
    ByteChain archive;
    archive.AddBorrowed(kPayload, sizeof kPayload);
    ByteChain out;
    try {
        CheckStub(stub, form, "stub");
        if (form == Form::Resource)
            BuildResourceForm(out, stub, archive, "stub");
        else
            BuildAppendedForm(out, stub, archive, "stub");
    } catch (const PackError&) {
        return;
    }
    std::vector<uint8_t> installer = Flatten(out);
    LocatedArchive found = LocateArchive(installer, "installer");
    Require(found.size == sizeof kPayload && memcmp(found.data, kPayload, sizeof kPayload) == 0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Build(data, size, Form::Resource);
    Build(data, size, Form::Append);
    std::vector<uint8_t> file(data, data + size);
    try {
        LocateArchive(file, "file");
    } catch (const PackError&) {
    }
    return 0;
}
