#pragma once
#include "core/Language.h"
#include "install/InstallProgress.h"

// Everything the installer's windows show, Polish beside English.
// Laid out by hand, so that no sentence is broken where the column ends.
// clang-format off

// Titles; "[]" stands for the program name.
inline constexpr UiText kErrorTitle = {L"Błąd - Tarnwell", L"Error - Tarnwell"};
// The gap is last in Polish and first in English, so the name has to be filled in, not appended.
inline constexpr UiText kLicenceTitle = {L"Licencja programu []", L"[] Licence"};
inline constexpr UiText kElevationTitle = {L"Uruchom jako administrator", L"Run as administrator"};

// The main window.
inline constexpr UiText kFolderLabel = {L"&Katalog docelowy instalacji:", L"Install &directory:"};
inline constexpr UiText kBrowseButton = {L"&Przeglądaj...", L"&Browse..."};
inline constexpr UiText kShortcutsLabel = {L"Utwórz skróty:", L"Create shortcuts:"};
inline constexpr UiText kStartMenuCheck = {L"w Menu &Start", L"in the &Start Menu"};
// Polish "&Nie instaluj" has the N.
inline constexpr UiText kDesktopCheck = {L"na P&ulpicie", L"&on Desktop"};
// Polish "P&ulpicie" has the u.
inline constexpr UiText kRunAfterCheck = {
    L"Uruchom p&rogram po instalacji",
    L"&Run the program after installation"};
inline constexpr UiText kInstallButton = {L"    &Instaluj    ", L"    &Install    "};
inline constexpr UiText kAllUsersButton = {
    L"Instalator dla &wszystkich użytkowników",
    L"Installer for &all users"};
inline constexpr UiText kLicenceButton = {L"&Licencja", L"&Licence"};
inline constexpr UiText kExitButton = {L"&Nie instaluj", L"&Exit"};
// Exit's label while the files are copied: it stops the copy and takes back what was written.
inline constexpr UiText kCancelButton = {L"&Anuluj", L"&Cancel"};
// Under the folder: "[]" stands for the space the installation needs, then for the space free.
inline constexpr UiText kSpaceLine = {
    L"Wymagane miejsce: []    Dostępne miejsce: []",
    L"Space required: []    Space available: []"};
inline constexpr UiText kSpaceRequired = {L"Wymagane miejsce: []", L"Space required: []"};
inline constexpr UiText kFolderDialogPrompt = {
    L"Wybierz katalog docelowy instalacji.",
    L"Select the installation destination directory"};

// Messages and questions of the main window.
inline constexpr UiText kInstallFailed = {L"Nieudana instalacja.", L"Failed installation"};
inline constexpr UiText kConfirmCancel = {
    L"Chcesz zrezygnować z instalacji programu?",
    L"Do you want to cancel the program installation?"};
inline constexpr ButtonList kYesNoButtons = {{L"+&Tak|-&Nie", L"+&Yes|-&No"}, {Choice::Yes, Choice::No}};

// The credit line in the grey band at the bottom of the main window.
inline constexpr UiText kCreditLine = {L"Instalator Tarnwell", L"Tarnwell installer"};

// The licence window.
inline constexpr UiText kCloseTip = {L"Naciśnij, aby zamknąć okno.", L"Closes the window."};

// The elevated relaunch.
inline constexpr UiText kRightsRequired = {
    L"Wymagane uprawnienia administratora.",
    L"Administrator rights required"};
inline constexpr UiText kRelaunchFailed = {L"Nieudane uruchomienie procesu.", L"Failed to start new process"};
// clang-format on
