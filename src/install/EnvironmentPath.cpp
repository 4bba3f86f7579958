/*
 * Puts a folder into the PATH value of a registry hive and takes it out again. AddToPath reads the
 * value, looks for the folder, notes the change in the journal, then writes and broadcasts;
 * RemoveFromPath undoes this with the text of the entry. The two searches differ on purpose:
 * PathListHolds compares expanded folders, so no second spelling is added, while RemovePathEntry
 * compares the raw text, so an entry spelled otherwise stays. Both walk the list with
 * ForEachEntry.
 */
#include "core/Win32.h"
#include "install/EnvironmentPath.h"
#include "core/Array.h"
#include "core/Error.h"
#include "core/Format.h"
#include "core/Handles.h"
#include "files/Path.h"
#include "install/InstallJournal.h"

namespace {

const wchar_t kValueName[] = L"Path";
// Long enough for a shell that is busy, short enough that a hung window does not hold the run.
constexpr UINT kBroadcastTimeoutMs = 5000;

// The folder that an entry names, as Windows reads it; an entry that cannot be expanded stands as
// it is.
Str ExpandedFolder(const wchar_t* text, int32_t length)
{
    // The entry is copied out of the list because the system call reads up to a NUL.
    Str entry = Str::FromText(text, length);
    DWORD needed = ExpandEnvironmentStringsW(entry.Text(), nullptr, 0);
    if (needed == 0)
        return WithoutTrailingSeparator(entry);
    Str expanded = Str::Allocate(int32_t(needed));
    DWORD written = ExpandEnvironmentStringsW(entry.Text(), expanded.Buffer(), needed);
    // More than needed means that the expansion grew between the two calls and did not fit.
    if (written == 0 || written > needed)
        return WithoutTrailingSeparator(entry);
    // The text is measured again up to its NUL, since the buffer was allocated with the terminator
    // counted in.
    return WithoutTrailingSeparator(Str::FromText(expanded.Text()));
}

// Where the entries of list begin and end, each end at a ";" or the end of the list.
template <typename Visit>
void ForEachEntry(const Str& list, Visit visit)
{
    int32_t start = 0;
    // The loop runs one step past the last character, so the last entry is visited too. "a;;b"
    // gives (0,1), (2,2) and (3,4), and an empty list gives (0,0): visitors have to expect empty
    // entries.
    for (int32_t i = 0; i <= list.Length(); i++) {
        if (i < list.Length() && list.Text()[i] != L';')
            continue;
        visit(start, i);
        start = i + 1;
    }
}

// The defaults describe a missing value, and REG_EXPAND_SZ is the type that a new one is written
// with.
struct PathValue {
    bool exists = false;
    DWORD type = REG_EXPAND_SZ;
    Str text;
};

// The value's characters up to its terminating NUL, as the registry holds them.
PathValue ReadPathValue(HKEY key)
{
    PathValue value;
    DWORD bytes = 0;
    LONG status = RegQueryValueExW(key, kValueName, nullptr, &value.type, nullptr, &bytes);
    if (status == ERROR_FILE_NOT_FOUND) {
        // The query was given the address of type, so the default is set again.
        value.type = REG_EXPAND_SZ;
        return value;
    }
    if (status != ERROR_SUCCESS)
        ThrowWinError(DWORD(status), kValueName);
    // A value of another type is an error, so AddToPath never replaces data that it cannot read as
    // a list.
    if (value.type != REG_SZ && value.type != REG_EXPAND_SZ)
        ThrowWinError(ERROR_INVALID_DATA, kValueName);
    ByteArray data;
    // The extra character gives even an empty value a buffer. bytes still holds the first size, so
    // a value that grew meanwhile raises an error instead of being cut.
    data.Resize(int32_t(bytes) + sizeof(wchar_t));
    status = RegQueryValueExW(key, kValueName, nullptr, &value.type, data.Data(), &bytes);
    if (status != ERROR_SUCCESS)
        ThrowWinError(DWORD(status), kValueName);
    int32_t length = int32_t(bytes / sizeof(wchar_t));
    const wchar_t* chars = reinterpret_cast<const wchar_t*>(data.Data());
    // A string may be stored without its NUL, so one is dropped only when present: "C:\A" stored
    // in 10 bytes is 5 characters, of which 4 remain.
    if (length > 0 && chars[length - 1] == 0)
        length--;
    value.exists = true;
    value.text = Str::FromText(chars, length);
    return value;
}

LONG WritePathValue(HKEY key, DWORD type, const Str& text)
{
    // The size in bytes includes the terminator, as the registry expects for strings: 4 characters
    // make 10 bytes.
    return RegSetValueExW(key, kValueName, 0, type, reinterpret_cast<const BYTE*>(text.Text()),
                          DWORD(text.Length() + 1) * sizeof(wchar_t));
}

LONG OpenEnvironment(HKEY hive, KeyOwner& key)
{
    wchar_t noClass[] = L"";
    // Opens the key, or makes it when it is missing. The class name is an array because the
    // parameter is not const.
    return RegCreateKeyExW(hive, EnvironmentKeyPath(hive), 0, noClass, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                           nullptr, key.Receive(), nullptr);
}

}  // namespace

const wchar_t* EnvironmentKeyPath(HKEY hive)
{
    return hive == HKEY_LOCAL_MACHINE ? L"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment"
                                      : L"Environment";
}

Str PathFolderSetting(const Str& value)
{
    // A folder named like one of the four answers, in any case, is read as the answer.
    if (value.IsEmpty() || value.EqualsIgnoreCase(L"no") || value.EqualsIgnoreCase(L"nie"))
        return Str();
    if (value.EqualsIgnoreCase(L"yes") || value.EqualsIgnoreCase(L"tak"))
        return Str::FromText(L"");
    return WithoutTrailingSeparator(value);
}

Str ReadPath(HKEY hive, bool& exists)
{
    // Set before anything can fail. A missing key counts as a missing value; other errors are
    // raised.
    exists = false;
    KeyOwner key;
    LONG opened = RegOpenKeyExW(hive, EnvironmentKeyPath(hive), 0, KEY_QUERY_VALUE, key.Receive());
    if (opened == ERROR_FILE_NOT_FOUND)
        return Str();
    if (opened != ERROR_SUCCESS)
        ThrowWinError(DWORD(opened), EnvironmentKeyPath(hive));
    PathValue value = ReadPathValue(key.Get());
    exists = value.exists;
    return value.text;
}

bool PathListHolds(const Str& list, const Str& folder)
{
    Str wanted = ExpandedFolder(folder.Text(), folder.Length());
    bool holds = false;
    ForEachEntry(list, [&](int32_t start, int32_t end) {
        // Empty entries name no folder and are skipped. After a match the walk goes on, but
        // nothing more is expanded.
        if (end > start && !holds)
            holds = IsSameFolder(ExpandedFolder(list.Text() + start, end - start), wanted);
    });
    return holds;
}

Str WithPathEntry(const Str& list, const Str& entry)
{
    if (list.IsEmpty())
        return entry;
    // "a;" with "b" becomes "a;;b", and removing "b" cuts ";b", which leaves "a;" again.
    return Str::Concat(list.Text(), list.Length(), L";", 1, entry.Text(), entry.Length());
}

bool RemovePathEntry(Str& list, const Str& entry)
{
    int32_t found = -1, foundEnd = -1;
    ForEachEntry(list, [&](int32_t start, int32_t end) {
        // Later matches overwrite earlier ones, so the last one goes, which is where AddToPath
        // appends.
        if (TextEqualsIgnoreCase(list.Text() + start, end - start, entry.Text(), entry.Length())) {
            found = start;
            foundEnd = end;
        }
    });
    if (found < 0)
        return false;
    // The separator that joined the entry to the list goes with it.
    int32_t cutStart = found > 0 ? found - 1 : found;
    // From "a;b;c", removing "b" cuts 1 to 3 and leaves "a;c"; removing "a" cuts 0 to 2 and leaves
    // "b;c". An entry that is the whole list has no separator to take along.
    int32_t cutEnd = found > 0 || foundEnd == list.Length() ? foundEnd : foundEnd + 1;
    list = Str::Concat(list.Text(), cutStart, list.Text() + cutEnd, list.Length() - cutEnd);
    return true;
}

bool AddToPath(InstallJournal& journal, HKEY hive, const Str& folder)
{
    KeyOwner key;
    LONG opened = OpenEnvironment(hive, key);
    if (opened != ERROR_SUCCESS)
        ThrowWinError(DWORD(opened), EnvironmentKeyPath(hive));
    PathValue value = ReadPathValue(key.Get());
    if (PathListHolds(value.text, folder))
        return false;
    // Noted before the write, so that a failure after it can be undone. The last argument tells
    // whether this call makes the value.
    journal.AddPathEntry(hive, folder, !value.exists);
    // The type is kept because entries such as "%SystemRoot%" are expanded only in a REG_EXPAND_SZ
    // value.
    LONG written = WritePathValue(key.Get(), value.type, WithPathEntry(value.text, folder));
    if (written != ERROR_SUCCESS)
        ThrowWinError(DWORD(written), kValueName);
    BroadcastEnvironmentChange();
    return true;
}

bool RemoveFromPath(HKEY hive, const Str& entry, bool made) noexcept
{
    try {
        KeyOwner key;
        if (RegOpenKeyExW(hive, EnvironmentKeyPath(hive), 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                          key.Receive()) != ERROR_SUCCESS)
            return false;
        PathValue value = ReadPathValue(key.Get());
        // An entry that is already gone is a success, with nothing written or broadcast.
        if (!RemovePathEntry(value.text, entry))
            return true;
        // A value that was there before is kept even when it ends up empty.
        LONG status = made && value.text.IsEmpty() ? RegDeleteValueW(key.Get(), kValueName)
                                                   : WritePathValue(key.Get(), value.type, value.text);
        BroadcastEnvironmentChange();
        return status == ERROR_SUCCESS;
    } catch (...) {
        return false;
    }
}

void BroadcastEnvironmentChange() noexcept
{
    DWORD_PTR result = 0;
    // With HWND_BROADCAST the timeout counts for each top-level window, not for the whole call.
    // The outcome is ignored, since the registry is already changed.
    SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"Environment"),
                        SMTO_ABORTIFHUNG, kBroadcastTimeoutMs, &result);
}
