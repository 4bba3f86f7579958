#pragma once
#include "core/Language.h"
#include "install/InstallProgress.h"

// The two status lines of one moment of the installation.
struct StatusLines {
    UiText text;
    UiText detail;
};

// Everything the installation engine tells and asks its user.
// Laid out by hand, so that no sentence is broken where the column ends.
// clang-format off

// Status lines, in the order of the sequence: the line, then the detail under it.
inline constexpr StatusLines kStarting = {
    {L"Przygotowywanie instalacji, proszę czekać.", L"Initializing setup, please wait."},
    {L"", L""}};
inline constexpr StatusLines kIncomplete = {
    {L"Niekompletne dane instalacji.", L"Incomplete installation data."},
    {L"", L""}};
inline constexpr StatusLines kCreatingFolder = {
    {L"Tworzenie katalogu...", L"Creating directory..."},
    {L"", L""}};
inline constexpr StatusLines kFolderFailed = {
    {L"Tworzenie katalogu    NIEUDANE", L"Creating directory    FAILED"},
    {L"", L""}};
inline constexpr StatusLines kCopying = {
    {L"Kopiowanie plików...", L"Copying files..."},
    {L"", L""}};
inline constexpr StatusLines kCopied = {
    {L"Kopiowanie plików    WYKONANO", L"Copying files    SUCCESS"},
    {L"", L""}};
inline constexpr StatusLines kCreatingShortcuts = {
    {L"Kopiowanie plików    WYKONANO", L"Copying files    SUCCESS"},
    {L"Tworzenie skrótów...", L"Creating shortcuts..."}};
// The English lines are of one length, so that the two words stand one under the other.
inline constexpr StatusLines kDone = {
    {L"Kopiowanie plików    WYKONANO", L"Copying files       SUCCESS"},
    {L"Tworzenie skrótów    WYKONANO", L"Creating shortcuts  SUCCESS"}};
inline constexpr StatusLines kCleaning = {
    {L"Sprzątanie po nieudanej instalacji", L"Cleaning after a failed installation"},
    {L"", L""}};

// Messages of the checks before anything is written.
inline constexpr UiText kNoProgramName = {
    L"W pliku \"INSTALL.SCRIPT\" nie ma nazwy programu.",
    L"There is no program name in the \"INSTALL.SCRIPT\" file."};
inline constexpr UiText kNoExeFile = {
    L"W pliku \"INSTALL.SCRIPT\" nie ma nazwy pliku wykonywalnego.",
    L"There is no executable file name in the \"INSTALL.SCRIPT\" file."};
// "[]" stands for the program name, then for one of the reasons below.
inline constexpr UiText kBadProgramName = {
    L"Nazwa programu \"[]\" w pliku \"INSTALL.SCRIPT\" nie może być nazwą pliku: [].",
    L"The program name \"[]\" in the \"INSTALL.SCRIPT\" file cannot be a file name: []."};
inline constexpr UiText kNameHoldsSeparator = {
    L"zawiera ukośnik lub ukośnik wsteczny",
    L"it holds a backslash or a slash"};
inline constexpr UiText kNameIsDot = {L"to \".\" lub \"..\"", L"it is \".\" or \"..\""};
inline constexpr UiText kNameIsDevice = {L"to nazwa urządzenia", L"it is the name of a device"};
inline constexpr UiText kNameHoldsColon = {L"zawiera dwukropek", L"it holds a colon"};
inline constexpr UiText kNameHoldsBadCharacter = {
    L"zawiera znak niedozwolony w nazwach plików",
    L"it holds a character that file names may not hold"};
inline constexpr UiText kNameEndsWithDotOrBlank = {
    L"kończy się kropką lub spacją",
    L"it ends with a dot or a blank"};
// "[]" stands for the extension, then for one of the reasons below.
inline constexpr UiText kBadFileType = {
    L"Typ pliku \"[]\" w pliku \"INSTALL.SCRIPT\" nie może zostać przypisany programowi: [].",
    L"The file type \"[]\" in the \"INSTALL.SCRIPT\" file cannot be given to the program: []."};
inline constexpr UiText kTypeMalformed = {
    L"to nie jest rozszerzenie nazwy pliku (kropka, a po niej litery, cyfry, \"-\" lub \"_\")",
    L"it is no file name extension (a dot, then letters, digits, \"-\" or \"_\")"};
inline constexpr UiText kTypeProtected = {
    L"Windows go chroni, bo otwarcie takiego pliku uruchamia program",
    L"Windows protects it, as opening such a file runs a program"};
// "[]" stands for the folder as the script names it.
inline constexpr UiText kBadPathFolder = {
    L"Katalog \"[]\" do dopisania do PATH w pliku \"INSTALL.SCRIPT\" nie leży w katalogu instalacji.",
    L"The folder \"[]\" to add to PATH in the \"INSTALL.SCRIPT\" file does not lie in the installation folder."};
// The first "[]" stands for the folder, the second for the program's name.
inline constexpr UiText kNothingToUpdate = {
    L"Katalog\n[]\nnie zawiera instalacji programu [] do uaktualnienia.",
    L"The folder\n[]\nholds no installation of [] to update."};
// The first "[]" stands for the folder, the second for one of the reasons below.
inline constexpr UiText kRefusedFolder = {
    L"Nie można instalować w katalogu\n[]\n\n[].",
    L"Cannot install into the folder\n[]\n\n[]."};
inline constexpr UiText kFolderMissing = {L"Nie podano katalogu", L"No folder is given"};
inline constexpr UiText kFolderNotPlain = {
    L"To nie jest zwykła pełna ścieżka: ścieżka względna, ścieżka urządzenia, \"\\\\?\\\" lub \"\\\\.\\\", część \".\" lub \"..\" albo nazwa zakończona kropką lub spacją",
    L"It is not a plain full path: a relative path, a device path, \"\\\\?\\\" or \"\\\\.\\\", a \".\" or \"..\" part, or a name that ends with a dot or a blank"};
inline constexpr UiText kFolderIsRoot = {
    L"To katalog główny dysku lub udziału sieciowego",
    L"It is the root of a drive or of a network share"};
inline constexpr UiText kFolderProtected = {
    L"To katalog systemu Windows lub leżący w nim, katalog Program Files, profil użytkownika albo jeden z jego katalogów, albo katalog, który któryś z nich zawiera",
    L"It is the Windows folder or lies in it, it is a Program Files folder, a user's profile or one of its folders, or it holds one of them"};
// "[]" stands for the other program's name.
inline constexpr UiText kFolderOfAnotherProgram = {
    L"Jest w nim zainstalowany inny program: []",
    L"Another program is installed in it: []"};
inline constexpr UiText kFolderIsLink = {
    L"To dowiązanie lub punkt połączenia albo leży za takim",
    L"It is a symbolic link or a junction, or lies behind one"};
// "[]" stands for the installed version, the program's name and this installer's version.
inline constexpr UiText kNewerInstalled = {
    L"Zainstalowana jest wersja [] programu [], nowsza niż wersja [] tego instalatora.\n\n"
    L"Czy zainstalować starszą wersję w jej miejsce?",
    L"Version [] of [] is installed, which is newer than this installer's version [].\n\n"
    L"Install the older version over it?"};
// No is the default: an older version replaces a newer one only when the user says so.
inline constexpr ButtonList kDowngradeButtons = {{L"&Tak|+-&Nie", L"&Yes|+-&No"}, {Choice::Yes, Choice::No}};

// "[]" stands for the folder, the space free on its disk and the space the installation needs.
inline constexpr UiText kLowSpace = {
    L"Na dysku katalogu\n[]\njest [] wolnego miejsca, a instalacja potrzebuje [].\n\nKontynuować mimo to?",
    L"The disk of\n[]\nhas [] free, and the installation needs [].\n\nContinue anyway?"};
// "[]" stands for the folder.
inline constexpr UiText kSharedFolder = {
    L"Katalog\n"
    L"[]\n"
    L"mogą zmieniać także inni użytkownicy niż administratorzy. "
    L"Każdy z nich mógłby podmienić pliki programu, które uruchamiają administratorzy i pozostali użytkownicy.\n\n"
    L"Kontynuować mimo to?",
    L"Users other than administrators can change the folder\n"
    L"[]\n"
    L"Any of them could replace the program's files, which administrators and other users run.\n\n"
    L"Continue anyway?"};
// Cancel is the default: an installation that does not fit fails half-way, and one in a folder that
// others can change hands its programs to them.
inline constexpr ButtonList kContinueAnywayButtons = {{L"&Kontynuuj|+-&Anuluj", L"C&ontinue|+-&Cancel"},
                                                      {Choice::Continue, Choice::Cancel}};

// Messages.
inline constexpr UiText kInvalidDescription = {
    L"Nieprawidłowy opis instalacji.\nNie mogę zainstalować.",
    L"Invalid installation description.\nCan not install."};
// "[]" stands for the folder.
inline constexpr UiText kFolderNotCreated = {
    L"Nieudane tworzenie katalogu\n[]",
    L"Failed to create directory\n[]"};
// The first "[]" stands for the key, the second for the system's reason.
inline constexpr UiText kRegistrationFailed = {
    L"Nieudane dołączenie deinstalatora.\n[]\n\n[]",
    L"Failed to register the uninstall program.\n[]\n\n[]"};
inline constexpr UiText kInstalled = {
    L"Instalacja wykonana prawidłowo.",
    L"Installation completed successfully."};
// "[]" stands for the other installation's folder.
inline constexpr UiText kOtherInstallation = {
    L"Inny program o tej nazwie jest zainstalowany w katalogu\n"
    L"[]\n\n"
    L"Najpierw go odinstaluj albo wybierz jego katalog.",
    L"Another program of this name is installed in\n[]\n\nUninstall it first or choose its folder."};
// After a failure, followed by what went wrong.
inline constexpr UiText kRolledBack = {
    L"Nieudana instalacja programu.",
    L"The program could not be installed properly."};
inline constexpr UiText kCancelledRolledBack = {
    L"Instalacja została przerwana. Wszystko, co zdążyła zrobić, zostało cofnięte.",
    L"The installation was cancelled. Everything that it had done has been undone."};

// Questions of the copy: Retry or Cancel.
inline constexpr UiText kDiskFull = {
    L"Brak miejsca na dysku docelowym.\n\n"
    L"Możesz spróbować skasować niepotrzebne pliki i nacisnąć Ponów w celu ponowienia lub przerwać instalację naciskając Anuluj.",
    L"There is no space on the destination disk.\n\n"
    L"You can try to delete some unused files and press the Retry button or cancel installation by pressing the Cancel button."};
// "[]" stands for the destination.
inline constexpr UiText kInUse = {
    L"Plik \"[]\"\n"
    L"jest aktualnie używany, albo nie masz praw do zapisu w katalogu.\n\n"
    L"Proszę zamknąć wszystkie programy i nacisnąć Ponów w celu ponowienia lub przerwać instalację naciskając Anuluj.",
    L"The file \"[]\"\n"
    L"is currently in use, or you do not have write access to the directory.\n\n"
    L"Please close all programs and press the Retry button or cancel installation by pressing the Cancel button."};
inline constexpr ButtonList kRetryButtons = {{L"+&Ponów|-&Anuluj", L"+&Retry|-&Cancel"},
                                             {Choice::Retry, Choice::Cancel}};

// Questions of the shortcuts: go on without it, or Cancel.
inline constexpr UiText kStartMenuShortcutFailed = {
    L"Nieudane dodanie skrótu do Menu Start.\nKontynuować?",
    L"Failed to add a shortcut to the Start Menu.\nContinue installation?"};
inline constexpr UiText kDesktopShortcutFailed = {
    L"Nieudane dodanie skrótu na pulpicie.\nKontynuować?",
    L"Failed to add a shortcut to the Desktop.\nContinue installation?"};
// "&Cancel" has the C, as in the questions of the copy.
inline constexpr ButtonList kContinueButtons = {{L"+&Kontynuuj|-&Anuluj", L"+C&ontinue|-&Cancel"},
                                                {Choice::Continue, Choice::Cancel}};

// What stops the journal of an earlier run from being finished: "[]" stands for the journal, then
// the file or key, then the system's reason.
inline constexpr UiText kJournalUnfinished = {
    L"Nie można dokończyć dziennika instalacji\n[]\nz powodu\n[]\n\n[]",
    L"The installation journal\n[]\ncannot be finished because of\n[]\n\n[]"};
inline constexpr UiText kJournalThroughLink = {
    L"Katalog na drodze do pliku jest dowiązaniem lub punktem połączenia.",
    L"A folder on the way to it is a link or a junction."};
// "[]" stands for the journal, then for the record that no run of the program in the folder writes.
inline constexpr UiText kJournalRefused = {
    L"Dziennik instalacji\n"
    L"[]\n"
    L"nie pochodzi od instalacji tego programu w tym katalogu i nie zostanie wykonany. Odrzucony wpis:\n"
    L"[]",
    L"The installation journal\n"
    L"[]\n"
    L"was not written by an installation of this program in this folder and is not carried out. "
    L"Refused record:\n"
    L"[]"};

// "[]" stands for the folder where the journals are kept, then for one of the reasons below.
inline constexpr UiText kJournalPlaceRefused = {
    L"Nie można przechowywać dziennika instalacji w katalogu\n[]\n\n[]",
    L"The installation journal cannot be kept in the folder\n[]\n\n[]"};
inline constexpr UiText kPlaceIsLink = {
    L"Ten katalog lub katalog na drodze do niego jest dowiązaniem lub punktem połączenia.",
    L"It or a folder on the way to it is a link or a junction."};
inline constexpr UiText kPlaceIsShared = {
    L"Mogą go zmieniać inni użytkownicy. Administrator może go usunąć; zostanie wtedy utworzony na nowo.",
    L"Other users can change it. An administrator may delete it; it is then made anew."};

// The first "[]" stands for the path given with /LOG=, the second for one of the reasons below.
inline constexpr UiText kLogRefused = {
    L"Nie można zapisywać dziennika instalacji do\n[]\n\n[].",
    L"Cannot write the installation log to\n[]\n\n[]."};
inline constexpr UiText kLogIsDevice = {L"To urządzenie, a nie plik", L"It is a device, not a file"};
inline constexpr UiText kLogIsFolder = {
    L"To katalog; podaj nazwę pliku w nim",
    L"It is a folder; give the name of a file in it"};
inline constexpr UiText kLogIsLink = {
    L"To dowiązanie, punkt połączenia lub druga nazwa innego pliku",
    L"It is a symbolic link, a junction or a second name of another file"};
inline constexpr UiText kLogIsForeign = {
    L"Ten plik już istnieje i nie jest dziennikiem instalatora, więc nie zostanie zmieniony",
    L"The file exists and is not a log of an installer, so it is left as it is"};
// clang-format on
