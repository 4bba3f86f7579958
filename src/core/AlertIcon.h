#pragma once

// The icon of an alert: the toolkit's alert dialog draws it, and the installation engine names it
// in its questions without knowing who shows them. Only the low three bits count; 5 to 7 show no
// icon.
enum class AlertIcon { None = 0, Warning = 1, Error = 2, Question = 3, Information = 4 };
