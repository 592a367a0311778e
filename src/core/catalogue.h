#pragma once

#include "core/sample_record.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace kalvendo {

static_assert(sizeof(std::uintptr_t) == 8,
              "the index keeps hash bits in the top of 64-bit pointers");

// The ordered list of entries, a doubly linked list whose nodes come from blocks
// of ten and return to a free list when removed; the blocks are given back when
// the count reaches 0. An index by (fileName, folderPath) answers the duplicate
// test of the scans and finds a row's entry without walking the list. Entries of
// one (fileName, folderPath) key are chained in list order, so "the first from
// the head" is the first of its chain. The index is built in one pass when it is
// first asked for, and from then on kept up to date by every add and remove, so
// that loading a catalogue pays nothing for it. A large catalogue's index can be
// built on a thread of its own (buildIndexInBackground) while the owner goes on
// reading the entries; any change, and any question to the index, waits for it.
class Catalogue {
    struct Node;

  public:
    // A place in the list, as given by getHeadPosition and getNext; empty after the last.
    class Position {
      public:
        Position() = default;
        explicit operator bool() const { return node_ != nullptr; }
        friend bool operator==(Position, Position) = default;

      private:
        friend class Catalogue;
        explicit Position(Node* node) : node_(node) {}
        Node* node_ = nullptr;
    };

    // A walk from head to tail: for (const SampleRecord& entry : catalogue).
    template <typename Record> class BasicIterator {
      public:
        using value_type = SampleRecord;
        using difference_type = std::ptrdiff_t;
        BasicIterator() = default;
        Record& operator*() const { return node_->record; }
        Record* operator->() const { return &node_->record; }
        BasicIterator& operator++() {
            node_ = node_->next;
            return *this;
        }
        BasicIterator operator++(int) {
            BasicIterator before = *this;
            node_ = node_->next;
            return before;
        }
        friend bool operator==(BasicIterator, BasicIterator) = default;
        Position position() const { return Position(node_); }

      private:
        friend class Catalogue;
        explicit BasicIterator(Node* node) : node_(node) {}
        Node* node_ = nullptr;
    };
    using iterator = BasicIterator<SampleRecord>;
    using const_iterator = BasicIterator<const SampleRecord>;

    Catalogue();
    ~Catalogue();
    Catalogue(const Catalogue&) = delete;
    Catalogue& operator=(const Catalogue&) = delete;

    // Each gives back the entry as the catalogue holds it.
    SampleRecord& addHead(const SampleRecord& record);
    SampleRecord& addTail(const SampleRecord& record);
    SampleRecord& addTail(SampleRecord&& record);
    SampleRecord removeHead();
    void removeAt(Position position);
    void removeAll();
    // Exchanges the entries of the two catalogues; nothing is copied.
    void swap(Catalogue& other) noexcept;
    // Moves every entry of other, in its order, after the last entry here, with the
    // storage that holds them; other ends empty. Nothing is copied, so catalogues
    // filled on several threads become one in no time. Throws std::bad_alloc
    // before anything has moved.
    void appendAll(Catalogue& other);

    Position getHeadPosition() const { return Position(head_); }
    Position getTailPosition() const { return Position(tail_); }
    iterator begin() { return iterator(head_); }
    iterator end() { return {}; }
    const_iterator begin() const { return const_iterator(head_); }
    const_iterator end() const { return {}; }
    // The entry at position, writable in place; position moves to the next entry.
    // fileName and folderPath are the index's keys: change them only by removing
    // and adding the entry.
    SampleRecord& getNext(Position& position);
    const SampleRecord& getNext(Position& position) const;

    // Starts building the index on a thread of its own, unless it is built or being
    // built. Until indexReady() the entries may be read but not changed here: every
    // change and every question to the index first waits for the build to end.
    void buildIndexInBackground();
    // True when the index is there (or never asked for): a question to it or a change
    // of the entries does not wait for the build.
    bool indexReady() const;

    // Lets a reader on another thread walk the entries and read their texts until the
    // next change of the entries here, which first calls stop: stop returns only once
    // the reader has let go. Fields other than the texts of the three keys (medium,
    // folder, name) may still be written in place meanwhile. Several readers may hold
    // the catalogue at once; each has the ticket returned.
    int lendForReading(std::function<void()> stop);
    // The reader of this ticket let go on its own: changes no longer call its stop.
    void endLending(int ticket);

    std::int32_t count() const { return count_; }
    // Grows with every removal and every exchange of entries, so that a reader can
    // tell cheaply that no entry has left since it last looked.
    std::uint64_t removals() const { return removals_; }
    std::string countText() const { return std::to_string(count_); }
    bool containsEntry(std::string_view fileName, std::string_view folderPath) const;
    // Lets change alter the folderPath of any entry in place (change(entry) returns
    // true when it did); fileName stays. Returns how many entries changed. The
    // index is made afresh when next asked for.
    template <typename Change> std::int64_t changeFolders(Change&& change) {
        prepareChange();
        std::int64_t changed = 0;
        for (Node* node = head_; node != nullptr; node = node->next)
            if (change(node->record))
                ++changed;
        if (changed > 0)
            forgetIndex();
        return changed;
    }
    // The first entry from the head with exactly these three texts, or no position.
    Position findEntry(std::string_view fileName, std::string_view folderPath,
                       std::string_view medium) const;
    // The position of this very entry (not one of equal texts); no position when
    // entry is not held by this catalogue.
    Position positionOf(const SampleRecord& entry) const;
    SampleRecord& at(Position position) { return position.node_->record; }

    // Where the entries lie, in the order of memory, for a pass that reads them all
    // faster so than through the list: stretches of places one stride apart, each
    // place a record, and the places that hold no entry (their records are empty),
    // or none when there are more than mostFree of those.
    struct Storage {
        struct Stretch {
            const SampleRecord* first;
            std::size_t places;
        };
        std::vector<Stretch> stretches;
        std::size_t stride = 0;
        std::optional<std::vector<const SampleRecord*>> free;
    };
    Storage storage(std::size_t mostFree) const;

    std::size_t storageBlockCount() const { return blocks_.blockCount(); }
    std::size_t freeNodeCount() const;

  private:
    struct Node {
        Node* next = nullptr;
        Node* prev = nullptr;
        // The next entry of this node's key in list order; the chain is circular and
        // the index holds its last entry, whose next is the first.
        Node* keyNext = nullptr;
        SampleRecord record;
    };
    static constexpr std::size_t blockSize = 10;
    using Block = std::array<Node, blockSize>;
    // Memory from which blocks are carved: chunks that grow up to 2 MiB, so that a
    // large catalogue sits on few pages and a small one costs little.
    class BlockChunks {
      public:
        BlockChunks() = default;
        BlockChunks(const BlockChunks&) = delete;
        BlockChunks& operator=(const BlockChunks&) = delete;
        ~BlockChunks() { clear(); }
        Block* newBlock();
        std::size_t blockCount() const { return blocks_; }
        void clear();
        void takeAll(BlockChunks& other);
        // Every block carved so far, as stretches of records.
        void addStretches(std::vector<Storage::Stretch>& stretches) const;
        void swap(BlockChunks& other) noexcept {
            chunks_.swap(other.chunks_);
            std::swap(blocks_, other.blocks_);
        }

      private:
        struct Chunk {
            void* memory;
            std::size_t bytes;
            std::size_t capacity;
            std::size_t used;
        };
        std::vector<Chunk> chunks_;
        std::size_t blocks_ = 0;
    };

    Node* takeNode();
    void linkAtTail(Node* node);
    void ensureIndex() const;
    // Waits for an index built in the background, which then counts as built.
    void awaitIndex() const;
    // Before any change of the entries: a reader on another thread lets go, and the
    // index being built is waited for.
    void prepareChange();
    void buildIndex() const;
    void forgetIndex();
    void unlink(Node* node);
    void giveBackAllStorage();

    // Open addressing with linear probing; each slot holds the last node of a key
    // chain, with 16 bits of its key's hash in the top bits that a pointer leaves
    // free, so that a probe reads another entry only when those bits agree. A node
    // holds no hash of its key (a catalogue of ten million entries would pay 80 MB
    // for it): it is worked out again where needed.
    static constexpr unsigned tagShift = 48;
    static constexpr std::uintptr_t tagMask = ~((std::uintptr_t{1} << tagShift) - 1);
    static std::uintptr_t tagOf(std::size_t hash) { return (hash >> tagShift) << tagShift; }
    static Node* nodeIn(std::uintptr_t slot);
    static std::uintptr_t slotFor(Node* node, std::size_t hash);
    std::uintptr_t* findSlot(std::size_t hash, std::string_view fileName,
                             std::string_view folderPath) const;
    // The same without building the index first.
    std::uintptr_t* slotOf(std::size_t hash, std::string_view fileName,
                           std::string_view folderPath) const;
    void indexAdd(Node* node, bool atFront) const;
    void indexAdd(Node* node, std::size_t hash, bool atFront) const;
    void indexRemove(Node* node);
    void growIndex() const;

    Node* head_ = nullptr;
    Node* tail_ = nullptr;
    Node* freeList_ = nullptr;
    std::int32_t count_ = 0;
    std::uint64_t removals_ = 0;
    BlockChunks blocks_;
    mutable std::vector<std::uintptr_t> slots_;
    mutable std::size_t usedSlots_ = 0;
    mutable bool indexed_ = false;
    // The thread that builds the index in the background, and whether it is done.
    mutable std::thread indexer_;
    mutable std::atomic<bool> indexerDone_{false};
    std::vector<std::pair<int, std::function<void()>>> readers_;
    int nextTicket_ = 0;
};

} // namespace kalvendo
