#pragma once
#include <stdint.h>
#include "core/Str.h"

// One argument of StrFormat. Slots that hold no argument are all-zero (kind 0).
struct FormatArg {
    int32_t kind;  // 0 undefined, 1 text, 2 integer, 3 real
    const wchar_t* text;
    int32_t textLength;
    int32_t integer;
    double real;

    static FormatArg Text(const wchar_t* text, int32_t length);
    static FormatArg Text(const Str& text);
    static FormatArg Int(int32_t value);
    static FormatArg Real(double value);

    // Code units of the argument's text form.
    static int32_t Size(const FormatArg& argument);
    // Writes the text form at position and advances it; room is what is left of the output.
    static void StrArg(const FormatArg& argument, wchar_t* output, int32_t& position, int32_t room);
};

// "[]" stands for the next argument, "[[" for one "[". At most five arguments.
Str StrFormat(const wchar_t* format, const FormatArg& a1 = {}, const FormatArg& a2 = {},
              const FormatArg& a3 = {}, const FormatArg& a4 = {}, const FormatArg& a5 = {});
int32_t StrFormatSize(const wchar_t* format, const FormatArg* arguments);
// The writing pass: fills output, which has room for length units and a terminator.
void StrFormatWrite(const wchar_t* format, const FormatArg* arguments, wchar_t* output, int32_t length);

uint32_t ToLowerChar(int32_t codePoint);
uint32_t ToUpperChar(int32_t codePoint);
bool TextEqualsIgnoreCase(const wchar_t* a, int32_t lengthA, const wchar_t* b, int32_t lengthB);
// A hash under which texts equal by TextEqualsIgnoreCase collide.
uint32_t HashIgnoringCase(const wchar_t* text, int32_t length);
// Ordering of keys: -1 less, 1 greater, 0 equal (CompareStringW, user locale, ignoring case).
int CompareKeys(const wchar_t* a, int32_t lengthA, const wchar_t* b, int32_t lengthB);
