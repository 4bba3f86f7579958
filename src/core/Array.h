#pragma once
#include <stdint.h>
#include "core/Str.h"

// Reference-counted arrays: a handle is one pointer to a header {data, count, capacity, refcount};
// null is an empty array without a block. Copying a handle shares the array; arrays are changed
// only through the one handle that owns them. Bad indexes raise IndexError, an exhausted heap
// MemoryError.

// The growth rule: the new capacity for n elements of size s with header overhead h
// (8 for arrays whose elements live in a block of their own, 24 for inline arrays). The quarter
// rule serves copies of values, the fine rule gaps opened for the caller to fill.
enum class GrowthRule { Quarter, Fine };
int32_t GrowCapacity(int32_t needed, int32_t elementSize, int32_t headerOverhead, GrowthRule rule);

struct ArrayHeader {
    void* data;
    int32_t count;
    int32_t capacity;
    int32_t refcount;
};

// An array of Str, elements in a block of their own.
class StrArray {
public:
    StrArray() noexcept : header(nullptr) {}
    StrArray(const StrArray& other) noexcept;
    StrArray(StrArray&& other) noexcept : header(other.header) { other.header = nullptr; }
    StrArray& operator=(const StrArray& other) noexcept;
    StrArray& operator=(StrArray&& other) noexcept;
    ~StrArray() { Release(); }

    // Replaces the handle by a new empty array.
    void Create();
    int32_t Count() const noexcept { return header ? header->count : 0; }
    // A new reference to element index.
    Str At(int32_t index) const;
    // Inserts references to n texts before position index (0 <= index <= count).
    void Insert(int32_t index, const Str* texts, int32_t n);
    void Append(const wchar_t* text, int32_t length = -1);
    void Append(const Str& text) { Insert(Count(), &text, 1); }
    void Remove(int32_t index, int32_t n = 1);
    // Swaps two elements in place; used by sorts.
    void Swap(int32_t a, int32_t b);
    // Replaces element index by another text.
    void Set(int32_t index, const Str& text);
    int32_t IndexOfIgnoreCase(const Str& text) const noexcept;
    void Release() noexcept;
    int32_t Capacity() const noexcept { return header ? header->capacity : 0; }
    int32_t RefCount() const noexcept { return header ? header->refcount : 0; }
    // The elements in place, null for an array without elements.
    const Str* Data() const noexcept { return header ? static_cast<const Str*>(header->data) : nullptr; }

private:
    ArrayHeader* header;
};

// Inline arrays of plain values (bytes, UTF-16 units, pointers): the elements follow the header
// in one block, so growing replaces the block.
template <typename T>
class InlineArray {
public:
    InlineArray() noexcept : header(nullptr) {}
    InlineArray(const InlineArray& other) noexcept;
    InlineArray(InlineArray&& other) noexcept : header(other.header) { other.header = nullptr; }
    InlineArray& operator=(const InlineArray& other) noexcept;
    InlineArray& operator=(InlineArray&& other) noexcept;
    ~InlineArray() { Release(); }

    void Create();
    int32_t Count() const noexcept { return header ? header->count : 0; }
    int32_t Capacity() const noexcept { return header ? header->capacity : 0; }
    T* Data() noexcept { return header ? static_cast<T*>(header->data) : nullptr; }
    const T* Data() const noexcept { return header ? static_cast<const T*>(header->data) : nullptr; }
    T At(int32_t index) const;
    // Inserts copies of n values before position (quarter rule).
    void Insert(int32_t position, const T* values, int32_t n);
    void Append(const T& value) { Insert(Count(), &value, 1); }
    // Opens n elements at position for the caller to fill (fine rule); returns their address.
    T* OpenGap(int32_t position, int32_t n);
    void Remove(int32_t position, int32_t n = 1);
    // A larger size opens a gap at the end, a smaller one removes the tail.
    void Resize(int32_t size);
    // The position of the first element equal to value, or -1.
    int32_t IndexOf(const T& value) const noexcept;
    void Release() noexcept;

private:
    ArrayHeader* header;
};

using ByteArray = InlineArray<uint8_t>;
using CharArray = InlineArray<wchar_t>;
using PtrArray = InlineArray<void*>;

// Arrays of small records (layout-group children, registered classes), elements in a block of
// their own. Records move bytewise, are copied when appended and destroyed when removed, so a
// record may hold a Str.
template <typename T>
class RecordArray {
public:
    RecordArray() noexcept : header(nullptr) {}
    RecordArray(const RecordArray&) = delete;
    RecordArray& operator=(const RecordArray&) = delete;
    ~RecordArray() { Release(); }

    int32_t Count() const noexcept { return header ? header->count : 0; }
    T& operator[](int32_t index);
    const T& operator[](int32_t index) const;
    // Appends one record (quarter rule, one element at a time).
    void Append(const T& value);
    // Opens n zeroed records at position (fine rule); returns their address.
    T* OpenGap(int32_t position, int32_t n);
    void Remove(int32_t position, int32_t n = 1);
    void Release() noexcept;

private:
    ArrayHeader* header;
};

#include "core/ArrayImpl.h"
