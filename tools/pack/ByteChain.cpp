#include "pack/ByteChain.h"

std::vector<uint8_t>& ByteChain::AddOwned(std::vector<uint8_t> bytes)
{
    owned.push_back(std::move(bytes));
    std::vector<uint8_t>& piece = owned.back();
    pieces.push_back({piece.data(), piece.size()});
    size += piece.size();
    return piece;
}

void ByteChain::AddBorrowed(const uint8_t* data, size_t count)
{
    if (count == 0)
        return;
    pieces.push_back({data, count});
    size += count;
}

void ByteChain::AddZeros(size_t count)
{
    if (count != 0)
        AddOwned(std::vector<uint8_t>(count, 0));
}

void ByteChain::Add(const ByteChain& other)
{
    for (const Piece& piece : other.pieces)
        AddBorrowed(piece.data, piece.size);
}
