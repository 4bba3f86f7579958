#include "core/Win32.h"

// Holds a file open without sharing, as a running program would, until the test lets it go:
//   file-holder.exe FILE READY RELEASE
// FILE is opened with no sharing at all; READY is created once it is held; the file is closed as
// soon as RELEASE exists, or after five minutes, so that a failed test never leaves it held.
namespace {

struct HandleOwner {
    HANDLE handle;
    explicit HandleOwner(HANDLE h) : handle(h) {}
    ~HandleOwner()
    {
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
    }
    HandleOwner(const HandleOwner&) = delete;
    HandleOwner& operator=(const HandleOwner&) = delete;
};

bool Exists(const wchar_t* path)
{
    return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 4)
        return 2;
    HandleOwner held(CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    if (held.handle == INVALID_HANDLE_VALUE)
        return 1;
    HandleOwner ready(
        CreateFileW(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (ready.handle == INVALID_HANDLE_VALUE)
        return 1;
    for (int waited = 0; waited < 300000 && !Exists(argv[3]); waited += 50)
        Sleep(50);
    return 0;
}
