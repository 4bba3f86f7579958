#pragma once
#include <stdint.h>

// An immutable, reference-counted UTF-16 text: one pointer to a block {length, refcount,
// characters, terminator}. Null is the empty text; a block whose refcount is -1 is never counted
// or freed. Results are built in a temporary and stored only when complete, so a target may be
// built from its own characters and is left unchanged when an allocation fails.
class Str {
public:
    struct Block {
        int32_t length;
        int32_t refcount;
        wchar_t chars[1];
    };

    Str() noexcept : block(nullptr) {}
    Str(const Str& other) noexcept;
    Str(Str&& other) noexcept : block(other.block) { other.block = nullptr; }
    Str& operator=(const Str& other) noexcept;
    Str& operator=(Str&& other) noexcept;
    ~Str() { Release(); }

    // A new block of length n, refcount 1, characters undefined, terminator written.
    static Str Allocate(int32_t length);
    // A copy of the first length characters; -1 means up to the terminator; null text gives a
    // block of length 0.
    static Str FromText(const wchar_t* text, int32_t length = -1);
    static Str Concat(const wchar_t* a, int32_t lengthA, const wchar_t* b, int32_t lengthB);
    static Str Concat(const wchar_t* a, int32_t lengthA, const wchar_t* b, int32_t lengthB, const wchar_t* c,
                      int32_t lengthC);
    static Str Concat(const Str& a, const Str& b);
    // Joins a null-terminated list of at most 16 texts; 17 or more raise IndexError.
    static Str Join(const wchar_t* const* pieces);
    static Str FromUtf8(const uint8_t* bytes, int32_t count);
    static Str FromInt(int32_t value);
    // Wraps a block that is never counted or freed (refcount -1).
    static Str FromStaticBlock(Block* staticBlock) noexcept;

    void Append(const wchar_t* text, int32_t length);
    void Append(const Str& text) { Append(text.Text(), text.Length()); }
    void Assign(const Str& source) noexcept;
    void Release() noexcept;

    bool Equals(const wchar_t* text) const noexcept;
    bool EqualsIgnoreCase(const wchar_t* text) const noexcept;
    bool EqualsIgnoreCase(const wchar_t* text, int32_t length) const noexcept;

    // Never null: the null Str yields a shared empty text.
    const wchar_t* Text() const noexcept;
    int32_t Length() const noexcept { return block ? block->length : 0; }
    bool IsEmpty() const noexcept { return Length() == 0; }
    bool IsNull() const noexcept { return block == nullptr; }
    // The characters of a block that only its builder holds (after Allocate).
    wchar_t* Buffer() noexcept { return block ? block->chars : nullptr; }
    int32_t RefCount() const noexcept { return block ? block->refcount : 0; }
    const Block* RawBlock() const noexcept { return block; }

private:
    Block* block;
};
