/*
 * Turns a requested width and height into layout limits, each axis on its own: a fixed length
 * becomes an equal minimum and maximum, an open one runs from 0 to kNoSizeLimit.
 */
#include "gui/Space.h"

namespace {

void LimitsOf(int32_t length, int32_t dpi, int32_t& minimum, int32_t& maximum)
{
    // Tested before scaling, because kAny is -1 and MulDiv would treat it as a length.
    if (length == Space::kAny) {
        minimum = 0;
        maximum = kNoSizeLimit;
        return;
    }
    // At 144 dpi, 8 units become 12 pixels.
    minimum = maximum = MulDiv(length, dpi, 96);
}

}  // namespace

Space::Space(ControlGroup* parent) : Control(parent, 0, kControlWindowless)
{
    CreateControlWindow(this, L"Space Control", 0, 0);
}

Space::Space(ControlGroup* parent, int32_t spaceWidth, int32_t spaceHeight)
    : Control(parent, 0, kControlWindowless)
{
    width = spaceWidth;
    height = spaceHeight;
    scaleWithDpi = true;
    CreateControlWindow(this, L"Space Control", 0, 0);
}

::SizeLimits Space::SizeLimits()
{
    const int32_t dpi = scaleWithDpi ? Dpi() : 96;
    ::SizeLimits limits;
    LimitsOf(width, dpi, limits.minWidth, limits.maxWidth);
    LimitsOf(height, dpi, limits.minHeight, limits.maxHeight);
    return limits;
}

bool Space::HasWeakStretch()
{
    return true;
}
