#include "core/Array.h"
#include <stdlib.h>
#include <string.h>
#include <new>
#include "core/Error.h"

int32_t GrowCapacity(int32_t needed, int32_t elementSize, int32_t headerOverhead, GrowthRule rule)
{
    if (needed < 0 || elementSize <= 0 || headerOverhead < 0)
        throw IndexError();
    int64_t bytes = int64_t(needed) * elementSize + headerOverhead;
    int64_t granule = 16;
    if (bytes > 16) {
        int64_t limit = rule == GrowthRule::Quarter ? bytes / 4 : bytes / 128;
        while (granule <= limit)
            granule *= 2;
    }
    int64_t rounded = (bytes + granule - 1) / granule * granule;
    if (rounded > 0x7FFFFFFF)
        throw MemoryError();
    return int32_t((rounded - headerOverhead) / elementSize);
}

namespace ArrayBlocks {

void* AllocateZeroed(int32_t bytes)
{
    void* block = calloc(1, bytes > 0 ? size_t(bytes) : 1);
    if (!block)
        throw MemoryError();
    return block;
}

int32_t CountAfterInsert(int32_t count, int32_t n)
{
    if (n > 0x7FFFFFFF - count)
        throw MemoryError();
    return count + n;
}

void CheckPosition(int32_t position, int32_t n, int32_t count)
{
    if (position < 0 || position > count || n < 0)
        throw IndexError();
}

void CheckRange(const ArrayHeader* header, int32_t position, int32_t n)
{
    if (!header || position < 0 || n < 0 || position > header->count || n > header->count - position)
        throw IndexError();
}

void RemoveElements(ArrayHeader* header, int32_t position, int32_t n, int32_t elementSize)
{
    CheckRange(header, position, n);
    uint8_t* data = static_cast<uint8_t*>(header->data);
    memmove(data + size_t(position) * elementSize, data + size_t(position + n) * elementSize,
            size_t(header->count - position - n) * elementSize);
    header->count -= n;
}

namespace {

ArrayHeader* NewSeparateHeader()
{
    ArrayHeader* fresh = static_cast<ArrayHeader*>(AllocateZeroed(sizeof(ArrayHeader)));
    fresh->refcount = 1;
    return fresh;
}

uintptr_t Address(const void* p)
{
    // Pointers into unrelated blocks have no guaranteed order in C++, so InlineInsert compares
    // them as integers.
    return reinterpret_cast<uintptr_t>(p);
}

// An insertion of n elements at position, checked: the count after it and, in bytes, what stays
// before the gap, the gap and what moves behind it.
struct Insertion {
    int32_t newCount;
    size_t before;
    size_t gap;
    size_t after;
};

Insertion MeasureInsertion(const ArrayHeader* header, int32_t position, int32_t n, int32_t elementSize)
{
    int32_t count = header ? header->count : 0;
    CheckPosition(position, n, count);
    return {CountAfterInsert(count, n), size_t(position) * elementSize, size_t(n) * elementSize,
            size_t(count - position) * elementSize};
}

}  // namespace

ArrayHeader* InlineCreate()
{
    ArrayHeader* fresh = static_cast<ArrayHeader*>(AllocateZeroed(sizeof(ArrayHeader)));
    // The elements start right behind the header. Capacity stays 0 from the zero fill, so the
    // first real insertion moves to a larger block.
    fresh->data = fresh + 1;
    fresh->refcount = 1;
    return fresh;
}

void* InlineInsert(ArrayHeader*& header, int32_t position, const void* values, int32_t n, int32_t elementSize,
                   GrowthRule rule)
{
    const auto [newCount, before, gap, after] = MeasureInsertion(header, position, n, elementSize);
    if (!header || newCount > header->capacity) {
        int32_t capacity = GrowCapacity(newCount, elementSize, 24, rule);
        ArrayHeader* fresh =
            static_cast<ArrayHeader*>(AllocateZeroed(int32_t(sizeof(ArrayHeader)) + capacity * elementSize));
        uint8_t* target = reinterpret_cast<uint8_t*>(fresh + 1);
        fresh->data = target;
        fresh->count = newCount;
        fresh->capacity = capacity;
        fresh->refcount = 1;
        if (header) {
            const uint8_t* old = static_cast<const uint8_t*>(header->data);
            memcpy(target, old, before);
            memcpy(target + before + gap, old + before, after);
        }
        // The old block is still alive here, so the values may come from it.
        if (values)
            memcpy(target + before, values, gap);
        InlineRelease(header);
        header = fresh;
        return target + before;
    }
    uint8_t* data = static_cast<uint8_t*>(header->data);
    memmove(data + before + gap, data + before, after);
    header->count = newCount;
    if (values) {
        // Values taken from the moved part of this array now lie n elements further on.
        uintptr_t moved = Address(data + before);
        uintptr_t end = Address(data + before + after);
        uintptr_t source = Address(values);
        size_t low = source < moved ? (moved - source < gap ? moved - source : gap) : 0;
        memmove(data + before, values, low);
        if (low < gap) {
            const uint8_t* rest = static_cast<const uint8_t*>(values) + low;
            if (Address(rest) >= moved && Address(rest) < end)
                rest += gap;
            memmove(data + before + low, rest, gap - low);
        }
    }
    return data + before;
}

void InlineRelease(ArrayHeader*& header) noexcept
{
    if (header && --header->refcount == 0)
        free(header);
    header = nullptr;
}

void* SeparateOpenGap(ArrayHeader*& header, int32_t position, int32_t n, int32_t elementSize, GrowthRule rule)
{
    const auto [newCount, before, gap, after] = MeasureInsertion(header, position, n, elementSize);
    ArrayHeader* target = header ? header : NewSeparateHeader();
    uint8_t* data = static_cast<uint8_t*>(target->data);
    if (newCount > target->capacity) {
        int32_t capacity;
        uint8_t* grown;
        try {
            capacity = GrowCapacity(newCount, elementSize, 8, rule);
            grown = static_cast<uint8_t*>(AllocateZeroed(capacity * elementSize));
        } catch (...) {
            if (target != header)
                free(target);
            throw;
        }
        if (data) {
            memcpy(grown, data, before);
            memcpy(grown + before + gap, data + before, after);
        }
        free(data);
        target->data = grown;
        target->capacity = capacity;
        data = grown;
    } else if (n > 0) {
        memmove(data + before + gap, data + before, after);
        memset(data + before, 0, gap);
    }
    target->count = newCount;
    header = target;
    return data + before;
}

void SeparateFree(ArrayHeader* header) noexcept
{
    // The records must be destroyed beforehand, as RecordArray::Release does. The reference count
    // is not consulted, since a RecordArray cannot be copied.
    free(header->data);
    free(header);
}

}  // namespace ArrayBlocks

namespace {

// A new reference in a raw slot of an element block.
void PlaceCopy(Str* slot, const Str& text)
{
    // Constructed rather than assigned: the slot may still hold the bytes of a reference that has
    // moved on, and assignment would treat them as a live old value.
    new (slot) Str(text);
}

}  // namespace

StrArray::StrArray(const StrArray& other) noexcept : header(other.header)
{
    if (header)
        header->refcount++;
}

StrArray& StrArray::operator=(const StrArray& other) noexcept
{
    if (other.header)
        other.header->refcount++;
    Release();
    header = other.header;
    return *this;
}

StrArray& StrArray::operator=(StrArray&& other) noexcept
{
    // Without this test a self-move would release the array and leave the handle null. Otherwise
    // the reference changes hands and the count stays the same.
    if (this != &other) {
        Release();
        header = other.header;
        other.header = nullptr;
    }
    return *this;
}

void StrArray::Create()
{
    // Allocated before the release, so a MemoryError leaves the old array in the handle.
    ArrayHeader* fresh = ArrayBlocks::NewSeparateHeader();
    Release();
    header = fresh;
}

Str StrArray::At(int32_t index) const
{
    if (!header || index < 0 || index >= header->count)
        throw IndexError();
    return static_cast<Str*>(header->data)[index];
}

void StrArray::Insert(int32_t index, const Str* texts, int32_t n)
{
    int32_t count = Count();
    ArrayBlocks::CheckPosition(index, n, count);
    int32_t newCount = ArrayBlocks::CountAfterInsert(count, n);
    ArrayHeader* target = header;
    if (!target)
        target = ArrayBlocks::NewSeparateHeader();
    Str* elements = static_cast<Str*>(target->data);
    if (newCount > target->capacity) {
        int32_t capacity;
        Str* grown;
        try {
            capacity = GrowCapacity(newCount, sizeof(Str), 8, GrowthRule::Quarter);
            grown = static_cast<Str*>(ArrayBlocks::AllocateZeroed(capacity * int32_t(sizeof(Str))));
        } catch (...) {
            if (target != header)
                free(target);
            throw;
        }
        // The old references move bytewise; only the inserted ones are counted. The old block
        // stays readable until the end, so texts may come from this very array.
        if (elements) {
            memcpy(static_cast<void*>(grown), elements, size_t(index) * sizeof(Str));
            memcpy(static_cast<void*>(grown + index + n), elements + index,
                   size_t(count - index) * sizeof(Str));
        }
        for (int32_t i = 0; i < n; i++)
            PlaceCopy(grown + index + i, texts[i]);
        free(elements);
        target->data = grown;
        target->capacity = capacity;
    } else if (n > 0) {
        memmove(static_cast<void*>(elements + index + n), elements + index,
                size_t(count - index) * sizeof(Str));
        // A text taken from the moved part of this array is now n places further on.
        for (int32_t i = 0; i < n; i++) {
            const Str* source = texts + i;
            if (source >= elements + index && source < elements + count)
                source += n;
            PlaceCopy(elements + index + i, *source);
        }
    }
    target->count = newCount;
    header = target;
}

void StrArray::Append(const wchar_t* text, int32_t length)
{
    Str element = Str::FromText(text, length);
    Insert(Count(), &element, 1);
}

void StrArray::Remove(int32_t index, int32_t n)
{
    ArrayBlocks::CheckRange(header, index, n);
    Str* elements = static_cast<Str*>(header->data);
    for (int32_t i = index + n - 1; i >= index; i--)
        elements[i].Release();
    memmove(static_cast<void*>(elements + index), elements + index + n,
            size_t(header->count - index - n) * sizeof(Str));
    header->count -= n;
}

void StrArray::Swap(int32_t a, int32_t b)
{
    if (!header || a < 0 || b < 0 || a >= header->count || b >= header->count)
        throw IndexError();
    Str* elements = static_cast<Str*>(header->data);
    Str held = static_cast<Str&&>(elements[a]);
    elements[a] = static_cast<Str&&>(elements[b]);
    elements[b] = static_cast<Str&&>(held);
}

void StrArray::Set(int32_t index, const Str& text)
{
    if (!header || index < 0 || index >= header->count)
        throw IndexError();
    static_cast<Str*>(header->data)[index] = text;
}

int32_t StrArray::IndexOfIgnoreCase(const Str& text) const noexcept
{
    const Str* elements = header ? static_cast<const Str*>(header->data) : nullptr;
    for (int32_t i = 0; i < Count(); i++)
        if (elements[i].EqualsIgnoreCase(text.Text(), text.Length()))
            return i;
    return -1;
}

void StrArray::Release() noexcept
{
    if (!header)
        return;
    if (--header->refcount == 0) {
        Str* elements = static_cast<Str*>(header->data);
        for (int32_t i = header->count - 1; i >= 0; i--)
            elements[i].Release();
        free(elements);
        free(header);
    }
    header = nullptr;
}
