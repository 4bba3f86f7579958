#pragma once
#include "core/Error.h"
#include "core/Str.h"

// The one sentence that tells the user about an error, in the current language; null for the
// out-of-memory codes 8 and 14.
Str ErrorMessage(const Error& error);
// Why a registry key could not be created or written, in the current language: the system's code
// worded for a key, never null.
Str KeyErrorMessage(int32_t code);
