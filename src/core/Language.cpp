/*
 * Holds the one language setting of the process, Polish until changed.
 */
#include "core/Language.h"

int32_t gUiLanguage = kPolish;
