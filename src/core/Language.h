#pragma once
#include <stdint.h>

// The process-wide user-interface language: 21 selects the Polish texts everywhere, any other
// value (9 when detected) the English ones. It starts as Polish; only the installation script's
// "detect-lang" switches to the user's language. It lives in the core because every program of
// the toolkit (the installer and the uninstallers) speaks through it.
extern int32_t gUiLanguage;

constexpr int32_t kPolish = 21;
constexpr int32_t kEnglish = 9;

inline bool UsesPolish()
{
    return gUiLanguage == kPolish;
}

// The text of a Polish / English pair for the current language.
inline const wchar_t* Pick(const wchar_t* polish, const wchar_t* english)
{
    return UsesPolish() ? polish : english;
}

// A text of the user interface in both languages, Polish first. Each program and subsystem keeps
// its texts in one table of these.
struct UiText {
    const wchar_t* polish;
    const wchar_t* english;

    // The text for the current language.
    const wchar_t* Text() const { return Pick(polish, english); }
};
