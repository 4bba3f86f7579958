#pragma once
#include <stddef.h>
#include <stdint.h>
#include <deque>
#include <vector>

// The bytes of an output file as a chain of pieces, some owned, some borrowed from buffers that
// outlive the chain. Large stored entries go to the file without being copied once more.
class ByteChain {
public:
    struct Piece {
        const uint8_t* data;
        size_t size;
    };

    // The piece stays where it is until the chain is gone; the returned buffer may still be changed.
    std::vector<uint8_t>& AddOwned(std::vector<uint8_t> bytes);
    void AddBorrowed(const uint8_t* data, size_t size);
    void AddZeros(size_t count);
    void Add(const ByteChain& other);

    uint64_t Size() const { return size; }
    const std::vector<Piece>& Pieces() const { return pieces; }

private:
    std::deque<std::vector<uint8_t>> owned;
    std::vector<Piece> pieces;
    uint64_t size = 0;
};
