// Opens its own payload as the installer does at start-up and prints what it found: one line
// "name size crc" for each entry decoded, or "error code subject" when opening or reading fails.
// The payload tests start copies of it with an archive appended, or without one.
#include "core/Win32.h"
#include <stdio.h>
#include <string>
#include "core/AppContext.h"
#include "core/Error.h"
#include "core/TestTexts.h"
#include "payload/format/ArchiveReader.h"
#include "payload/PayloadArchive.h"

namespace {

void Print(const std::wstring& line)
{
    std::string bytes = Utf8Of(line) + '\n';
    DWORD written;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), DWORD(bytes.size()), &written, nullptr);
}

void ListEntries()
{
    PayloadArchive::Open();
    StrArray names = PayloadArchive::ListNames();
    for (int32_t i = 0; i < names.Count(); i++) {
        Str name = names.At(i);
        ByteArray bytes;
        PayloadArchive::ReadEntry(name.Text(), name.Length(), bytes);
        wchar_t numbers[40];
        swprintf(numbers, 40, L" %d %08x", int(bytes.Count()),
                 unsigned(ArchiveFormat::Crc32(bytes.Data(), uint32_t(bytes.Count()))));
        Print(TextOf(name) + numbers);
    }
}

}  // namespace

int wmain()
{
    AppContext context{};
    try {
        AppContext::Build(context, GetModuleHandleW(nullptr));
        ListEntries();
    } catch (const Error& error) {
        Print(L"error " + std::to_wstring(error.Code()) + L" " + (error.Text() ? error.Text() : L""));
        return 2;
    }
    AppContext::Teardown(context);
    return 0;
}
