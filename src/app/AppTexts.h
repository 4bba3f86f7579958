#pragma once
#include "core/Language.h"

// The titles of the reports of a failed start, Polish beside English: the process entry's, for a
// failure before the main flow runs, and the main flow's.
inline constexpr UiText kEntryFailed = {L"Nieudane uruchomienie Tarnwell.", L"Tarnwell failed to start."};
inline constexpr UiText kStartFailed = {L"Nieudane uruchomienie programu Tarnwell.",
                                        L"Tarnwell failed to start"};
