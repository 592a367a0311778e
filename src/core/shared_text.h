#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace kalvendo {

// Storage for many texts made one after another, as when a catalogue file is read:
// each text is carved from a large piece of memory instead of being a heap block
// of its own, which saves the heap's bookkeeping and rounding (about 16 bytes a
// name) and keeps the texts out of the heaps of passing threads. A piece goes back
// to the system as soon as its last text is dropped. Like the texts themselves,
// used by one thread at a time.
class TextChunks {
  public:
    TextChunks() = default;
    TextChunks(const TextChunks&) = delete;
    TextChunks& operator=(const TextChunks&) = delete;
    ~TextChunks();

  private:
    friend class SharedText;
    // bytes of memory aligned to 4 in the current piece, counted as one text of it.
    void* take(std::size_t bytes);

    char* piece_ = nullptr;
    std::size_t used_ = 0;
};

// An immutable text with value semantics that costs one pointer. Texts of up to
// seven bytes (dates, "HDD", most size texts) live inside the pointer itself;
// longer ones are shared, reference-counted blocks, so the thousands of entries of
// one folder, and a row and its entry, hold the same folder text once.
// The count is not atomic: texts are made and dropped on one thread at a time.
class SharedText {
  public:
    SharedText() noexcept = default;
    SharedText(std::string_view text) { assign(text); }
    // The text's storage, where it needs any, comes from chunks.
    SharedText(std::string_view text, TextChunks& chunks) { assign(text, &chunks); }
    SharedText(const std::string& text) : SharedText(std::string_view(text)) {}
    SharedText(const char* text) : SharedText(std::string_view(text)) {}
    SharedText(const SharedText& other) noexcept : bits_(other.bits_) { retain(); }
    SharedText(SharedText&& other) noexcept : bits_(other.bits_) { other.bits_ = 0; }
    SharedText& operator=(const SharedText& other) noexcept {
        if (bits_ != other.bits_) {
            other.retain();
            release();
            bits_ = other.bits_;
        }
        return *this;
    }
    SharedText& operator=(SharedText&& other) noexcept {
        if (this != &other) {
            release();
            bits_ = other.bits_;
            other.bits_ = 0;
        }
        return *this;
    }
    ~SharedText() { release(); }

    std::string_view view() const noexcept {
        if (bits_ == 0)
            return {};
        if (isInline())
            return {reinterpret_cast<const char*>(&bits_) + 1, (bits_ & 0xff) >> 1};
        const Block* block = heapBlock();
        return {block->chars(), block->size};
    }
    operator std::string_view() const noexcept { return view(); }
    std::string str() const { return std::string(view()); }
    bool empty() const noexcept { return bits_ == 0; }
    std::size_t size() const noexcept { return view().size(); }
    // Asks the processor to fetch the text from memory, for a pass that reads it soon.
    void prefetch() const noexcept {
        if (bits_ != 0 && !isInline())
            __builtin_prefetch(heapBlock());
    }
    // What tells this storage from any other without reading the text: texts
    // with the same key are the same text.
    std::uintptr_t storageKey() const noexcept { return bits_; }
    // True when both hold the very same storage: equal without a comparison.
    bool sameStorage(const SharedText& other) const noexcept { return bits_ == other.bits_; }

    friend bool operator==(const SharedText& a, const SharedText& b) noexcept {
        return a.bits_ == b.bits_ || a.view() == b.view();
    }
    friend bool operator==(const SharedText& a, std::string_view b) noexcept {
        return a.view() == b;
    }
    friend bool operator==(const SharedText& a, const std::string& b) noexcept {
        return a.view() == std::string_view(b);
    }
    friend bool operator==(const SharedText& a, const char* b) noexcept {
        return a.view() == std::string_view(b);
    }

  private:
    friend class TextChunks;
    static constexpr std::size_t inlineCapacity = sizeof(std::uintptr_t) - 1;
    // The count of a text in a piece of TextChunks carries this bit.
    static constexpr std::uint32_t inPiece = 0x8000'0000u;
    struct Block {
        std::uint32_t refs;
        std::uint32_t size;
        char* chars() noexcept { return reinterpret_cast<char*>(this + 1); }
        const char* chars() const noexcept { return reinterpret_cast<const char*>(this + 1); }
    };
    static_assert(sizeof(std::uintptr_t) == 8, "inline texts assume 64-bit pointers");

    bool isInline() const noexcept { return (bits_ & 1u) != 0; }
    Block* heapBlock() const noexcept { return reinterpret_cast<Block*>(bits_); }

    void assign(std::string_view text, TextChunks* chunks = nullptr);
    void retain() const noexcept {
        if (bits_ != 0 && !isInline())
            ++heapBlock()->refs;
    }
    void release() noexcept {
        if (bits_ == 0 || isInline())
            return;
        Block* block = heapBlock();
        const std::uint32_t refs = --block->refs;
        if (refs == 0)
            freeBlock(block);
        else if (refs == inPiece)
            leavePiece(block);
    }
    static void freeBlock(Block* block) noexcept;
    static void leavePiece(void* inPiece) noexcept;

    std::uintptr_t bits_ = 0;
};

} // namespace kalvendo
