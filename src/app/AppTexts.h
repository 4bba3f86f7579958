#pragma once
#include "core/Language.h"

// The titles of the reports of a failed start, Polish beside English: the process entry's, for a
// failure before the main flow runs, and the main flow's.
// Laid out by hand, so that no sentence is broken where the column ends.
// clang-format off
inline constexpr UiText kEntryFailed = {L"Nieudane uruchomienie Tarnwell.", L"Tarnwell failed to start."};
inline constexpr UiText kStartFailed = {
    L"Nieudane uruchomienie programu Tarnwell.",
    L"Tarnwell failed to start"};

// What the start tells about the command line, before the list of switches; "[]" stands for the
// argument.
inline constexpr UiText kBadSwitch = {
    L"Nieznany lub błędny przełącznik: []\n\n",
    L"Unknown or malformed switch: []\n\n"};
inline constexpr UiText kAllUsersOnly = {
    L"Ten instalator instaluje program tylko dla wszystkich użytkowników.",
    L"This installer installs for all users only."};
// "[]" stands for the program name.
inline constexpr UiText kAlreadyRunning = {
    L"Instalacja programu [] już trwa.",
    L"The installation of [] is already running."};
// "[]" stands for the program name.
inline constexpr UiText kNeeds64BitWindows = {
    L"Program [] wymaga 64-bitowego systemu Windows; w 32-bitowym systemie nie można go zainstalować.",
    L"[] needs 64-bit Windows; it cannot be installed on 32-bit Windows."};
// /?: the switches and the exit codes.
inline constexpr UiText kUsage = {
    L"Przełączniki (wielkość liter bez znaczenia):\n"
    L"/S – instalacja bez okien, z ustawieniami skryptu\n"
    L"/D=katalog – katalog docelowy; ostatni, bez cudzysłowów\n"
    L"/ALLUSERS – instalacja dla wszystkich użytkowników\n"
    L"/CURRENTUSER – instalacja dla bieżącego użytkownika\n"
    L"--UPDATE katalog – odświeżenie plików instalacji w katalogu, bez okna; w cudzysłowie, gdy zawiera spacje\n"
    L"/ALLOWDOWNGRADE – zgoda na zastąpienie nowszej wersji starszą\n"
    L"/ALLOWSHAREDFOLDER – zgoda na instalację dla wszystkich użytkowników w istniejącym katalogu, który mogą zmieniać inni użytkownicy\n"
    L"/RUN – uruchomienie programu po instalacji bez okna (/S, --UPDATE)\n"
    L"/LOG=plik – zapis przebiegu do pliku (UTF-8)\n"
    L"/? – ta pomoc\n\n"
    L"Kody wyjścia: 0 zainstalowano, 1 przerwane przez użytkownika, 2 błędny wiersz poleceń, "
    L"3 uszkodzony instalator, 4 nieudana instalacja (wycofana), 5 trwa inna instalacja, "
    L"6 brak uprawnień administratora, 7 zainstalowana jest nowsza wersja (nic nie zrobiono), "
    L"8 katalog --UPDATE nie zawiera instalacji programu (nic nie zrobiono), "
    L"9 w tym katalogu nie wolno instalować albo mogą go zmieniać inni użytkownicy (nic nie zrobiono), "
    L"10 za mało miejsca na dysku (nic nie zrobiono), "
    L"12 program wymaga 64-bitowego systemu Windows (nic nie zrobiono).",
    L"Switches (in any case):\n"
    L"/S – install without any window, with the script's choices\n"
    L"/D=folder – the destination; the last switch, without quotes\n"
    L"/ALLUSERS – install for all users\n"
    L"/CURRENTUSER – install for the current user\n"
    L"--UPDATE folder – refresh the files of the installation in the folder, without a window; in quotes when it holds blanks\n"
    L"/ALLOWDOWNGRADE – let an older version replace a newer one\n"
    L"/ALLOWSHAREDFOLDER – install for all users into an existing folder that other users can change\n"
    L"/RUN – start the program after an installation without a window (/S, --UPDATE)\n"
    L"/LOG=file – write the course of the installation to a file (UTF-8)\n"
    L"/? – this help\n\n"
    L"Exit codes: 0 installed, 1 cancelled by the user, 2 bad command line, 3 damaged installer, "
    L"4 installation failed (rolled back), 5 another installation running, "
    L"6 administrator rights refused or not available, 7 a newer version is installed (nothing done), "
    L"8 the --UPDATE folder holds no installation of the program (nothing done), "
    L"9 the folder may not be an installation folder, or other users can change it (nothing done), "
    L"10 not enough space on the disk (nothing done), 12 the program needs 64-bit Windows (nothing done)."};

// The log's account of a relaunch with administrator rights; "[]" stands for the copy's exit code.
inline constexpr UiText kRelaunching = {
    L"uruchamianie kopii z uprawnieniami administratora",
    L"starting a copy with administrator rights"};
inline constexpr UiText kCopyEnded = {L"kopia zakończona kodem []", L"the copy ended with code []"};

// The start of the installed program at the end; "[]" stands for the program file.
inline constexpr UiText kProgramStarted = {L"uruchomiono program []", L"started the program []"};
inline constexpr UiText kProgramNotStarted = {
    L"Nie udało się uruchomić zainstalowanego programu.",
    L"The installed program could not be started."};
inline constexpr UiText kProgramNoDesktop = {
    L"program nie zostanie uruchomiony: instalator działa z uprawnieniami administratora, a nie ma powłoki pulpitu, która uruchomiłaby go bez nich",
    L"the program is not started: the installer runs with administrator rights and there is no desktop shell to start it without them"};
// clang-format on
