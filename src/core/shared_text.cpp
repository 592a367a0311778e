/*
 * Keeps a text inside its pointer, in a piece shared with other texts, or in a heap block,
 * depending on its length and on whether chunks are given. A piece counts its texts, plus one
 * while a TextChunks fills it. Whoever brings that count to zero unmaps the piece, so texts may
 * outlive their TextChunks.
 */
#include "core/shared_text.h"

#include "platform/memory_pages.h"

#include <limits>
#include <new>
#include <stdexcept>

namespace kalvendo {

namespace {

// Pieces are aligned to their size, so that a text finds the count of its piece at
// the piece's start.
constexpr std::size_t pieceBytes = std::size_t{256} << 10;
// Longer texts are heap blocks of their own.
constexpr std::size_t largestTextInPiece = 4096;

struct PieceHead {
    std::uint32_t texts;
};

PieceHead* headOf(void* inPiece) {
    return reinterpret_cast<PieceHead*>(reinterpret_cast<std::uintptr_t>(inPiece) &
                                        ~(std::uintptr_t{pieceBytes} - 1));
}

void leave(PieceHead* head) noexcept {
    if (--head->texts == 0)
        unmapPages(head, pieceBytes);
}

} // namespace

TextChunks::~TextChunks() {
    if (piece_ != nullptr)
        leave(reinterpret_cast<PieceHead*>(piece_));
}

void* TextChunks::take(std::size_t bytes) {
    // Rounded up to 4, so 13 bytes take 16 and the next block's 32-bit fields stay aligned.
    bytes = (bytes + 3) & ~std::size_t{3};
    if (piece_ == nullptr || used_ + bytes > pieceBytes) {
        char* piece = static_cast<char*>(mapAlignedPages(pieceBytes));
        // Gives up only the chunks' own count; the old piece stays mapped while texts remain in
        // it.
        if (piece_ != nullptr)
            leave(reinterpret_cast<PieceHead*>(piece_));
        piece_ = piece;
        // The chunks themselves count as a text of their current piece.
        reinterpret_cast<PieceHead*>(piece_)->texts = 1;
        used_ = sizeof(PieceHead);
    }
    void* memory = piece_ + used_;
    used_ += bytes;
    ++reinterpret_cast<PieceHead*>(piece_)->texts;
    return memory;
}

void SharedText::leavePiece(void* inPiece) noexcept {
    leave(headOf(inPiece));
}

void SharedText::assign(std::string_view text, TextChunks* chunks) {
    // Nothing is released here, so the object must not hold a block yet.
    bits_ = 0;
    if (text.empty())
        return;
    if (text.size() <= inlineCapacity) {
        // The low byte holds length and inline mark: "HDD" gives 3 * 2 + 1 = 7. Block addresses
        // are even, which keeps the two apart.
        std::uintptr_t bits = (text.size() << 1) | 1u;
        std::memcpy(reinterpret_cast<char*>(&bits) + 1, text.data(), text.size());
        bits_ = bits;
        return;
    }
    if (text.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("text too long");
    const bool inPieceOfChunks = chunks != nullptr && text.size() <= largestTextInPiece;
    void* memory = inPieceOfChunks ? chunks->take(sizeof(Block) + text.size())
                                   : ::operator new(sizeof(Block) + text.size());
    Block* block = static_cast<Block*>(memory);
    // The last release leaves just the inPiece bit, which leads to leavePiece instead of
    // freeBlock.
    block->refs = inPieceOfChunks ? inPiece | 1u : 1u;
    block->size = static_cast<std::uint32_t>(text.size());
    std::memcpy(block->chars(), text.data(), text.size());
    bits_ = reinterpret_cast<std::uintptr_t>(block);
}

void SharedText::freeBlock(Block* block) noexcept {
    ::operator delete(block);
}

} // namespace kalvendo
