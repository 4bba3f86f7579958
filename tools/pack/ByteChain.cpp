/*
 * Builds the list of pieces, keeping size equal to their sum, and plays them back in order through
 * Visit, which reads file ranges through one buffer that it uses again for each span.
 */
#include "pack/ByteChain.h"
#include "pack/SpillFile.h"
#include <algorithm>

namespace {

constexpr size_t kReadSpan = size_t(1) << 20;

}  // namespace

std::vector<uint8_t>& ByteChain::AddOwned(std::vector<uint8_t> bytes)
{
    // A deque does not move its elements when it grows at the end, so the piece's pointer and the
    // returned reference stay good. The buffer's bytes may change, its length may not.
    owned.push_back(std::move(bytes));
    std::vector<uint8_t>& piece = owned.back();
    pieces.push_back({piece.data(), piece.size()});
    size += piece.size();
    return piece;
}

void ByteChain::AddBorrowed(const uint8_t* data, size_t count)
{
    AddPiece({data, count});
}

void ByteChain::AddFileRange(const SpillFile& file, uint64_t offset, size_t count)
{
    AddPiece({nullptr, count, &file, offset});
}

void ByteChain::AddPiece(const Piece& piece)
{
    if (piece.size == 0)
        return;
    pieces.push_back(piece);
    size += piece.size;
}

void ByteChain::AddZeros(size_t count)
{
    if (count != 0)
        AddOwned(std::vector<uint8_t>(count, 0));
}

void ByteChain::Add(const ByteChain& other)
{
    // Only the pointers are copied: bytes that other owns stay with it, so other must outlive this
    // chain.
    for (const Piece& piece : other.pieces)
        AddPiece(piece);
}

void ByteChain::Visit(const std::vector<Piece>& pieces,
                      const std::function<void(const uint8_t*, size_t)>& visit)
{
    std::vector<uint8_t> buffer;
    for (const Piece& piece : pieces) {
        if (!piece.file) {
            visit(piece.data, piece.size);
            continue;
        }
        buffer.resize(std::min(kReadSpan, piece.size));
        for (size_t done = 0; done < piece.size;) {
            size_t span = std::min(buffer.size(), piece.size - done);
            piece.file->ReadAt(piece.offset + done, buffer.data(), span);
            visit(buffer.data(), span);
            done += span;
        }
    }
}
