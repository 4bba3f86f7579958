#pragma once
// The version of Tarnwell's own programs, as their file properties show it.
#define TARNWELL_VERSION_NUMBERS 1, 0, 0, 0
#define TARNWELL_VERSION_TEXT "1.0.0"
