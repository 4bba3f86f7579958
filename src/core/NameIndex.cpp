/*
 * Maps names to values through a hash table that holds only numbers: names, hashes and values lie
 * in parallel arrays in the order of adding, and a slot leads into all three. Add and Find both go
 * through SlotOf, which probes from the hash until it meets the name or an empty slot. Add makes
 * room first, so that such an empty slot exists.
 */
#include "core/NameIndex.h"
#include <string.h>
#include "core/Format.h"

bool NameIndex::Add(const Str& name, int32_t value)
{
    // Keeps at least half the slots empty: with 16 slots the ninth name gives 18 > 16 and doubles
    // the table.
    if (2 * (Count() + 1) > slots.Count())
        Grow();
    uint32_t hash = HashIgnoringCase(name.Text(), name.Length());
    int32_t slot = SlotOf(name.Text(), name.Length(), hash);
    if (slots.Data()[slot] != 0)
        return false;
    names.Append(name);
    hashes.Append(hash);
    values.Append(value);
    slots.Data()[slot] = names.Count();
    return true;
}

int32_t NameIndex::Find(const wchar_t* text, int32_t length) const
{
    // Before the first Add there are no slots, and SlotOf would have nothing to probe.
    if (Count() == 0)
        return -1;
    int32_t slot = SlotOf(text, length, HashIgnoringCase(text, length));
    int32_t number = slots.Data()[slot];
    return number == 0 ? -1 : values.Data()[number - 1];
}

void NameIndex::Release() noexcept
{
    names.Release();
    hashes.Release();
    values.Release();
    slots.Release();
}

int32_t NameIndex::SlotOf(const wchar_t* text, int32_t length, uint32_t hash) const
{
    const int32_t* table = slots.Data();
    uint32_t mask = uint32_t(slots.Count() - 1);
    const Str* stored = names.Data();
    for (uint32_t slot = hash & mask;; slot = (slot + 1) & mask) {
        int32_t number = table[slot];
        if (number == 0)
            return int32_t(slot);
        const Str& name = stored[number - 1];
        if (hashes.Data()[number - 1] == hash &&
            TextEqualsIgnoreCase(name.Text(), name.Length(), text, length))
            return int32_t(slot);
    }
}

// The stored hashes place every name again; no name is folded twice.
void NameIndex::Grow()
{
    int32_t size = slots.Count() == 0 ? 16 : 2 * slots.Count();
    InlineArray<int32_t> table;
    table.Resize(size);
    memset(table.Data(), 0, size_t(size) * sizeof(int32_t));
    uint32_t mask = uint32_t(size - 1);
    for (int32_t number = 1; number <= Count(); number++) {
        uint32_t slot = hashes.Data()[number - 1] & mask;
        while (table.Data()[slot] != 0)
            slot = (slot + 1) & mask;
        table.Data()[slot] = number;
    }
    slots = static_cast<InlineArray<int32_t>&&>(table);
}
