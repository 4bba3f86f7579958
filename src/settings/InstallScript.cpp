/*
 * Turns the text of install.script into sorted key and value pairs and fills the shared gInstall
 * from them. LoadSettings fixes the order: the archive is opened, the script read and parsed, and
 * only then the context filled, since ScriptSetting finds nothing before Parse has run.
 * FillInstallContext also reads gInstall.isAdmin and gUiLanguage, so both must be set beforehand.
 * The name checks look at the filled context as well as the script, and so come last.
 */
#include "core/Win32.h"
#include "settings/InstallScript.h"
#include <wchar.h>
#include <initializer_list>
#include "core/Format.h"
#include "core/Language.h"
#include "files/Path.h"
#include "payload/PayloadArchive.h"
#include "payload/format/EntryName.h"
#include "settings/InstallContext.h"
#include "writing/FilePlacement.h"

// A flat array: pair n has its key at 2n and its value at 2n + 1. Keys stay unique and in
// CompareKeys order, which Search depends on.
StrArray InstallScript::pairs;

using ArchiveFormat::ScriptKeyId;

namespace {

bool IsLineEnd(wchar_t c)
{
    return c == L'\r' || c == L'\n';
}

bool HasValue(const wchar_t* value)
{
    return value && value[0] != 0;
}

// An empty value leaves the field alone, so a missing Polish text falls back to the general one.
void OverrideWith(Str& field, const Str& value)
{
    if (!value.IsEmpty())
        field = value;
}

bool IsWanted(const Str& text)
{
    return text.EqualsIgnoreCase(L"tak") || text.EqualsIgnoreCase(L"yes");
}

int32_t DetectedLanguage()
{
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_POLISH ? kPolish : kEnglish;
}

const wchar_t* Wide(const char16_t* text)
{
    // Both types are 16 bits wide on Windows, so the characters can be read in place.
    return reinterpret_cast<const wchar_t*>(text);
}

}  // namespace

Str ScriptSetting(ArchiveFormat::ScriptKeySpellings key)
{
    const wchar_t* value = InstallScript::Lookup(Wide(key.key));
    // A key present with an empty value counts as absent here, so "nazwa=" still lets "name=MyApp"
    // supply the name.
    if (!HasValue(value) && key.alternative)
        value = InstallScript::Lookup(Wide(key.alternative));
    return HasValue(value) ? Str::FromText(value) : Str();
}

// Adds to the pairs already held and does not clear them. Nothing is trimmed, so blanks around the
// equals sign become part of the key or the value.
void InstallScript::Parse(const Str& text)
{
    const wchar_t* chars = text.Text();
    int32_t length = text.Length();
    int32_t position = 0;
    while (position < length) {
        if (IsLineEnd(chars[position])) {
            position++;
            continue;
        }
        int32_t start = position;
        int32_t separator = -1;
        while (position < length && !IsLineEnd(chars[position])) {
            // Only the first equals sign separates: "title=a=b" stores the value "a=b" under
            // "title".
            if (chars[position] == L'=' && separator < 0)
                separator = position;
            position++;
        }
        // Skips comments and lines without an equals sign. A # counts only as the first character
        // of a line; position already stands at the line's end, so the loop moves on.
        if (chars[start] == L'#' || separator < 0)
            continue;
        Store(chars + start, separator - start, chars + separator + 1, position - separator - 1);
    }
}

const wchar_t* InstallScript::Lookup(const wchar_t* key)
{
    int32_t pair;
    if (!Search(key, int32_t(wcslen(key)), pair))
        return nullptr;
    // The array keeps its reference, so the characters outlive this copy.
    return pairs.At(2 * pair + 1).Text();
}

void InstallScript::Release() noexcept
{
    pairs.Release();
}

// Binary search over pairs, not array items. On a miss, pair is the place where the key would keep
// the order: with keys a, c, e and a search for d, low goes to 2 past c, high drops to 2 at e, and
// pair is 2, item 4 of the array.
bool InstallScript::Search(const wchar_t* key, int32_t length, int32_t& pair)
{
    int32_t low = 0;
    int32_t high = pairs.Count() / 2;
    while (low < high) {
        int32_t mid = (low + high) / 2;
        Str midKey = pairs.At(2 * mid);
        int order = CompareKeys(midKey.Text(), midKey.Length(), key, length);
        if (order == 0) {
            pair = mid;
            return true;
        }
        if (order < 0)
            low = mid + 1;
        else
            high = mid;
    }
    pair = low;
    return false;
}

void InstallScript::Store(const wchar_t* key, int32_t keyLength, const wchar_t* value, int32_t valueLength)
{
    Str newValue = Str::FromText(value, valueLength);
    int32_t pair;
    if (Search(key, keyLength, pair)) {
        // A repeated key replaces the earlier value, so the last line in the script wins.
        pairs.Set(2 * pair + 1, newValue);
        return;
    }
    Str both[2] = {Str::FromText(key, keyLength), newValue};
    // Key and value go in with one call, at the place the failed search found, which keeps the
    // array even and sorted.
    pairs.Insert(2 * pair, both, 2);
}

void FillInstallContext()
{
    // Built aside and stored at the end, so a failure leaves the context as it was.
    InstallContext next = gInstall;
    // Any value at all turns detection on, even "no"; otherwise the current language stays. The
    // result is kept local because gUiLanguage changes only at the end.
    int32_t language = !ScriptSetting<ScriptKeyId::DetectLang>().IsEmpty() ? DetectedLanguage() : gUiLanguage;
    next.program64Bit = IsWanted(ScriptSetting<ScriptKeyId::Program64Bit>());
    // Without administrator rights the default folder lies in the user's own application data,
    // matching perUser below.
    Str base = next.isAdmin ? AllUsersFolder(next.program64Bit) : LocalAppDataFolder();

    next.programName = ScriptSetting<ScriptKeyId::Name>();
    next.exeFile = ScriptSetting<ScriptKeyId::ExeFile>();
    next.copyright = ScriptSetting<ScriptKeyId::Copyright>();
    next.licenceEntry = ScriptSetting<ScriptKeyId::Licence>();
    next.installDir = Str::Concat(base, next.programName);
    next.startMenuShortcut = ScriptSetting<ScriptKeyId::StartMenuShortcut>();
    next.desktopShortcut = ScriptSetting<ScriptKeyId::DesktopShortcut>();
    next.sendToShortcut = ScriptSetting<ScriptKeyId::SendToShortcut>();
    next.runAfterInstall = ScriptSetting<ScriptKeyId::RunAfterInstall>();
    next.title = ScriptSetting<ScriptKeyId::Title>();
    // The folder keeps the name of the script's main key: the Polish name is for display only.
    if (language == kPolish) {
        OverrideWith(next.programName, ScriptSetting<ScriptKeyId::NamePl>());
        OverrideWith(next.copyright, ScriptSetting<ScriptKeyId::CopyrightPl>());
        OverrideWith(next.licenceEntry, ScriptSetting<ScriptKeyId::LicencePl>());
        OverrideWith(next.title, ScriptSetting<ScriptKeyId::TitlePl>());
    }
    next.wantStartMenuShortcut = IsWanted(next.startMenuShortcut);
    next.wantDesktopShortcut = IsWanted(next.desktopShortcut);
    next.wantSendToShortcut = IsWanted(next.sendToShortcut);
    next.wantRunAfterInstall = IsWanted(next.runAfterInstall);
    next.perUser = !next.isAdmin;
    next.offerAllUsers = !next.isAdmin;
    Str preferShared = ScriptSetting<ScriptKeyId::PreferShared>();
    // A missing key leaves the preference on; just "no", in any case, turns it off.
    next.preferShared = preferShared.IsEmpty() || _wcsicmp(preferShared.Text(), L"no") != 0;

    gInstall = next;
    gUiLanguage = language;
}

void LoadSettings()
{
    PayloadArchive::Open();
    InstallScript::Parse(PayloadArchive::ReadText(L"install.script"));
    FillInstallContext();
}

// Separators and colons are looked for across the whole name before CheckEntryName runs, so they
// get their own faults even when the name has another one. An empty name passes as None, so a
// caller that needs a name must test for that itself.
ProgramNameFault CheckProgramName(const Str& name)
{
    const wchar_t* text = name.Text();
    int32_t length = name.Length();
    for (int32_t i = 0; i < length; i++) {
        if (text[i] == L'\\' || text[i] == L'/')
            return ProgramNameFault::Separator;
        if (text[i] == L':')
            return ProgramNameFault::Colon;
    }
    if (length == 0)
        return ProgramNameFault::None;
    using ArchiveFormat::EntryNameCheck;
    switch (ArchiveFormat::CheckEntryName(reinterpret_cast<const char16_t*>(text), uint32_t(length))) {
        case EntryNameCheck::Ok:
            return ProgramNameFault::None;
        case EntryNameCheck::DotComponent:
            return ProgramNameFault::DotName;
        case EntryNameCheck::DeviceName:
            return ProgramNameFault::DeviceName;
        case EntryNameCheck::TrailingDotOrBlank:
            return ProgramNameFault::TrailingDotOrBlank;
        // Every other result of CheckEntryName is reported as a bad character.
        default:
            return ProgramNameFault::BadCharacter;
    }
}

ProgramNameCheck CheckProgramNames()
{
    ProgramNameCheck check;
    // With the Polish interface the display name may differ from the script's main name, which
    // names the folder, so both are checked. The first faulty one is returned together with its
    // fault.
    for (const Str& name : {gInstall.programName, ScriptSetting<ScriptKeyId::Name>()}) {
        check.fault = CheckProgramName(name);
        if (check.fault != ProgramNameFault::None) {
            check.name = name;
            return check;
        }
    }
    return check;
}
