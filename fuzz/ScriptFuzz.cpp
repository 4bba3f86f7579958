// Feeds arbitrary bytes to the parser of "install.script", as the installer reads it. The
// settings stay sorted with no key twice, no key or value holds a line end, no comment becomes a
// key, and every stored key is found again with its value.
#include <stdint.h>
#include <stdlib.h>
#include <vector>
#include "settings/InstallScript.h"
#include "core/Format.h"
#include "core/Win32.h"

static void Require(bool condition)
{
    if (!condition)
        abort();
}

static bool HoldsLineEnd(const Str& text)
{
    for (int32_t i = 0; i < text.Length(); i++)
        if (text.Text()[i] == L'\r' || text.Text()[i] == L'\n')
            return true;
    return false;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    InstallScript::Parse(Str::FromUtf8(bytes.data(), int32_t(bytes.size())));
    const StrArray& pairs = InstallScript::pairs;
    Require(pairs.Count() % 2 == 0);
    for (int32_t i = 0; i < pairs.Count(); i += 2) {
        Str key = pairs.At(i);
        Str value = pairs.At(i + 1);
        Require(!HoldsLineEnd(key) && !HoldsLineEnd(value));
        Require(key.IsEmpty() || key.Text()[0] != L'#');
        if (i >= 2) {
            Str previous = pairs.At(i - 2);
            Require(CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, previous.Text(), previous.Length(),
                                   key.Text(), key.Length()) == CSTR_LESS_THAN);
        }
        // A key with a NUL inside cannot be asked for by its text.
        if (int32_t(wcslen(key.Text())) != key.Length())
            continue;
        const wchar_t* found = InstallScript::Lookup(key.Text());
        Require(found && found == value.Text());
    }
    InstallScript::Release();
    Require(InstallScript::pairs.Count() == 0);
    return 0;
}
