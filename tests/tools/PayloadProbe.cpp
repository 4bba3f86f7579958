#include "core/Win32.h"
#include <imagehlp.h>
#include <string.h>
#include "core/AppContext.h"
#include "core/Error.h"
#include "payload/PayloadArchive.h"

// A console program that the packer tests pack their payloads onto: it opens its own payload as
// the installer does, decodes every entry and prints "name size" lines (UTF-8). Arguments:
//   --checksum  first checks the PE checksum of its own file
//   FOLDER      also writes every decoded entry below FOLDER
// Exit code 0 when all went well; otherwise it prints what failed and exits with 1.
namespace {

struct Handle {
    HANDLE value;
    ~Handle()
    {
        if (value != INVALID_HANDLE_VALUE)
            CloseHandle(value);
    }
};

void Print(const wchar_t* text, int length = -1)
{
    if (length < 0)
        length = int(wcslen(text));
    if (length == 0)
        return;
    int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    ByteArray utf8;
    utf8.Create();
    utf8.Resize(size);
    WideCharToMultiByte(CP_UTF8, 0, text, length, reinterpret_cast<char*>(utf8.Data()), size, nullptr,
                        nullptr);
    DWORD written;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), utf8.Data(), DWORD(size), &written, nullptr);
}

void CheckOwnChecksum()
{
    Str path = ModuleFileName();
    DWORD inHeader = 0, computed = 0;
    if (MapFileAndCheckSumW(path.Text(), &inHeader, &computed) != CHECKSUM_SUCCESS)
        throw CheckFailed(L"MapFileAndCheckSumW");
    if (inHeader != computed)
        throw CheckFailed(L"the PE checksum does not match the file");
}

// Every resource of the stub must survive the packing.
void CheckStubResources()
{
    if (!FindResourceW(nullptr, L"PROBE", RT_RCDATA))
        throw CheckFailed(L"the named resource PROBE is gone");
    if (!FindResourceW(nullptr, MAKEINTRESOURCEW(1), RT_MANIFEST))
        throw CheckFailed(L"the manifest is gone");
}

void WriteEntry(const Str& folder, const Str& name, const ByteArray& bytes)
{
    Str path = Str::Concat(folder.Text(), folder.Length(), L"\\", 1, name.Text(), name.Length());
    // Folders first, one level at a time.
    for (int32_t i = folder.Length() + 1; i < path.Length(); ++i) {
        if (path.Text()[i] != L'\\')
            continue;
        Str parent = Str::FromText(path.Text(), i);
        if (!CreateDirectoryW(parent.Text(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            ThrowLastError(parent.Text());
    }
    Handle file{CreateFileW(path.Text(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr)};
    if (file.value == INVALID_HANDLE_VALUE)
        ThrowLastError(path.Text());
    DWORD written = 0;
    if (bytes.Count() && (!WriteFile(file.value, bytes.Data(), DWORD(bytes.Count()), &written, nullptr) ||
                          written != DWORD(bytes.Count())))
        ThrowLastError(path.Text());
}

void Probe(const StrArray& arguments)
{
    Str folder;
    for (int32_t i = 0; i < arguments.Count(); ++i) {
        Str argument = arguments.At(i);
        if (argument.Equals(L"--checksum"))
            CheckOwnChecksum();
        else
            folder = argument;
    }
    PayloadArchive::Open();
    StrArray names = PayloadArchive::ListNames();
    ByteArray bytes;
    for (int32_t i = 0; i < names.Count(); ++i) {
        Str name = names.At(i);
        PayloadArchive::ReadEntry(name.Text(), name.Length(), bytes);
        Str size = Str::FromInt(bytes.Count());
        Print(name.Text(), name.Length());
        Print(L" ");
        Print(size.Text(), size.Length());
        Print(L"\n");
        if (!folder.IsEmpty())
            WriteEntry(folder, name, bytes);
    }
    CheckStubResources();
}

}  // namespace

int wmain()
{
    AppContext context = {};
    try {
        AppContext::Build(context, GetModuleHandleW(nullptr));
        Probe(context.arguments);
        AppContext::Teardown(context);
        return 0;
    } catch (const Error& error) {
        Str code = Str::FromInt(error.Code());
        Print(L"error ");
        Print(code.Text(), code.Length());
        if (error.Text()) {
            Print(L" ");
            Print(error.Text());
        }
        Print(L"\n");
    } catch (...) {
        Print(L"error\n");
    }
    AppContext::Teardown(context);
    return 1;
}
