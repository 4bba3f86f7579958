#include "gui/ButtonsBar.h"

#include <stdint.h>
#include <algorithm>
#include "gui/GdiObj.h"

ButtonsBar::ButtonsBar(ControlGroup* parent) : EntryGroup(parent, 0, kControlWindowless)
{
    CreateControlWindow(this, L"Buttons Bar", 0, 0);
    Show();
}

ButtonsBar::~ButtonsBar()
{
    DeleteChildren();
}

::SizeLimits ButtonsBar::SizeLimits()
{
    if (IsCollapsed())
        return {0, 0, 0, 0};
    DCRef dc;
    ObtainDC(dc);
    SIZE o = {10, 20};
    if (!GetTextExtentPoint32W(dc.Hdc(), L"O", 1, &o))
        o = {10, 20};
    const int32_t smallestWidth = 2 * o.cx;

    const int32_t gap = Scale(spacing);
    int32_t widthSum = 0, buttonHeight = 0, counted = 0;
    for (int32_t i = 0; i < children.Count(); i++) {
        Control* button = children[i].child;
        if (button->IsCollapsed())
            continue;
        ::SizeLimits limits = button->SizeLimits();
        Entry& e = children[i];
        e.width = std::max(limits.minWidth, smallestWidth);
        e.height = limits.minHeight;
        widthSum += e.width;
        buttonHeight = std::max(buttonHeight, e.height);
        if (counted > 0)
            widthSum += gap;
        counted++;
    }
    const int32_t width = widthSum + 2 * Scale(marginX);
    const int32_t height = buttonHeight + Scale(marginTop) + Scale(marginBottom);
    return {width, height, width, height};
}

void ButtonsBar::SetBounds(const Rect& r)
{
    const int32_t mx = Scale(marginX);
    const int32_t gap = Scale(spacing);
    const int32_t top = r.top + Scale(marginTop);
    const int32_t bottom = r.bottom - Scale(marginBottom);
    int32_t right = r.right - mx;
    for (int32_t i = children.Count() - 1; i >= 0; i--) {
        const Entry e = children[i];
        if (e.child->IsCollapsed())
            continue;
        Rect placed = {right - e.width, top, right, bottom};
        e.child->SetBounds(placed);
        right = placed.left - gap;
    }
}

void ButtonsBar::AddChild(Control* child)
{
    children.Append(Entry{child, 0, 0});
}
