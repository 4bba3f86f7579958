#include "gui/ElasticGroup.h"

#include <stdint.h>
#include <algorithm>

namespace {

// Serves collapsed items and freshly added entries. Minimum equals maximum, so HasRoom is false
// for it.
constexpr ::SizeLimits kNoLimits = {0, 0, 0, 0};

// This helper and the next three let the layout be written once: along is the width in a
// horizontal group and the height in a vertical one, across is the other.
int32_t MinAlong(const ::SizeLimits& l, bool horizontal)
{
    return horizontal ? l.minWidth : l.minHeight;
}

int32_t MaxAlong(const ::SizeLimits& l, bool horizontal)
{
    return horizontal ? l.maxWidth : l.maxHeight;
}

int32_t MinAcross(const ::SizeLimits& l, bool horizontal)
{
    return horizontal ? l.minHeight : l.minWidth;
}

int32_t MaxAcross(const ::SizeLimits& l, bool horizontal)
{
    return horizontal ? l.maxHeight : l.maxWidth;
}

// Also keeps RoomRatio from dividing by zero: its callers test this first, so a weight of 0 never
// reaches the division.
bool HasRoom(const ElasticGroup::Entry& e, bool horizontal)
{
    return e.weight != 0 && MaxAlong(e.limits, horizontal) > MinAlong(e.limits, horizontal);
}

// Spare room per unit of weight; the placing order hands out room in ascending order of it.
int64_t RoomRatio(const ElasticGroup::Entry& e, bool horizontal)
{
    // Widened before subtracting, since the product below can exceed 32 bits. A room of 100 gives
    // 100 at the strong weight 10000 and 1000000 at the weak weight 1, so weak stretchers usually
    // sort last.
    int64_t room = int64_t(MaxAlong(e.limits, horizontal)) - MinAlong(e.limits, horizontal);
    return room * 10000 / e.weight;
}

// Links the children that are not collapsed into the placing order: entries without room first,
// then ascending room per weight; equal ratios keep child order. Returns the first, -1 for none.
int32_t LinkPlacingOrder(RecordArray<ElasticGroup::Entry>& children, bool horizontal)
{
    for (int32_t i = 0; i < children.Count(); i++) {
        children[i].nextInOrder = -1;
        children[i].size = 0;
    }
    int32_t head = -1;
    for (int32_t i = 0; i < children.Count(); i++) {
        ElasticGroup::Entry& e = children[i];
        if (e.child->IsCollapsed())
            continue;
        const bool room = HasRoom(e, horizontal);
        const int64_t ratio = room ? RoomRatio(e, horizontal) : 0;
        int32_t previous = -1;
        int32_t current = head;
        while (current != -1) {
            const ElasticGroup::Entry& c = children[current];
            if (HasRoom(c, horizontal) && (!room || RoomRatio(c, horizontal) > ratio))
                break;
            previous = current;
            current = c.nextInOrder;
        }
        e.nextInOrder = current;
        if (previous == -1)
            head = i;
        else
            children[previous].nextInOrder = i;
    }
    return head;
}

// Gives every child that is not collapsed its size along the axis: its minimum and, in the placing
// order, its weight's share of what is left of length after the gaps, up to its maximum. Returns
// the room that no child could take.
int64_t MeasureAlong(RecordArray<ElasticGroup::Entry>& children, bool horizontal, int32_t length, int32_t gap)
{
    const int32_t head = LinkPlacingOrder(children, horizontal);
    int64_t minSum = 0, weightSum = 0;
    int32_t gaps = 0;
    for (int32_t i = head; i != -1; i = children[i].nextInOrder) {
        minSum += MinAlong(children[i].limits, horizontal);
        weightSum += children[i].weight;
        if (i != head)
            gaps += gap;
    }

    int64_t available = int64_t(length) - gaps;
    for (int32_t i = head; i != -1; i = children[i].nextInOrder) {
        ElasticGroup::Entry& e = children[i];
        const int32_t minimum = MinAlong(e.limits, horizontal);
        const int32_t maximum = MaxAlong(e.limits, horizontal);
        int64_t size = minimum;
        if (weightSum > 0) {
            int64_t share = (available - minSum) * e.weight / weightSum;
            size = std::min<int64_t>(std::max<int64_t>(share, 0) + minimum, maximum);
        }
        e.size = int32_t(size);
        available -= size;
        minSum -= minimum;
        weightSum -= e.weight;
    }
    return available;
}

// How far the children move along a horizontal group to take their alignment in the spare room.
int32_t AlignmentOffset(int32_t align, int64_t spare)
{
    if (align == kAlignEnd)
        return int32_t(spare);
    if (align == kAlignCenter)
        return int32_t(spare / 2);
    return 0;
}

// Puts the children that are not collapsed one after another from start, gap apart, each as long
// as it was measured and as wide as inner across.
void ArrangeAlong(RecordArray<ElasticGroup::Entry>& children, bool horizontal, const Rect& inner,
                  int32_t start, int32_t gap)
{
    int32_t position = start;
    bool first = true;
    for (int32_t i = 0; i < children.Count(); i++) {
        Control* child = children[i].child;
        if (child->IsCollapsed())
            continue;
        if (!first)
            position += gap;
        first = false;
        const int32_t size = children[i].size;
        Rect placed = horizontal ? Rect{position, inner.top, position + size, inner.bottom}
                                 : Rect{inner.left, position, inner.right, position + size};
        child->SetBounds(placed);
        position += size;
    }
}

}  // namespace

ElasticGroup::ElasticGroup(bool horizontalAxis, ControlGroup* parent)
    : EntryGroup(parent, 0, kControlWindowless)
{
    horizontal = horizontalAxis ? 1 : 0;
    CreateControlWindow(this, L"Elastic Group", 0, 0);
    Show();
}

ElasticGroup::~ElasticGroup()
{
    DeleteChildren();
}

void ElasticGroup::Show()
{
    if (visible)
        return;
    ControlGroup::Show();
    for (int32_t i = 0; i < children.Count(); i++) {
        Control* child = children[i].child;
        // A collapsed child stays hidden until its owner uncollapses and shows it.
        if (!child->IsCollapsed())
            child->Show();
    }
}

void ElasticGroup::ShowNoActivate()
{
    Show();
}

void ElasticGroup::Hide()
{
    if (!visible)
        return;
    ControlGroup::Hide();
    for (int32_t i = 0; i < children.Count(); i++)
        children[i].child->Hide();
}

::SizeLimits ElasticGroup::SizeLimits()
{
    if (IsCollapsed())
        return kNoLimits;
    const bool h = horizontal != 0;
    for (int32_t i = 0; i < children.Count(); i++) {
        Control* child = children[i].child;
        ::SizeLimits limits = child->IsCollapsed() ? kNoLimits : child->SizeLimits();
        children[i].limits = limits;
    }

    const int32_t gap = Scale(spacing);
    int32_t minAlong = 0, maxAlong = 0, minAcross = 0, maxAcross = 0;
    int32_t counted = 0;
    for (int32_t i = 0; i < children.Count(); i++) {
        const Entry& e = children[i];
        if (e.child->IsCollapsed())
            continue;
        minAlong += MinAlong(e.limits, h);
        maxAlong += MaxAlong(e.limits, h);
        minAcross = std::max(minAcross, MinAcross(e.limits, h));
        // An unbounded weak stretcher does not make the whole group unbounded across.
        if (!(MaxAcross(e.limits, h) >= kNoSizeLimit && e.child->HasWeakStretch()))
            maxAcross = std::max(maxAcross, MaxAcross(e.limits, h));
        if (counted > 0) {
            minAlong += gap;
            maxAlong += gap;
        }
        counted++;
    }
    maxAlong = std::max(maxAlong, minAlong);
    maxAcross = std::max(maxAcross, minAcross);

    const int32_t marginWidth = 2 * Scale(marginX);
    const int32_t marginHeight = 2 * Scale(marginY);
    if (h) {
        return {minAlong + marginWidth, minAcross + marginHeight, maxAlong + marginWidth,
                maxAcross + marginHeight};
    }
    return {minAcross + marginWidth, minAlong + marginHeight, maxAcross + marginWidth,
            maxAlong + marginHeight};
}

void ElasticGroup::SetBounds(const Rect& r)
{
    const bool h = horizontal != 0;
    const int32_t mx = Scale(marginX);
    const int32_t my = Scale(marginY);
    const int32_t gap = Scale(spacing);
    const Rect inner = {r.left + mx, r.top + my, r.right - mx, r.bottom - my};
    const int64_t spare = MeasureAlong(children, h, h ? inner.Width() : inner.Height(), gap);
    int32_t start = h ? inner.left : inner.top;
    if (h && spare > 0)
        start += AlignmentOffset(align, spare);
    ArrangeAlong(children, h, inner, start, gap);
}

void ElasticGroup::AddChild(Control* child)
{
    // The weight is fixed here; a later change in HasWeakStretch does not reach the entry.
    const int32_t weight = child->HasWeakStretch() ? kWeakWeight : kStrongWeight;
    children.Append(Entry{child, weight, -1, 0, kNoLimits});
}
