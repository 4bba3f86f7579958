#include "core/Win32.h"
#include "uninstall/UninstallAlerts.h"
#include "core/Format.h"
#include "core/Language.h"
#include "gui/AlertDialog.h"
#include "gui/ErrorReport.h"

namespace {

// Longer lists are cut here so that the alert still fits the screen.
constexpr int32_t kListedItems = 15;

const UiText kUninstaller = {L"Deinstalator", L"Uninstaller"};
const UiText kTitle = {L"Odinstalowanie programu []", L"Uninstall []"};
const UiText kConfirm = {L"Czy usunąć program [] ze wszystkimi jego składnikami?",
                         L"Remove [] and all of its components?"};
const UiText kUserFiles = {L"Te pliki mogą zawierać Twoje dane:\n\n[]\n\nCzy usunąć je również?",
                           L"These files may hold your own data:\n\n[]\n\nRemove them too?"};
const UiText kLocked = {
    L"Nie mogę usunąć \"[]\".\nJest używany przez inny program albo nie masz prawa go usunąć.\n\n"
    L"Zamknij ten program i wybierz Ponów albo wybierz Pomiń.",
    L"Cannot remove \"[]\".\nIt is in use by another program, or you may not delete it.\n\n"
    L"Close that program and choose Retry, or choose Skip."};
const UiText kRefused = {
    L"Nie mogę odinstalować programu: plik danych deinstalacji jest nieprawidłowy.\n[]\n\n"
    L"Nic nie zostało usunięte.",
    L"The program cannot be uninstalled: its uninstall data file is not valid.\n[]\n\n"
    L"Nothing was removed."};
const UiText kRemoved = {L"Program [] został usunięty.", L"[] has been removed."};
const UiText kRemovedButSome = {L"Program [] został usunięty, ale tego nie udało się usunąć:\n\n[]",
                                L"[] has been removed, but these could not be removed:\n\n[]"};
const UiText kMore = {L"... i [] innych", L"... and [] more"};
const UiText kKept = {L"Zgodnie z Twoim wyborem zostały zachowane:\n\n[]",
                      L"As you chose, these were kept:\n\n[]"};
const UiText kNoDataFile = {
    L"Nie podano pliku danych deinstalacji.\n"
    L"Uruchom deinstalację z listy zainstalowanych programów.",
    L"No uninstall data file was given.\n"
    L"Start the uninstallation from the list of installed programs."};
const UiText kNeedsRights = {L"Usunięcie programu wymaga uprawnień administratora.",
                             L"Removing the program needs administrator rights."};
const UiText kRelaunchFailed = {L"Nie udało się uruchomić deinstalatora z uprawnieniami administratora.",
                                L"The uninstaller could not be started with administrator rights."};
constexpr ButtonList kYesNo = {{L"+&Tak|-&Nie", L"+&Yes|-&No"}, {Choice::Yes, Choice::No}};
// No is the default and the way out: Enter, Escape and the close box keep the user's data, only
// Yes removes it.
constexpr ButtonList kYesOrKeep = {{L"&Tak|+-&Nie", L"&Yes|+-&No"}, {Choice::Yes, Choice::No}};
constexpr ButtonList kRetrySkip = {{L"+&Ponów|-Po&miń", L"+&Retry|-&Skip"}, {Choice::Retry, Choice::Skip}};

struct FaultText {
    DataFault fault;
    UiText text;
};

// Searched by fault, so the order is free. Each fault except None has an entry; one added to
// DataFault without a text here would leave the refusal without a reason. The texts for a missing
// name or folder have no "[]" because there is nothing to quote.
const FaultText kFaults[] = {
    {DataFault::NoName, {L"Nie podaje nazwy programu.", L"It names no program."}},
    {DataFault::BadName,
     {L"Nazwa programu nie jest poprawną nazwą pliku: []",
      L"The program's name is not a valid file name: []"}},
    {DataFault::NoFolder, {L"Nie podaje katalogu instalacji.", L"It names no installation folder."}},
    {DataFault::FolderForm,
     {L"Katalog instalacji nie jest pełną ścieżką: []", L"The installation folder is not a full path: []"}},
    {DataFault::FolderIsRoot,
     {L"Katalog instalacji jest katalogiem głównym dysku: []",
      L"The installation folder is the root of a drive: []"}},
    {DataFault::ProtectedFolder,
     {L"Katalog instalacji jest katalogiem systemu albo użytkownika: []",
      L"The installation folder is a folder of the system or of the user: []"}},
    {DataFault::FolderIsLink,
     {L"Katalog instalacji jest dowiązaniem do innego miejsca: []",
      L"The installation folder is a link to another place: []"}},
    {DataFault::DataFileElsewhere,
     {L"Plik danych nie leży w katalogu instalacji: []",
      L"The data file is not in the installation folder: []"}},
    {DataFault::BadItem,
     {L"Ta pozycja nie leży wewnątrz katalogu instalacji: []",
      L"This item does not lie inside the installation folder: []"}},
};

Str FaultMessage(const DataCheck& check)
{
    for (const FaultText& entry : kFaults)
        if (entry.fault == check.fault)
            return StrFormat(entry.text.Text(), FormatArg::Text(check.subject));
    return Str();
}

}  // namespace

// With 20 items the text has 15 names and then "... and 5 more"; with exactly 15 there is no
// closing line. An empty list gives an empty text.
Str ListForMessage(const StrArray& items)
{
    Str text = Str::FromText(L"");
    int32_t shown = items.Count() < kListedItems ? items.Count() : kListedItems;
    for (int32_t i = 0; i < shown; i++) {
        // The line break goes before each name but the first, so the text does not end with an
        // empty line.
        if (i > 0)
            text.Append(L"\n", 1);
        text.Append(items.At(i));
    }
    if (shown < items.Count()) {
        text.Append(L"\n", 1);
        text.Append(StrFormat(kMore.Text(), FormatArg::Int(items.Count() - shown)));
    }
    return text;
}

UninstallAlerts::UninstallAlerts() : title(Str::FromText(kUninstaller.Text())) {}

Choice UninstallAlerts::Ask(const Str& message, const ButtonList& buttonList, AlertIcon icon)
{
    return buttonList.ChoiceAt(
        AlertDialog::Run(nullptr, message.Text(), title.Text(), buttonList.texts.Text(), icon));
}

void UninstallAlerts::Tell(const Str& message, AlertIcon icon)
{
    AlertDialog::Run(nullptr, message.Text(), title.Text(), L"+OK", icon);
}

bool UninstallAlerts::ConfirmUninstall(const Str& name)
{
    title = StrFormat(kTitle.Text(), FormatArg::Text(name));
    return Ask(StrFormat(kConfirm.Text(), FormatArg::Text(name)), kYesNo, AlertIcon::Question) == Choice::Yes;
}

bool UninstallAlerts::ConfirmUserFiles(const StrArray& files)
{
    Str message = StrFormat(kUserFiles.Text(), FormatArg::Text(ListForMessage(files)));
    return Ask(message, kYesOrKeep, AlertIcon::Question) == Choice::Yes;
}

bool UninstallAlerts::RetryLocked(const Str& path)
{
    return Ask(StrFormat(kLocked.Text(), FormatArg::Text(path)), kRetrySkip, AlertIcon::Warning) ==
           Choice::Retry;
}

void UninstallAlerts::ReportUnreadable(const Error& error)
{
    ShowError(title.Text(), nullptr, error);
}

void UninstallAlerts::ReportRefused(const DataCheck& check)
{
    Tell(StrFormat(kRefused.Text(), FormatArg::Text(FaultMessage(check))), AlertIcon::Error);
}

void UninstallAlerts::ReportResult(const Str& name, const StrArray& remaining, const StrArray& kept)
{
    Str message = remaining.Count() == 0 ? StrFormat(kRemoved.Text(), FormatArg::Text(name))
                                         : StrFormat(kRemovedButSome.Text(), FormatArg::Text(name),
                                                     FormatArg::Text(ListForMessage(remaining)));
    if (kept.Count() > 0) {
        message.Append(L"\n\n", 2);
        message.Append(StrFormat(kKept.Text(), FormatArg::Text(ListForMessage(kept))));
    }
    Tell(message, remaining.Count() == 0 ? AlertIcon::Information : AlertIcon::Warning);
}

void UninstallAlerts::ReportNoDataFile()
{
    Tell(Str::FromText(kNoDataFile.Text()), AlertIcon::Error);
}

void UninstallAlerts::ReportRelaunchFailure(bool refused)
{
    Tell(Str::FromText(refused ? kNeedsRights.Text() : kRelaunchFailed.Text()), AlertIcon::Error);
}

void UninstallAlerts::ReportFailure(const Error& error)
{
    ShowError(title.Text(), nullptr, error);
}
