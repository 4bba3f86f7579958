#pragma once
#include <stdint.h>
#include "core/Array.h"
#include "core/Str.h"

// Values found by name in constant time, names compared as TextEqualsIgnoreCase compares them (and
// so as StrArray::IndexOfIgnoreCase does): the lists of thousands of files are de-duplicated and
// searched without comparing each name with every other. The first value stored under a name stays.
class NameIndex {
public:
    // Stores value under name unless an equal name holds one already; true when it was stored.
    bool Add(const Str& name, int32_t value);
    // The value stored under a name equal to the text, or -1.
    int32_t Find(const wchar_t* text, int32_t length) const;
    bool Contains(const Str& name) const { return Find(name.Text(), name.Length()) >= 0; }
    int32_t Count() const noexcept { return names.Count(); }
    // The stored names in the order they were added.
    const StrArray& Names() const noexcept { return names; }
    void Release() noexcept;

private:
    // The slot of name in the table: its own, or the empty one where it would go.
    int32_t SlotOf(const wchar_t* text, int32_t length, uint32_t hash) const;
    void Grow();

    StrArray names;
    InlineArray<uint32_t> hashes;
    InlineArray<int32_t> values;
    // Open addressing over a power-of-two table: 0 is empty, otherwise a name's number plus one.
    InlineArray<int32_t> slots;
};
