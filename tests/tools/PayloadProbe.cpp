/*
 * Runs as one straight pass: wmain builds the context, hands its arguments to Probe and turns an
 * exception into an error line and exit code 1. Probe either reports on another file through
 * PrintVersion and PrintIcons, or opens the payload, lists the names and decodes the entries one
 * after another into a single reused buffer. Output goes through Print, while failed checks and
 * failed system calls leave by throwing, so lines already printed stay visible ahead of the error.
 */
#include "core/Win32.h"
#include <imagehlp.h>
#include <string.h>
#include <initializer_list>
#include "core/AppContext.h"
#include "core/Error.h"
#include "payload/PayloadArchive.h"

// A console program that the packer tests pack their payloads onto: it opens its own payload as
// the installer does, decodes every entry and prints "name size" lines (UTF-8). Arguments:
//   --checksum  first checks the PE checksum of its own file
//   FOLDER      also writes every decoded entry below FOLDER
//   --resources FILE  instead prints what Windows reads of FILE's version resource and icon group
//               101: "version a.b.c.d", "LANGUAGE Key=value" lines, "icon WxH BITS" per image
// Exit code 0 when all went well; otherwise it prints what failed and exits with 1.
namespace {

// Closes the handle on scope exit, also when an exception passes through. The test is against
// INVALID_HANDLE_VALUE because that, not null, is what CreateFileW returns on failure.
struct Handle {
    HANDLE value;
    ~Handle()
    {
        if (value != INVALID_HANDLE_VALUE)
            CloseHandle(value);
    }
};

// A negative length means the text is null-terminated and gets measured here; otherwise exactly
// length characters are written.
void Print(const wchar_t* text, int length = -1)
{
    if (length < 0)
        length = int(wcslen(text));
    // WideCharToMultiByte treats a zero length as an error, so empty text, such as PrintLine's
    // default arguments, ends here.
    if (length == 0)
        return;
    // The first call only measures, since UTF-8 may need more bytes than there are characters: "é"
    // is 1 character but 2 bytes. With an explicit length no terminator is counted or written.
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
    // A null module means the running executable itself. Only the presence of the resource is
    // checked, not its content.
    if (!FindResourceW(nullptr, L"PROBE", RT_RCDATA))
        throw CheckFailed(L"the named resource PROBE is gone");
    if (!FindResourceW(nullptr, MAKEINTRESOURCEW(1), RT_MANIFEST))
        throw CheckFailed(L"the manifest is gone");
}

// The folder itself must already exist, because only the levels below it are created. An existing
// file of the same name is overwritten.
void WriteEntry(const Str& folder, const Str& name, const ByteArray& bytes)
{
    Str path = Str::Concat(folder.Text(), folder.Length(), L"\\", 1, name.Text(), name.Length());
    // Folders first, one level at a time.
    for (int32_t i = folder.Length() + 1; i < path.Length(); ++i) {
        if (path.Text()[i] != L'\\')
            continue;
        Str parent = Str::FromText(path.Text(), i);
        // Entries can share folders, so one that already exists is no failure.
        if (!CreateDirectoryW(parent.Text(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            ThrowLastError(parent.Text());
    }
    Handle file{CreateFileW(path.Text(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr)};
    if (file.value == INVALID_HANDLE_VALUE)
        ThrowLastError(path.Text());
    DWORD written = 0;
    // An empty entry skips the write and leaves a file of zero bytes.
    if (bytes.Count() && (!WriteFile(file.value, bytes.Data(), DWORD(bytes.Count()), &written, nullptr) ||
                          written != DWORD(bytes.Count())))
        ThrowLastError(path.Text());
}

void PrintLine(const wchar_t* a, const wchar_t* b = L"", const wchar_t* c = L"")
{
    Print(a);
    Print(b);
    Print(c);
    Print(L"\n");
}

// The pointers that VerQueryValueW hands out lead into data, so that buffer must stay alive and
// unchanged until the last line is printed.
void PrintVersion(const Str& path)
{
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(path.Text(), &ignored);
    if (size == 0)
        throw CheckFailed(L"no version resource");
    ByteArray data;
    data.Create();
    data.Resize(int32_t(size));
    if (!GetFileVersionInfoW(path.Text(), 0, size, data.Data()))
        ThrowLastError(path.Text());
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(data.Data(), L"\\", reinterpret_cast<void**>(&fixed), &length) ||
        length < sizeof *fixed || fixed->dwSignature != 0xFEEF04BDu)
        throw CheckFailed(L"no fixed version");
    wchar_t line[96];
    // Each DWORD packs two parts, high word first: 0x00010002 in dwFileVersionMS prints as "1.2".
    wsprintfW(line, L"version %u.%u.%u.%u", HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
              HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS));
    PrintLine(line);
    WORD* translations = nullptr;
    if (!VerQueryValueW(data.Data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations),
                        &length))
        throw CheckFailed(L"no translations");
    // The length is in bytes and a translation is two WORDs, language then code page. 8 bytes give
    // 4 WORDs, so i takes 0 and 2; an incomplete pair at the end is ignored.
    for (UINT i = 0; i + 1 < length / 2; i += 2) {
        for (const wchar_t* key : {L"CompanyName", L"FileDescription", L"FileVersion", L"LegalCopyright",
                                   L"ProductName", L"ProductVersion"}) {
            wchar_t query[96];
            // Language 0x0409 with code page 0x04b0 gives "\StringFileInfo\040904b0\CompanyName".
            // The longest key makes 40 characters, well within the buffer.
            wsprintfW(query, L"\\StringFileInfo\\%04x%04x\\%s", translations[i], translations[i + 1], key);
            wchar_t* value = nullptr;
            UINT chars = 0;
            // A key that is absent or empty for this language is left out of the output rather
            // than treated as a failure.
            if (VerQueryValueW(data.Data(), query, reinterpret_cast<void**>(&value), &chars) && chars > 0) {
                wsprintfW(line, L"%04x %s=", translations[i], key);
                // The value is passed separately instead of being formatted into line, so its
                // length is not bound by that buffer.
                PrintLine(line, value);
            }
        }
    }
}

// Every image of icon group 101 must be an icon that Windows can make.
void PrintIcons(const Str& path)
{
    // Loading as a data file gives access to the resources without running any code of the file.
    HMODULE module = LoadLibraryExW(path.Text(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module)
        ThrowLastError(path.Text());
    HRSRC group = FindResourceW(module, MAKEINTRESOURCEW(101), RT_GROUP_ICON);
    const BYTE* directory =
        group ? static_cast<const BYTE*>(LockResource(LoadResource(module, group))) : nullptr;
    if (!directory) {
        // The module has no owner that frees it on an exception, so it must be released before
        // throwing.
        FreeLibrary(module);
        throw CheckFailed(L"no icon group 101");
    }
    // The group starts with a 6-byte header whose last two bytes hold the image count, low byte
    // first. Entries of 14 bytes follow, so the second one begins at offset 20; its bytes 12 and
    // 13 name the RT_ICON resource holding the image.
    int count = directory[4] | directory[5] << 8;
    for (int i = 0; i < count; ++i) {
        const BYTE* entry = directory + 6 + 14 * i;
        int id = entry[12] | entry[13] << 8;
        HRSRC image = FindResourceW(module, MAKEINTRESOURCEW(id), RT_ICON);
        BYTE* bytes = image ? static_cast<BYTE*>(LockResource(LoadResource(module, image))) : nullptr;
        HICON icon = bytes ? CreateIconFromResourceEx(bytes, SizeofResource(module, image), TRUE, 0x00030000,
                                                      0, 0, LR_DEFAULTCOLOR)
                           : nullptr;
        wchar_t line[64];
        // Width and height are single bytes, so 256 is stored as 0. An image that cannot be found
        // or made is still listed, marked "unusable", and the loop goes on.
        wsprintfW(line, L"icon %dx%d %d%s", entry[0] ? entry[0] : 256, entry[1] ? entry[1] : 256,
                  entry[6] | entry[7] << 8, icon ? L"" : L" unusable");
        PrintLine(line);
        if (icon)
            DestroyIcon(icon);
    }
    FreeLibrary(module);
}

void Probe(const StrArray& arguments)
{
    // This mode needs exactly two arguments and returns before the payload is opened.
    if (arguments.Count() == 2 && arguments.At(0).Equals(L"--resources")) {
        PrintVersion(arguments.At(1));
        PrintIcons(arguments.At(1));
        return;
    }
    Str folder;
    // The checksum is checked as soon as its argument is met, ahead of any payload work. If
    // several folders are given, the last one counts.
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
        // The line is printed before the file is written, so when writing fails the entry
        // concerned is the last one listed.
        if (!folder.IsEmpty())
            WriteEntry(folder, name, bytes);
    }
    CheckStubResources();
}

}  // namespace

int wmain()
{
    // Zeroed first, so that the Teardown at the end gets defined values even if Build throws
    // early.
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
        // The text is optional; without it the line holds just the code.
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
