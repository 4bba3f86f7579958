#include "core/Win32.h"
#include "install/UninstallData.h"
#include <string.h>
#include <wchar.h>
#include "core/Error.h"
#include "core/Language.h"
#include "files/File.h"

namespace {

// Even a copy list of many thousands of files stays far below this.
constexpr int64_t kLargestDataFile = 16 * 1024 * 1024;

// The lengths are compared first, so wmemcmp stays inside the key and a key that merely begins
// with the name does not match. Case matters.
bool KeyIs(const wchar_t* key, int32_t length, const wchar_t* name)
{
    return size_t(length) == wcslen(name) && wmemcmp(key, name, size_t(length)) == 0;
}

// A count of decimal digits only; anything else, or a count beyond any real path, is none.
int32_t CountOf(const wchar_t* value, int32_t length)
{
    int32_t count = 0;
    for (int32_t i = 0; i < length; i++) {
        if (value[i] < L'0' || value[i] > L'9')
            return 0;
        count = count * 10 + (value[i] - L'0');
        if (count > kMostCreatedParentFolders)
            return 0;
    }
    return count;
}

void Store(UninstallData& data, const wchar_t* key, int32_t keyLength, const wchar_t* value,
           int32_t valueLength)
{
    struct ListKey {
        const wchar_t* name;
        StrArray UninstallData::*list;
    };
    static const ListKey kLists[] = {
        {L"auto-delete-files", &UninstallData::autoDeleteFiles},
        {L"auto-delete-directories", &UninstallData::autoDeleteDirectories},
        {L"delete-files", &UninstallData::deleteFiles},
        {L"ask-delete-files", &UninstallData::askDeleteFiles},
        {L"delete-directories", &UninstallData::deleteDirectories},
    };
    for (const ListKey& list : kLists) {
        if (KeyIs(key, keyLength, list.name)) {
            data.*list.list = SplitList(value, valueLength);
            return;
        }
    }
    if (KeyIs(key, keyLength, L"file-types"))
        data.additions.fileTypes = SplitList(value, valueLength);
    else if (KeyIs(key, keyLength, L"file-type-keys"))
        data.additions.madeTypeKeys = SplitList(value, valueLength);
    else if (KeyIs(key, keyLength, L"path-entry"))
        data.additions.pathEntry = Str::FromText(value, valueLength);
    else if (KeyIs(key, keyLength, L"path-value-made"))
        data.additions.pathValueMade = valueLength == 1 && value[0] == L'1';
    else if (KeyIs(key, keyLength, L"path"))
        data.path = Str::FromText(value, valueLength);
    else if (KeyIs(key, keyLength, L"exe-file"))
        data.exeFile = Str::FromText(value, valueLength);
    else if (KeyIs(key, keyLength, L"name"))
        data.name = Str::FromText(value, valueLength);
    else if (KeyIs(key, keyLength, L"private-install"))
        data.privateInstall = valueLength == 1 && value[0] == L'1';
    else if (KeyIs(key, keyLength, L"registry-view"))
        data.registryView64 = KeyIs(value, valueLength, L"64");
    else if (KeyIs(key, keyLength, L"language"))
        data.language = KeyIs(value, valueLength, L"pl")   ? kPolish
                        : KeyIs(value, valueLength, L"en") ? kEnglish
                                                           : 0;
    else if (KeyIs(key, keyLength, L"created-parent-folders"))
        data.createdParentFolders = CountOf(value, valueLength);
}

void StoreLine(UninstallData& data, const wchar_t* line, int32_t length)
{
    if (length > 0 && line[length - 1] == L'\r')
        length--;
    const wchar_t* equals = static_cast<const wchar_t*>(wmemchr(line, L'=', size_t(length)));
    if (!equals)
        return;
    // For "name=A=B", 8 characters long, keyLength is 4 and the value gets 8 - 4 - 1 = 3
    // characters: "A=B".
    int32_t keyLength = int32_t(equals - line);
    Store(data, line, keyLength, equals + 1, length - keyLength - 1);
}

}  // namespace

StrArray SplitList(const wchar_t* text, int32_t length)
{
    StrArray items;
    items.Create();
    int32_t start = 0;
    // Runs one step past the last character, so that the item after the last separator is stored
    // too; text[length] itself is not read. "a||b" gives "a" at i = 1, nothing at i = 2 and "b" at
    // i = 4.
    for (int32_t i = 0; i <= length; i++) {
        if (i < length && text[i] != L'|')
            continue;
        if (i > start)
            items.Append(text + start, i - start);
        start = i + 1;
    }
    return items;
}

UninstallData UninstallData::Parse(const Str& text)
{
    UninstallData data;
    const wchar_t* p = text.Text();
    int32_t length = text.Length();
    int32_t start = 0;
    // The extra step at i == length stores a last line that has no LF after it.
    for (int32_t i = 0; i <= length; i++) {
        if (i < length && p[i] != L'\n')
            continue;
        StoreLine(data, p + start, i - start);
        start = i + 1;
    }
    return data;
}

UninstallData UninstallData::Read(const Str& file)
{
    File input;
    input.Open(file, kFileModeRead, 0);
    int64_t size = input.Size();
    // Must come before the casts below: under this limit the size fits an int32_t.
    if (size > kLargestDataFile)
        ThrowWinError(ERROR_FILE_TOO_LARGE, file.Text());
    ByteArray bytes;
    bytes.Create();
    uint8_t* buffer = bytes.OpenGap(0, int32_t(size));
    int32_t count = size > 0 ? input.Read(int32_t(size), buffer) : 0;
    input.Close();
    return Parse(Str::FromUtf8(buffer, count));
}

ProgramList UninstallData::EntryList() const
{
    return ::EntryList(privateInstall, registryView64);
}
