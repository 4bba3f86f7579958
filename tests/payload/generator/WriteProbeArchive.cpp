// Writes the probe archive to the file named on the command line; the build links it into the
// payload tests as their resource 103.
#include <stdio.h>
#include "payload/ArchiveBuilder.h"

int main(int argc, char** argv)
{
    if (argc != 2)
        return 1;
    test::Bytes archive = test::ProbeArchive();
    FILE* file = fopen(argv[1], "wb");
    if (!file)
        return 1;
    size_t written = fwrite(archive.data(), 1, archive.size(), file);
    return fclose(file) == 0 && written == archive.size() ? 0 : 1;
}
