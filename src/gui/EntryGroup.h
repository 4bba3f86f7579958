#pragma once
#include <stdint.h>
#include "core/Array.h"
#include "core/Str.h"
#include "gui/Control.h"
#include "gui/Geometry.h"

// A group that keeps each child in an entry of its own kind, in the order that they joined; the
// entry holds the child in its field child, and the group owns it. What such a group does over its
// children alike is done here; how they join, and with what else in their entries, is the group's.
// Each group deletes its children in its own destructor, with DeleteChildren: a destructor here
// would make the compiler keep a virtual table of this class in the program for each kind of entry.
template <typename Entry>
class EntryGroup : public ControlGroup {
public:
    using ControlGroup::ControlGroup;

    // The first answer that is not none, asking the children in order.
    Str TooltipTextAt(Point screenPoint) override
    {
        for (int32_t i = 0; i < children.Count(); i++) {
            Str text = children[i].child->TooltipTextAt(screenPoint);
            if (!text.IsNull())
                return text;
        }
        return Str();
    }

    // The first id that is not 0, asking the children in order.
    int32_t IdAt(Point screenPoint) override
    {
        for (int32_t i = 0; i < children.Count(); i++) {
            int32_t id = children[i].child->IdAt(screenPoint);
            if (id != 0)
                return id;
        }
        return 0;
    }

    // Drops the child's entry, if there is one, keeping the others in order.
    void RemoveChild(Control* child) override
    {
        for (int32_t i = 0; i < children.Count(); i++) {
            if (children[i].child == child) {
                children.Remove(i);
                return;
            }
        }
    }

    RecordArray<Entry> children;

protected:
    // Deletes the children, last first. The entry goes first, so the child's own RemoveChild finds
    // nothing left to do.
    void DeleteChildren()
    {
        while (children.Count() > 0) {
            int32_t last = children.Count() - 1;
            Control* doomed = children[last].child;
            children.Remove(last);
            delete doomed;
        }
        children.Release();
    }
};
