#pragma once
#include <stdint.h>
#include "core/Win32.h"
#include "gui/Control.h"
#include "gui/EntryGroup.h"
#include "gui/Geometry.h"

// Where a horizontal group puts the room its children cannot take.
constexpr int32_t kAlignStart = 0;
constexpr int32_t kAlignCenter = 1;
constexpr int32_t kAlignEnd = 2;

// A child of an ElasticGroup, with what the group's layout keeps of it.
struct ElasticEntry {
    Control* child;  // owned
    int32_t weight;
    int32_t nextInOrder;  // index of the next entry in the placing order, -1 at the end
    int32_t size;         // assigned length along the axis
    ::SizeLimits limits;  // cached by the last SizeLimits
};

// A windowless group that stacks its children along one axis: margins around, gaps between, and
// spare room handed out by weight up to each child's maximum. Distances are 96-dpi units, scaled
// at every layout; the caller sets them after construction.
class ElasticGroup : public EntryGroup<ElasticEntry> {
public:
    // Stretch weights: a weak stretcher (Space) takes room only when nothing else can.
    static constexpr int32_t kWeakWeight = 1;
    static constexpr int32_t kStrongWeight = 10000;

    using Entry = ElasticEntry;

    ElasticGroup(bool horizontal, ControlGroup* parent);
    ~ElasticGroup() override;

    void Show() override;
    void ShowNoActivate() override;
    void Hide() override;
    // Places the children from the limits cached by the last SizeLimits.
    void SetBounds(const Rect& r) override;
    ::SizeLimits SizeLimits() override;
    void AddChild(Control* child) override;

    int32_t horizontal = 0;
    uint8_t reserved = 0;
    int32_t align = kAlignStart;
    int32_t spacing = 0;
    int32_t marginX = 0;
    int32_t marginY = 0;
};
