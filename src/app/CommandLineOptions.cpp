#include "core/Win32.h"
#include "app/CommandLineOptions.h"
#include <wchar.h>
#include "app/AppTexts.h"
#include "app/MainFlow.h"
#include "core/AppContext.h"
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
bool IsFullPath(const Str& folder)
{
    const wchar_t* p = folder.Text();
    bool drive = folder.Length() >= 3 && iswalpha(p[0]) && p[1] == L':' && (p[2] == L'\\' || p[2] == L'/');
    bool server = folder.Length() >= 3 && p[0] == L'\\' && p[1] == L'\\';
    return drive || server;
}

// The rest of the line after "/D=", without the blanks at its end and without the quotes around
// the folder or the whole argument, which a deployment recipe may add although the folder needs
// none.
Str FolderOf(const wchar_t* argument)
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

void ChooseScope(CommandLineOptions& options, InstallScope scope, const Str& argument)
{
    if (options.scope != InstallScope::Script && options.scope != scope)
        NoteBad(options, argument);
    options.scope = scope;
}

void ReadSwitch(CommandLineOptions& options, const Str& argument)
{
    if (argument.EqualsIgnoreCase(L"/S")) {
        options.silent = true;
    } else if (argument.EqualsIgnoreCase(L"/?")) {
        options.help = true;
    } else if (argument.EqualsIgnoreCase(L"/ALLUSERS")) {
        ChooseScope(options, InstallScope::AllUsers, argument);
    } else if (argument.EqualsIgnoreCase(L"/CURRENTUSER")) {
        ChooseScope(options, InstallScope::CurrentUser, argument);
    } else if (StartsWithIgnoreCase(argument.Text(), L"/LOG=") && argument.Length() > 5) {
        options.logFile = Str::FromText(argument.Text() + 5);
    } else {
        NoteBad(options, argument);
    }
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
    // The splitting wants a program's name before the arguments.
    Str program = Str::FromText(L"setup ");
    options.arguments = SplitCommandLine(Str::Concat(program, options.switches).Text());
    if (IsUpdateCommand(options.arguments))
        return options;

    const wchar_t* folderSwitch = FindFolderSwitch(rest);
    Str before = Str::FromText(rest, folderSwitch ? int32_t(folderSwitch - rest) : -1);
    StrArray switches = SplitCommandLine(Str::Concat(program, before).Text());
    for (int32_t i = 0; i < switches.Count(); i++)
        ReadSwitch(options, switches.At(i));
    if (folderSwitch) {
        options.folder = FolderOf(folderSwitch);
        if (!IsFullPath(options.folder) ||
            wmemchr(options.folder.Text(), L'"', size_t(options.folder.Length())))
            NoteBad(options, Str::FromText(folderSwitch));
    }
    return options;
}

Str UsageText()
{
    return Str::FromText(kUsage.Text());
}
