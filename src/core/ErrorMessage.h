#pragma once
#include "core/Error.h"
#include "core/Str.h"

// The one sentence that tells the user about an error, in the current language; null for the
// out-of-memory codes 8 and 14.
Str ErrorMessage(const Error& error);
