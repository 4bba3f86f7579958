#pragma once
#include <stdint.h>
#include <new>
#include "core/Array.h"
#include "core/Error.h"

// The block work shared by every array kind, done on bytes so that the templates stay thin.
namespace ArrayBlocks {

// A zero-filled heap block; MemoryError when there is none.
void* AllocateZeroed(int32_t bytes);
// count + n, or MemoryError when that no longer fits.
int32_t CountAfterInsert(int32_t count, int32_t n);
// IndexError unless 0 <= position <= count and n >= 0.
void CheckPosition(int32_t position, int32_t n, int32_t count);
// IndexError unless [position, position + n) lies within the array; a null header fails too.
void CheckRange(const ArrayHeader* header, int32_t position, int32_t n);
// Closes the n elements at position bytewise; either placement, as both keep their elements in
// header->data.
void RemoveElements(ArrayHeader* header, int32_t position, int32_t n, int32_t elementSize);

// Inline placement. Makes room for n elements at position and returns its address; copies the
// n values there when values is given (they may be the array's own elements).
void* InlineInsert(ArrayHeader*& header, int32_t position, const void* values, int32_t n, int32_t elementSize,
                   GrowthRule rule);
ArrayHeader* InlineCreate();

// Separate placement: opens a zero-filled gap of n elements at position, moving the elements
// bytewise, and returns its address.
void* SeparateOpenGap(ArrayHeader*& header, int32_t position, int32_t n, int32_t elementSize,
                      GrowthRule rule);
void SeparateFree(ArrayHeader* header) noexcept;
void InlineRelease(ArrayHeader*& header) noexcept;

}  // namespace ArrayBlocks

template <typename T>
InlineArray<T>::InlineArray(const InlineArray& other) noexcept : header(other.header)
{
    if (header)
        header->refcount++;
}

template <typename T>
InlineArray<T>& InlineArray<T>::operator=(const InlineArray& other) noexcept
{
    if (other.header)
        other.header->refcount++;
    Release();
    header = other.header;
    return *this;
}

template <typename T>
InlineArray<T>& InlineArray<T>::operator=(InlineArray&& other) noexcept
{
    if (this != &other) {
        Release();
        header = other.header;
        other.header = nullptr;
    }
    return *this;
}

template <typename T>
void InlineArray<T>::Create()
{
    ArrayHeader* fresh = ArrayBlocks::InlineCreate();
    Release();
    header = fresh;
}

template <typename T>
T InlineArray<T>::At(int32_t index) const
{
    if (!header || index < 0 || index >= header->count)
        throw IndexError();
    return Data()[index];
}

template <typename T>
void InlineArray<T>::Insert(int32_t position, const T* values, int32_t n)
{
    ArrayBlocks::InlineInsert(header, position, values, n, sizeof(T), GrowthRule::Quarter);
}

template <typename T>
T* InlineArray<T>::OpenGap(int32_t position, int32_t n)
{
    return static_cast<T*>(
        ArrayBlocks::InlineInsert(header, position, nullptr, n, sizeof(T), GrowthRule::Fine));
}

template <typename T>
void InlineArray<T>::Remove(int32_t position, int32_t n)
{
    ArrayBlocks::RemoveElements(header, position, n, sizeof(T));
}

template <typename T>
void InlineArray<T>::Resize(int32_t size)
{
    if (size < 0)
        throw IndexError();
    int32_t count = Count();
    if (size > count)
        OpenGap(count, size - count);
    else if (size < count)
        Remove(size, count - size);
}

template <typename T>
int32_t InlineArray<T>::IndexOf(const T& value) const noexcept
{
    const T* elements = Data();
    for (int32_t i = 0; i < Count(); i++)
        if (elements[i] == value)
            return i;
    return -1;
}

template <typename T>
void InlineArray<T>::Release() noexcept
{
    ArrayBlocks::InlineRelease(header);
}

// Records are relocated bytewise and zero-filled when their room is opened; they are
// copy-constructed when appended and destroyed when removed, so a record may hold a Str.
template <typename T>
T& RecordArray<T>::operator[](int32_t index)
{
    if (!header || index < 0 || index >= header->count)
        throw IndexError();
    return static_cast<T*>(header->data)[index];
}

template <typename T>
const T& RecordArray<T>::operator[](int32_t index) const
{
    if (!header || index < 0 || index >= header->count)
        throw IndexError();
    return static_cast<const T*>(header->data)[index];
}

template <typename T>
void RecordArray<T>::Append(const T& value)
{
    // Copied first: value may be one of our own records, which growing moves.
    T copy(value);
    void* slot = ArrayBlocks::SeparateOpenGap(header, Count(), 1, sizeof(T), GrowthRule::Quarter);
    new (slot) T(static_cast<T&&>(copy));
}

template <typename T>
T* RecordArray<T>::OpenGap(int32_t position, int32_t n)
{
    return static_cast<T*>(ArrayBlocks::SeparateOpenGap(header, position, n, sizeof(T), GrowthRule::Fine));
}

template <typename T>
void RecordArray<T>::Remove(int32_t position, int32_t n)
{
    ArrayBlocks::CheckRange(header, position, n);
    T* records = static_cast<T*>(header->data);
    for (int32_t i = position + n - 1; i >= position; i--)
        records[i].~T();
    ArrayBlocks::RemoveElements(header, position, n, sizeof(T));
}

template <typename T>
void RecordArray<T>::Release() noexcept
{
    if (!header)
        return;
    T* records = static_cast<T*>(header->data);
    for (int32_t i = header->count - 1; i >= 0; i--)
        records[i].~T();
    ArrayBlocks::SeparateFree(header);
    header = nullptr;
}
