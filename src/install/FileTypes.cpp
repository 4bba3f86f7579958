/*
 * Registers a program for file extensions below the classes key of a hive, and removes that again.
 * RegisterFileTypes makes the ProgID's keys, then lets each extension refer to it; MakeKey and
 * SetValue tell the journal about a change before they make it. UnregisterFileTypes first checks
 * through the open command that the ProgID still belongs to the folder, then removes the
 * references and last the ProgID. Its madeKeys have the form that MissingTypeKeys gives, and that
 * list has to be taken before registering, which makes the keys it looks for.
 */
#include "core/Win32.h"
#include "install/FileTypes.h"
#include <shlobj.h>
#include <wchar.h>
#include "core/Error.h"
#include "core/Handles.h"
#include "core/NameIndex.h"
#include "files/Path.h"
#include "install/InstallJournal.h"
#include "install/InstallJournalRules.h"
#include "install/UninstallData.h"
#include "payload/format/FileTypeRules.h"
#include "settings/ExistingInstallation.h"

namespace {

// The index has to agree with the values in RegisterFileTypes, whose fifth is the open command;
// OwnsProgId reads it back from here.
const wchar_t* const kCommand = kProgIdKeys[4];
// A ProgID of more than 39 characters is not one that the shell takes.
constexpr int32_t kLongestProgIdName = 39 - 5;

// below is appended without a separator, so it has to bring its own.
Str ClassKey(const Str& name, const wchar_t* below = L"")
{
    Str path = Str::Concat(Str::FromText(kClassesKey), name);
    path.Append(below, int32_t(wcslen(below)));
    return path;
}

// Opens the key for writing, made through the journal when it is not there; its parent exists.
void MakeKey(InstallJournal& journal, HKEY hive, const Str& keyPath, KeyOwner& key)
{
    // Only a key that is missing is noted, and before it is made: undoing then covers a failure
    // right after, and leaves alone the keys that were there.
    if (!KeyExists(hive, keyPath))
        journal.NoteNewKey(hive, keyPath);
    wchar_t noClass[] = L"";
    LONG made = RegCreateKeyExW(hive, keyPath.Text(), 0, noClass, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr,
                                key.Receive(), nullptr);
    if (made != ERROR_SUCCESS)
        ThrowWinError(DWORD(made), keyPath.Text());
}

void SetValue(InstallJournal& journal, HKEY hive, const Str& keyPath, HKEY key, const wchar_t* name,
              DWORD type, const Str& text)
{
    // The old value is saved before it is overwritten; afterwards it could not be restored.
    journal.SaveValue(hive, keyPath, Str::FromText(name));
    // A REG_NONE value is written without data, since its name alone carries the meaning. Text is
    // written with its terminator.
    DWORD bytes = type == REG_NONE ? 0 : DWORD(text.Length() + 1) * sizeof(wchar_t);
    LONG set = RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(text.Text()), bytes);
    if (set != ERROR_SUCCESS)
        ThrowWinError(DWORD(set), keyPath.Text());
}

// A key's text value, null when it has none.
Str ReadText(HKEY hive, const Str& keyPath, const wchar_t* name)
{
    KeyOwner key;
    // Any failure gives null, so callers cannot tell an unreadable value from a missing one.
    if (RegOpenKeyExW(hive, keyPath.Text(), 0, KEY_QUERY_VALUE, key.Receive()) != ERROR_SUCCESS)
        return Str();
    DWORD type = 0, bytes = 0;
    if (RegQueryValueExW(key.Get(), name, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return Str();
    ByteArray data;
    data.Resize(int32_t(bytes) + sizeof(wchar_t));
    if (RegQueryValueExW(key.Get(), name, nullptr, &type, data.Data(), &bytes) != ERROR_SUCCESS)
        return Str();
    const wchar_t* chars = reinterpret_cast<const wchar_t*>(data.Data());
    int32_t length = int32_t(bytes / sizeof(wchar_t));
    // All NULs at the end go, however many the value was stored with.
    while (length > 0 && chars[length - 1] == 0)
        length--;
    return Str::FromText(chars, length);
}

// The program that a command starts: its first part, in double quotes or up to a blank.
Str ProgramOf(const Str& command)
{
    const wchar_t* text = command.Text();
    if (text[0] == L'"') {
        // The command "C:\My Apps\tool.exe" "%1" gives the path between the first two quotes. A
        // quote that is never closed gives null, which OwnsProgId takes as not owned.
        const wchar_t* end = wcschr(text + 1, L'"');
        return end ? Str::FromText(text + 1, int32_t(end - text - 1)) : Str();
    }
    // Without quotes the first blank ends the program, even inside a path. RegisterFileTypes
    // always writes quotes, so its own commands are not cut here.
    const wchar_t* end = wcschr(text, L' ');
    return Str::FromText(text, end ? int32_t(end - text) : command.Length());
}

// The ProgID is this installation's while its open command starts a program in its folder; one
// that is gone leaves only the references to clean.
bool OwnsProgId(HKEY hive, const Str& progId, const Str& folder)
{
    if (!KeyExists(hive, ClassKey(progId)))
        return true;
    // A ProgID that exists but has no readable command is not claimed, so it is left as it is.
    Str program = ProgramOf(ReadText(hive, ClassKey(progId, kCommand), L""));
    return !program.IsEmpty() && LiesInFolder(program, folder);
}

bool DeleteValue(HKEY hive, const Str& keyPath, const wchar_t* name)
{
    KeyOwner key;
    LONG opened = RegOpenKeyExW(hive, keyPath.Text(), 0, KEY_SET_VALUE, key.Receive());
    // What is already gone counts as deleted, so a removal can be repeated. An empty name means
    // the key's default value.
    if (opened == ERROR_FILE_NOT_FOUND)
        return true;
    LONG deleted = opened == ERROR_SUCCESS ? RegDeleteValueW(key.Get(), name) : opened;
    return deleted == ERROR_SUCCESS || deleted == ERROR_FILE_NOT_FOUND;
}

bool IsListed(const StrArray& list, const Str& name)
{
    for (int32_t i = 0; i < list.Count(); i++)
        if (list.At(i).EqualsIgnoreCase(name.Text(), name.Length()))
            return true;
    return false;
}

bool RemoveExtension(HKEY hive, const Str& extension, const Str& progId, const StrArray& madeKeys)
{
    Str extensionKey = ClassKey(extension);
    Str openWith = ClassKey(extension, kOpenWithKey);
    bool removed = DeleteValue(hive, openWith, progId.Text());
    Str current = ReadText(hive, extensionKey, L"");
    // The default goes only while it still names this ProgID; one that another program has set
    // since then stays.
    if (!current.IsNull() && current.EqualsIgnoreCase(progId.Text(), progId.Length()))
        removed &= DeleteValue(hive, extensionKey, L"");
    bool madeExtension = IsListed(madeKeys, extension);
    // The inner key goes first, because as a subkey it would keep the extension's key from being
    // empty. When the extension's key was made, MissingTypeKeys lists that one alone, hence the
    // two conditions. A key that still holds something stays, and that is no failure.
    if (madeExtension || IsListed(madeKeys, Str::Concat(extension, Str::FromText(kOpenWithKey))))
        DeleteKeyIfEmpty(hive, openWith);
    if (madeExtension)
        DeleteKeyIfEmpty(hive, extensionKey);
    return removed;
}

}  // namespace

Str FileTypeProgId(const Str& programName)
{
    Str progId;
    // The name may take 34 characters, which with ".File" makes 39. "My Tool 2.0" becomes
    // "MyTool20.File". Different names can give the same ProgID, as "My Tool" and "MyTool" do,
    // which is why OwnsProgId looks at the command.
    for (int32_t i = 0; i < programName.Length() && progId.Length() < kLongestProgIdName; i++) {
        wchar_t c = programName.Text()[i];
        bool kept =
            (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c >= 0x80;
        if (kept)
            progId.Append(&c, 1);
    }
    // A name made up only of dropped characters still needs a ProgID.
    if (progId.IsEmpty())
        progId = Str::FromText(L"Program");
    progId.Append(L".File", 5);
    return progId;
}

StrArray SplitExtensions(const Str& list)
{
    StrArray items = SplitList(list.Text(), list.Length());
    StrArray extensions;
    extensions.Create();
    NameIndex listed;
    for (int32_t i = 0; i < items.Count(); i++)
        if (listed.Add(items.At(i), extensions.Count()))
            extensions.Append(items.At(i));
    return extensions;
}

bool IsRegistrableExtension(const Str& extension)
{
    size_t length = size_t(extension.Length());
    // Both rules have to hold: the form of the extension, and that it is not a protected one.
    return ArchiveFormat::IsWellFormedExtension(extension.Text(), length) &&
           !ArchiveFormat::IsProtectedExtension(extension.Text(), length);
}

StrArray MissingTypeKeys(HKEY hive, const StrArray& extensions)
{
    StrArray missing;
    missing.Create();
    for (int32_t i = 0; i < extensions.Count(); i++) {
        const Str& extension = extensions.At(i);
        // One entry at most for each extension: when its key is missing, the one below is missing
        // too and is not listed separately.
        if (!KeyExists(hive, ClassKey(extension)))
            missing.Append(extension);
        else if (!KeyExists(hive, ClassKey(extension, kOpenWithKey)))
            missing.Append(Str::Concat(extension, Str::FromText(kOpenWithKey)));
    }
    return missing;
}

Str ExtensionOfTypeKey(const Str& typeKey)
{
    // Turns an entry of MissingTypeKeys back into its extension, by cutting at the first
    // backslash; an entry without one is the extension already.
    const wchar_t* separator = wcschr(typeKey.Text(), L'\\');
    return separator ? Str::FromText(typeKey.Text(), int32_t(separator - typeKey.Text())) : typeKey;
}

void RegisterFileTypes(InstallJournal& journal, HKEY hive, const Str& progId, const Str& description,
                       const Str& exePath, const StrArray& extensions)
{
    const wchar_t* icon[] = {exePath.Text(), L",0", nullptr};
    // The quotes keep a path with blanks in one piece, both for the shell and for ProgramOf. Each
    // array ends with the null that Join stops at.
    const wchar_t* command[] = {L"\"", exePath.Text(), L"\" \"%1\"", nullptr};
    // The default values of the ProgID's keys, in their order; null: the key only.
    const Str values[] = {description, Str::Join(icon), Str(), Str(), Str::Join(command)};
    static_assert(sizeof values / sizeof values[0] == sizeof kProgIdKeys / sizeof kProgIdKeys[0],
                  "one per key");
    // MakeKey needs the parent to exist, so kProgIdKeys has to list each key before those below
    // it.
    for (size_t i = 0; i < sizeof values / sizeof values[0]; i++) {
        KeyOwner key;
        Str keyPath = ClassKey(progId, kProgIdKeys[i]);
        MakeKey(journal, hive, keyPath, key);
        if (!values[i].IsNull())
            SetValue(journal, hive, keyPath, key.Get(), L"", REG_SZ, values[i]);
    }
    for (int32_t i = 0; i < extensions.Count(); i++) {
        Str extensionKey = ClassKey(extensions.At(i));
        KeyOwner extension;
        MakeKey(journal, hive, extensionKey, extension);
        // Another program's default stays: this one is offered beside it in Open with.
        if (ReadText(hive, extensionKey, L"").IsEmpty())
            SetValue(journal, hive, extensionKey, extension.Get(), L"", REG_SZ, progId);
        KeyOwner openWith;
        Str openWithKey = ClassKey(extensions.At(i), kOpenWithKey);
        MakeKey(journal, hive, openWithKey, openWith);
        // The ProgID is the name of the value, which has no data. It is set even when the
        // extension already has another default.
        SetValue(journal, hive, openWithKey, openWith.Get(), progId.Text(), REG_NONE, Str());
    }
    // Tells the shell to read the associations again; otherwise it could go on showing the old
    // ones.
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
}

bool UnregisterFileTypes(HKEY hive, const Str& progId, const Str& folder, const StrArray& extensions,
                         const StrArray& madeKeys) noexcept
{
    try {
        // A ProgID of the same name that another installation registered since is that one's now.
        if (!OwnsProgId(hive, progId, folder))
            return true;
        // Failures are collected with &=, so one extension that cannot be cleaned does not stop
        // the others.
        bool removed = true;
        for (int32_t i = 0; i < extensions.Count(); i++)
            if (IsRegistrableExtension(extensions.At(i)))
                removed &= RemoveExtension(hive, extensions.At(i), progId, madeKeys);
        // Deletes the key with everything below it, which is why ownership is settled first. A key
        // that is already gone is a success.
        LONG deleted = RegDeleteTreeW(hive, ClassKey(progId).Text());
        removed &= deleted == ERROR_SUCCESS || deleted == ERROR_FILE_NOT_FOUND;
        SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
        return removed;
    } catch (...) {
        return false;
    }
}

bool DeleteKeyIfEmpty(HKEY hive, const Str& keyPath) noexcept
{
    {
        // The key is held in a block of its own, so that its handle is released before the
        // deletion: the registry removes a key only once its last handle is closed.
        KeyOwner key;
        LONG opened = RegOpenKeyExW(hive, keyPath.Text(), 0, KEY_QUERY_VALUE, key.Receive());
        if (opened == ERROR_FILE_NOT_FOUND)
            return true;
        DWORD keys = 0, values = 0;
        // A default value that is set counts among the values, so such a key is not empty.
        if (opened != ERROR_SUCCESS ||
            RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, &keys, nullptr, nullptr, &values, nullptr,
                             nullptr, nullptr, nullptr) != ERROR_SUCCESS ||
            keys > 0 || values > 0)
            return false;
    }
    // RegDeleteKeyW refuses a key that has subkeys, so one made after the count keeps the key in
    // place.
    return RegDeleteKeyW(hive, keyPath.Text()) == ERROR_SUCCESS;
}
