#pragma once
#include <stddef.h>
#include <stdint.h>
#include <deque>
#include <functional>
#include <vector>

class SpillFile;

// The bytes of an output file as a chain of pieces, some owned, some borrowed from buffers that
// outlive the chain, some ranges of a scratch file that outlives it. Large stored entries go to
// the file without being copied once more, and the payload is never in memory as a whole.
class ByteChain {
public:
    struct Piece {
        const uint8_t* data;  // null for a range of file
        size_t size;
        const SpillFile* file = nullptr;
        uint64_t offset = 0;
    };

    // The piece stays where it is until the chain is gone; the returned buffer may still be changed.
    std::vector<uint8_t>& AddOwned(std::vector<uint8_t> bytes);
    void AddBorrowed(const uint8_t* data, size_t size);
    void AddFileRange(const SpillFile& file, uint64_t offset, size_t size);
    void AddPiece(const Piece& piece);
    void AddZeros(size_t count);
    void Add(const ByteChain& other);

    uint64_t Size() const { return size; }
    const std::vector<Piece>& Pieces() const { return pieces; }

    // Hands every byte to visit in order, in spans of at most a mebibyte for ranges of file.
    static void Visit(const std::vector<Piece>& pieces,
                      const std::function<void(const uint8_t*, size_t)>& visit);
    void Visit(const std::function<void(const uint8_t*, size_t)>& visit) const { Visit(pieces, visit); }

private:
    std::deque<std::vector<uint8_t>> owned;
    std::vector<Piece> pieces;
    uint64_t size = 0;
};
