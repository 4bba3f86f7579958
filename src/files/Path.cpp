/*
 * Takes Windows paths apart, joins and compares them as text; only LocalAppDataFolder asks the
 * system, through the shell. NormalizePath is the centre: the comparisons and ParentFolder run
 * their input through it, so they need to deal with only one kind of separator. The comparisons
 * also add a final separator, so that a folder name matches as a whole and not as the beginning of
 * a longer one.
 */
#include "core/Win32.h"
#include "core/Handles.h"
#include "files/Path.h"
#include <shlobj.h>
#include <wchar.h>
#include "core/Array.h"
#include "core/Error.h"
#include "core/Format.h"

bool EndsWithIgnoreCase(const wchar_t* text, const wchar_t* suffix)
{
    if (!suffix || !*suffix)
        return true;
    if (!text)
        return false;
    size_t textLength = wcslen(text);
    size_t suffixLength = wcslen(suffix);
    return textLength >= suffixLength && _wcsicmp(text + textLength - suffixLength, suffix) == 0;
}

bool IsPathSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

namespace {

bool IsDriveLetter(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

bool HasDriveRoot(const wchar_t* p)
{
    // The tests stop at the first mismatch, so a shorter text is not read past its null. Only a
    // backslash counts, which is why NormalizePath converts slashes first.
    return IsDriveLetter(p[0]) && p[1] == L':' && p[2] == L'\\';
}

// Where a step back stops: the last backslash of a "\\?\UNC\", "\\?\" or "\\.\" prefix, the backslash
// after a drive, otherwise the start of the text.
int32_t StepBackLimit(const wchar_t* p)
{
    // This prefix also begins with the shorter one tested next, so it has to come first.
    if (_wcsnicmp(p, L"\\\\?\\UNC\\", 8) == 0)
        return 7;
    if (wcsncmp(p, L"\\\\?\\", 4) == 0 || wcsncmp(p, L"\\\\.\\", 4) == 0)
        return 3;
    if (HasDriveRoot(p))
        return 2;
    return 0;
}

}  // namespace

Str FolderOf(const Str& path)
{
    int32_t length = path.Length();
    if (length == 0)
        return Str();
    const wchar_t* text = path.Text();
    int32_t end = length;
    // "C:\a\b.txt" gives "C:\a\", and "C:file" gives "C:".
    while (end > 0 && !IsPathSeparator(text[end - 1]) && text[end - 1] != L':')
        end--;
    if (end == length)
        return path;
    return Str::FromText(text, end);
}

Str FileNameOf(const Str& path)
{
    return Str::FromText(path.Text() + FolderOf(path).Length());
}

Str WithTrailingSeparator(const Str& path)
{
    int32_t length = path.Length();
    if (length > 0 && IsPathSeparator(path.Text()[length - 1]))
        return path;
    return Str::Concat(path.Text(), length, L"\\", 1);
}

Str ParentFolder(const Str& path)
{
    Str folder = WithTrailingSeparator(path);
    return NormalizePath(Str::Concat(folder.Text(), folder.Length(), L"..\\", 3).Text());
}

Str NormalizePath(const wchar_t* path)
{
    int32_t length = path ? static_cast<int32_t>(wcslen(path)) : 0;
    CharArray buffer;
    buffer.Create();
    wchar_t* p = buffer.OpenGap(0, length + 1);
    wmemcpy(p, path ? path : L"", length);
    p[length] = 0;

    for (int32_t i = 0; i < length; i++)
        if (p[i] == L'/')
            p[i] = L'\\';
    // Folding starts behind the root, so the two backslashes that open a network path are not
    // taken for a doubled one.
    int32_t root = 0;
    if (p[0] == L'\\' && p[1] == L'\\')
        root = 2;
    else if (HasDriveRoot(p))
        root = 3;
    int32_t limit = StepBackLimit(p);

    // Folds in place, as write never passes read. Each fold leaves read on the closing backslash,
    // which is then examined again. A step back drops the last name written: "C:\a\..\..\b" loses
    // "a", stops at the limit 2 and becomes "C:\b".
    int32_t read = root;
    int32_t write = root;
    while (p[read]) {
        if (p[read] == L'\\' && p[read + 1] == L'\\') {
            read++;
        } else if (p[read] == L'\\' && p[read + 1] == L'.' && p[read + 2] == L'\\') {
            read += 2;
        } else if (p[read] == L'\\' && p[read + 1] == L'.' && p[read + 2] == L'.' && p[read + 3] == L'\\') {
            if (write > limit)
                write--;
            while (write > limit && p[write] != L'\\')
                write--;
            read += 3;
        } else {
            p[write++] = p[read++];
        }
    }
    return Str::FromText(p, write);
}

Str WithoutTrailingSeparator(const Str& path)
{
    const wchar_t* text = path.Text();
    int32_t length = path.Length();
    // "C:\a\" becomes "C:\a", while "C:\" and a lone "\" stay whole.
    while (length > 1 && IsPathSeparator(text[length - 1]) && text[length - 2] != L':')
        length--;
    return length == path.Length() ? path : Str::FromText(path.Text(), length);
}

bool IsSameFolder(const Str& a, const Str& b)
{
    Str first = WithTrailingSeparator(NormalizePath(a.Text()));
    Str second = WithTrailingSeparator(NormalizePath(b.Text()));
    return TextEqualsIgnoreCase(first.Text(), first.Length(), second.Text(), second.Length());
}

bool LiesInFolder(const Str& path, const Str& folder, bool direct)
{
    // The separator at the end of outer keeps "C:\ab" from counting as inside "C:\a". The folder
    // itself does not lie in itself, since inner must be longer. With direct set, any backslash
    // after the folder's part rules the path out, even a final one.
    Str inner = NormalizePath(path.Text());
    Str outer = WithTrailingSeparator(NormalizePath(folder.Text()));
    return inner.Length() > outer.Length() &&
           TextEqualsIgnoreCase(inner.Text(), outer.Length(), outer.Text(), outer.Length()) &&
           (!direct || !wcschr(inner.Text() + outer.Length(), L'\\'));
}

Str LocalAppDataFolder()
{
    ItemList list;
    if (FAILED(SHGetSpecialFolderLocation(nullptr, CSIDL_LOCAL_APPDATA, &list.items)) || !list.items)
        throw InternalError();
    // Far more room than MAX_PATH, for the long paths that newer systems can return.
    constexpr int32_t kRoom = 70000;
    CharArray buffer;
    buffer.Create();
    wchar_t* text = buffer.OpenGap(0, kRoom);
    text[0] = 0;
    if (!SHGetPathFromIDListW(list.items, text))
        throw InternalError();
    // The separator is added here, so a caller can append a name directly.
    return Str::Concat(text, static_cast<int32_t>(wcslen(text)), L"\\", 1);
}
