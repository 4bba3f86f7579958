#pragma once
#include "core/Win32.h"
#include <stdint.h>

// The toolkit's plain geometry records, in pixels unless a caller says 96-dpi units.
struct Point {
    int32_t x;
    int32_t y;
};

struct Rect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;

    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    RECT ToRECT() const { return RECT{left, top, right, bottom}; }
    static Rect From(const RECT& r) { return Rect{r.left, r.top, r.right, r.bottom}; }
};

// What a control accepts: minimum and maximum width and height; kNoSizeLimit means unbounded.
constexpr int32_t kNoSizeLimit = 10000;

struct SizeLimits {
    int32_t minWidth;
    int32_t minHeight;
    int32_t maxWidth;
    int32_t maxHeight;
};
