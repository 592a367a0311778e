#include "core/shared_text.h"

#include <limits>
#include <new>
#include <stdexcept>

namespace kalvendo {

void SharedText::assign(std::string_view text) {
    bits_ = 0;
    if (text.empty())
        return;
    if (text.size() <= inlineCapacity) {
        std::uintptr_t bits = (text.size() << 1) | 1u;
        std::memcpy(reinterpret_cast<char*>(&bits) + 1, text.data(), text.size());
        bits_ = bits;
        return;
    }
    if (text.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("text too long");
    void* memory = ::operator new(sizeof(Block) + text.size());
    Block* block = static_cast<Block*>(memory);
    block->refs = 1;
    block->size = static_cast<std::uint32_t>(text.size());
    std::memcpy(block->chars(), text.data(), text.size());
    bits_ = reinterpret_cast<std::uintptr_t>(block);
}

void SharedText::freeBlock(Block* block) noexcept {
    ::operator delete(block);
}

} // namespace kalvendo
