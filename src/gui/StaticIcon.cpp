#include "gui/StaticIcon.h"

StaticIcon::StaticIcon(ControlGroup* parent) : Control(parent, 0, kControlNoTabStop)
{
    CreateControlWindow(this, L"STATIC", SS_ICON, 0);
    Show();
}

void StaticIcon::SetBounds(const Rect& r)
{
    Rect placed = r;
    if (r.Width() > iconWidth) {
        placed.left = r.left + (r.Width() - iconWidth) / 2;
        placed.right = placed.left + iconWidth;
    }
    if (r.Height() > iconHeight)
        placed.bottom = placed.top + iconHeight;
    Control::SetBounds(placed);
}

::SizeLimits StaticIcon::SizeLimits()
{
    return {iconWidth, iconHeight, iconWidth, iconHeight};
}
