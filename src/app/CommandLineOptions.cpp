#include "core/Win32.h"
#include "app/CommandLineOptions.h"
#include <wchar.h>
#include "app/AppTexts.h"
#include "core/AppContext.h"
#include "files/Path.h"
#include "windows/Elevation.h"

namespace {

bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t';
}

const wchar_t* SkipBlanks(const wchar_t* p)
{
    while (IsBlank(*p))
        p++;
    return p;
}

// The program's name ends at its closing quote, or unquoted at the first blank, as
// CommandLineToArgvW reads it.
const wchar_t* SkipProgramName(const wchar_t* line)
{
    const wchar_t* p = line;
    if (*p == L'"') {
        p++;
        while (*p && *p != L'"')
            p++;
        if (*p)
            p++;
    } else {
        while (*p && !IsBlank(*p))
            p++;
    }
    return SkipBlanks(p);
}

bool StartsWithIgnoreCase(const wchar_t* text, const wchar_t* prefix)
{
    return _wcsnicmp(text, prefix, wcslen(prefix)) == 0;
}

// Where the argument "/D=..." begins outside quotes; null when there is none. A caller that quotes
// every argument with blanks gives it as "/D=folder with blanks": the quote then begins it.
const wchar_t* FindFolderSwitch(const wchar_t* text)
{
    bool quoted = false;
    for (const wchar_t* p = text; *p; p++) {
        bool argumentStart = p == text || IsBlank(p[-1]);
        if (!quoted && argumentStart && StartsWithIgnoreCase(p, L"/D="))
            return p;
        if (!quoted && argumentStart && StartsWithIgnoreCase(p, L"\"/D="))
            return p;
        if (*p == L'"')
            quoted = !quoted;
    }
    return nullptr;
}

// A folder to install into names its drive or its server: a relative one would be installed below
// wherever the caller happens to stand, and registered so.
bool IsFullPath(const wchar_t* p, int32_t length)
{
    bool drive = length >= 3 && iswalpha(p[0]) && p[1] == L':' && (p[2] == L'\\' || p[2] == L'/');
    bool server = length >= 3 && p[0] == L'\\' && p[1] == L'\\';
    return drive || server;
}

bool IsFullPath(const Str& folder)
{
    return IsFullPath(folder.Text(), folder.Length());
}

bool HoldsQuote(const Str& text)
{
    return wmemchr(text.Text(), L'"', size_t(text.Length())) != nullptr;
}

// The rest of the line after "/D=", without the blanks at its end and without the quotes around
// the folder or the whole argument, which a deployment recipe may add although the folder needs
// none.
Str FolderFromSwitch(const wchar_t* argument)
{
    bool quotedArgument = *argument == L'"';
    const wchar_t* value = argument + (quotedArgument ? 4 : 3);
    int32_t length = int32_t(wcslen(value));
    while (length > 0 && IsBlank(value[length - 1]))
        length--;
    if (quotedArgument && length > 0 && value[length - 1] == L'"') {
        length--;
    } else if (length >= 2 && value[0] == L'"' && value[length - 1] == L'"') {
        value++;
        length -= 2;
    }
    return Str::FromText(value, length);
}

void NoteBad(CommandLineOptions& options, const Str& argument)
{
    if (options.badArgument.IsEmpty())
        options.badArgument = argument.IsEmpty() ? Str::FromText(L"\"\"") : argument;
}

// An update keeps the kind of the installation that it updates: a scope beside it is bad, as is the
// other scope beside one.
void ChooseScope(CommandLineOptions& options, InstallScope scope, const Str& argument)
{
    if (options.update || (options.scope != InstallScope::Script && options.scope != scope))
        NoteBad(options, argument);
    options.scope = scope;
}

constexpr int32_t kUpdateSwitchLength = 8;

// "--UPDATE" or "::UPDATE" in any case, as an argument of its own.
bool IsUpdateSwitchAt(const wchar_t* p, const wchar_t* end)
{
    return end - p >= kUpdateSwitchLength &&
           (_wcsnicmp(p, L"--UPDATE", kUpdateSwitchLength) == 0 ||
            _wcsnicmp(p, L"::UPDATE", kUpdateSwitchLength) == 0) &&
           (p + kUpdateSwitchLength == end || IsBlank(p[kUpdateSwitchLength]));
}

// Where the update switch begins outside quotes, before end; null when there is none.
const wchar_t* FindUpdateSwitch(const wchar_t* text, const wchar_t* end)
{
    bool quoted = false;
    for (const wchar_t* p = text; p < end; p++) {
        if (!quoted && (p == text || IsBlank(p[-1])) && IsUpdateSwitchAt(p, end))
            return p;
        if (*p == L'"')
            quoted = !quoted;
    }
    return nullptr;
}

// The folder after the update switch; returns where the switches go on. A quoted folder runs to the
// next quote, backslashes and all: no folder holds a quote, so "C:\App\" is the folder with its
// separator, where the usual splitting would read \" as a quote inside the argument and swallow
// the rest of the line. An unquoted folder runs to the next blank.
const wchar_t* ReadUpdateFolder(const wchar_t* p, const wchar_t* end, Str& folder)
{
    while (p < end && IsBlank(*p))
        p++;
    bool quoted = p < end && *p == L'"';
    const wchar_t* start = quoted ? p + 1 : p;
    const wchar_t* stop = start;
    while (stop < end && (quoted ? *stop != L'"' : !IsBlank(*stop)))
        stop++;
    folder = Str::FromText(start, int32_t(stop - start));
    return quoted && stop < end ? stop + 1 : stop;
}

void ReadUpdate(CommandLineOptions& options, const Str& argument, const Str& folder)
{
    if (options.update || options.scope != InstallScope::Script)
        NoteBad(options, argument);
    if (!IsFullPath(folder) || HoldsQuote(folder))
        NoteBad(options, folder);
    options.update = true;
    // A caller's "C:\App\" is the folder "C:\App" that the installation wrote into its data file.
    options.updateFolder = WithoutTrailingSeparator(folder);
}

void ReadSwitch(CommandLineOptions& options, const Str& argument)
{
    if (argument.EqualsIgnoreCase(L"/S"))
        options.silent = true;
    else if (argument.EqualsIgnoreCase(L"/?"))
        options.help = true;
    else if (argument.EqualsIgnoreCase(L"/ALLUSERS"))
        ChooseScope(options, InstallScope::AllUsers, argument);
    else if (argument.EqualsIgnoreCase(L"/CURRENTUSER"))
        ChooseScope(options, InstallScope::CurrentUser, argument);
    else if (StartsWithIgnoreCase(argument.Text(), L"/LOG=") && argument.Length() > 5)
        options.logFile = Str::FromText(argument.Text() + 5);
    else if (argument.EqualsIgnoreCase(L"/ALLOWDOWNGRADE"))
        options.allowDowngrade = true;
    else if (argument.EqualsIgnoreCase(L"/ALLOWSHAREDFOLDER"))
        options.allowSharedFolder = true;
    else if (argument.EqualsIgnoreCase(L"/RUN"))
        options.run = true;
    else
        NoteBad(options, argument);
}

// The switches of a part of the line, split as usual.
void ReadSwitches(CommandLineOptions& options, const wchar_t* text, const wchar_t* end)
{
    // The splitting wants a program's name before the arguments.
    Str line = Str::Concat(Str::FromText(L"setup "), Str::FromText(text, int32_t(end - text)));
    StrArray arguments = SplitCommandLine(line.Text());
    for (int32_t i = 0; i < arguments.Count(); i++)
        ReadSwitch(options, arguments.At(i));
}

// The folder of the update form is the one argument after the switch: an unquoted folder with
// blanks leaves the rest of its words to be read as switches, which they are not, rather than
// updating a folder that was only guessed. A second update switch is one of those.
void ReadSwitchesAndUpdate(CommandLineOptions& options, const wchar_t* text, const wchar_t* end)
{
    const wchar_t* update = FindUpdateSwitch(text, end);
    if (!update) {
        ReadSwitches(options, text, end);
        return;
    }
    ReadSwitches(options, text, update);
    Str argument = Str::FromText(update, kUpdateSwitchLength);
    Str folder;
    const wchar_t* after = ReadUpdateFolder(update + kUpdateSwitchLength, end, folder);
    if (folder.IsEmpty())
        NoteBad(options, argument);
    else
        ReadUpdate(options, argument, folder);
    ReadSwitches(options, after, end);
}

}  // namespace

CommandLineOptions ParseCommandLine(const wchar_t* line)
{
    CommandLineOptions options;
    const wchar_t* rest = SkipProgramName(line ? line : L"");
    size_t markerLength = wcslen(kElevatedCopyMarker);
    if (wcsncmp(rest, kElevatedCopyMarker, markerLength) == 0 &&
        (rest[markerLength] == 0 || IsBlank(rest[markerLength]))) {
        options.elevatedCopy = true;
        rest = SkipBlanks(rest + markerLength);
    }
    options.switches = Str::FromText(rest);

    const wchar_t* folderSwitch = FindFolderSwitch(rest);
    ReadSwitchesAndUpdate(options, rest, folderSwitch ? folderSwitch : rest + wcslen(rest));
    if (folderSwitch) {
        options.folder = FolderFromSwitch(folderSwitch);
        // An update stays in the folder of the installation that it updates.
        if (!IsFullPath(options.folder) || HoldsQuote(options.folder) || options.update)
            NoteBad(options, Str::FromText(folderSwitch));
    }
    return options;
}

Str UsageText()
{
    return Str::FromText(kUsage.Text());
}
