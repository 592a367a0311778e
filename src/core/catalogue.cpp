/*
 * Keeps sample records in a doubly linked list whose nodes live in page-mapped chunks, and finds
 * them by file name and folder through a hash index built on first need or on a background thread.
 * Nodes keep their addresses while in use; removed ones go to a free list, and the storage is
 * given back when the last record goes. Changes to the list first pass through prepareChange,
 * which stops lent readers and joins the index thread. Once built, the index follows single adds
 * and removals, while appendAll drops it for a later rebuild.
 */
#include "core/catalogue.h"

#include "platform/memory_pages.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <new>

namespace kalvendo {

namespace {

std::size_t keyHashOf(std::string_view fileName, std::string_view folderPath) {
    std::size_t h = std::hash<std::string_view>{}(fileName);
    h ^= std::hash<std::string_view>{}(folderPath) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    // Folds the high half into the low half, because the low bits choose the slot.
    return h ^ (h >> 32);
}

std::size_t keyHashOf(const SampleRecord& record) {
    return keyHashOf(record.fileName, record.folderPath);
}

bool sameKey(const SampleRecord& record, std::string_view fileName, std::string_view folderPath) {
    return record.fileName.view() == fileName && record.folderPath.view() == folderPath;
}

} // namespace

Catalogue::Block* Catalogue::BlockChunks::newBlock() {
    if (chunks_.empty() || chunks_.back().used == chunks_.back().capacity) {
        constexpr std::size_t largest = std::size_t{2} << 20;
        // The first chunk is 16 KiB. Later ones grow with the number of chunks held: 64 KiB for
        // the second, 128 KiB for the third, and 2 MiB from the thirty-third on.
        const std::size_t bytes = chunks_.empty()
                                      ? std::size_t{16} << 10
                                      : std::min(largest, chunks_.size() * (std::size_t{64} << 10));
        chunks_.push_back(
            {mapZeroedPages(bytes, bytes == largest), bytes, bytes / sizeof(Block), 0});
    }
    Chunk& chunk = chunks_.back();
    // Blocks are constructed one by one as they are handed out, so used also tells clear() how
    // many destructors to run.
    Block* block = new (static_cast<Block*>(chunk.memory) + chunk.used) Block();
    ++chunk.used;
    ++blocks_;
    return block;
}

void Catalogue::BlockChunks::clear() {
    for (Chunk& chunk : chunks_) {
        Block* blocks = static_cast<Block*>(chunk.memory);
        for (std::size_t i = 0; i < chunk.used; ++i)
            blocks[i].~Block();
        unmapPages(chunk.memory, chunk.bytes);
    }
    chunks_.clear();
    chunks_.shrink_to_fit();
    blocks_ = 0;
}

// Takes over the chunks without moving a node, so pointers into them stay valid.
void Catalogue::BlockChunks::takeAll(BlockChunks& other) {
    // The last chunk here stays the last, so that new blocks still come from it.
    const auto at = chunks_.empty() ? chunks_.end() : chunks_.end() - 1;
    chunks_.insert(at, other.chunks_.begin(), other.chunks_.end());
    blocks_ += other.blocks_;
    other.chunks_.clear();
    other.blocks_ = 0;
}

void Catalogue::BlockChunks::addStretches(std::vector<Storage::Stretch>& stretches) const {
    for (const Chunk& chunk : chunks_)
        if (chunk.used > 0)
            stretches.push_back(
                {&static_cast<const Block*>(chunk.memory)[0][0].record, chunk.used * blockSize});
}

// The stretches cover free nodes as well as live ones, and the free list tells them apart. If
// there are more than mostFree free nodes, free keeps its default value: with mostFree 2, meeting
// a third free node ends the walk.
Catalogue::Storage Catalogue::storage(std::size_t mostFree) const {
    Storage storage;
    blocks_.addStretches(storage.stretches);
    storage.stride = sizeof(Node);
    std::vector<const SampleRecord*> free;
    for (const Node* node = freeList_; node != nullptr; node = node->next) {
        if (free.size() == mostFree)
            return storage;
        free.push_back(&node->record);
    }
    storage.free = std::move(free);
    return storage;
}

Catalogue::Catalogue() = default;

// removeAll also joins the index thread; destroying a std::thread that is still joinable would end
// the program.
Catalogue::~Catalogue() {
    removeAll();
}

void Catalogue::buildIndexInBackground() {
    if (indexed_ || indexer_.joinable())
        return;
    // Reset before the thread starts, since a later reset could overwrite the thread's own true.
    indexerDone_.store(false);
    indexer_ = std::thread([this] {
        try {
            buildIndex();
        } catch (const std::bad_alloc&) {
            // Left unbuilt: the next question builds it on its own thread, and fails there.
            slots_.clear();
            slots_.shrink_to_fit();
            usedSlots_ = 0;
            indexed_ = false;
        }
        // Set after a failed build too, so that indexReady does not go on answering false.
        indexerDone_.store(true, std::memory_order_release);
    });
}

// True means that no background build is left to wait for, not that an index exists: it is also
// the answer if no thread was started or its build failed.
bool Catalogue::indexReady() const {
    if (!indexer_.joinable())
        return true;
    if (!indexerDone_.load(std::memory_order_acquire))
        return false;
    awaitIndex();
    return true;
}

// The next change calls stop, unless endLending withdraws the ticket first. The change goes ahead
// once stop returns, so the reader must be finished with the nodes by then.
int Catalogue::lendForReading(std::function<void()> stop) {
    readers_.emplace_back(++nextTicket_, std::move(stop));
    return nextTicket_;
}

void Catalogue::endLending(int ticket) {
    std::erase_if(readers_, [ticket](const auto& reader) { return reader.first == ticket; });
}

void Catalogue::prepareChange() {
    if (!readers_.empty()) {
        // Moved out first, so that a stop function which calls endLending does not alter the
        // vector being walked.
        const auto readers = std::move(readers_);
        readers_.clear();
        for (const auto& reader : readers)
            reader.second();
    }
    // The index thread walks the links and writes the slots, so neither may change until it has
    // ended.
    awaitIndex();
}

void Catalogue::awaitIndex() const {
    if (indexer_.joinable())
        indexer_.join();
}

// Counts the node as in use at once, but leaves its record and list links for the caller to set.
Catalogue::Node* Catalogue::takeNode() {
    if (freeList_ == nullptr) {
        for (Node& node : *blocks_.newBlock()) {
            node.next = freeList_;
            freeList_ = &node;
        }
    }
    Node* node = freeList_;
    freeList_ = node->next;
    ++count_;
    return node;
}

SampleRecord& Catalogue::addHead(const SampleRecord& record) {
    prepareChange();
    Node* node = takeNode();
    node->record = record;
    node->prev = nullptr;
    node->next = head_;
    if (head_ != nullptr)
        head_->prev = node;
    else
        tail_ = node;
    head_ = node;
    if (indexed_)
        indexAdd(node, true);
    return node->record;
}

SampleRecord& Catalogue::addTail(const SampleRecord& record) {
    prepareChange();
    Node* node = takeNode();
    node->record = record;
    linkAtTail(node);
    return node->record;
}

SampleRecord& Catalogue::addTail(SampleRecord&& record) {
    prepareChange();
    Node* node = takeNode();
    node->record = std::move(record);
    linkAtTail(node);
    return node->record;
}

void Catalogue::linkAtTail(Node* node) {
    node->next = nullptr;
    node->prev = tail_;
    if (tail_ != nullptr)
        tail_->next = node;
    else
        head_ = node;
    tail_ = node;
    if (indexed_)
        indexAdd(node, false);
}

void Catalogue::unlink(Node* node) {
    prepareChange();
    // Must come before the record is reset, because indexRemove finds the slot by the record's
    // key.
    if (indexed_)
        indexRemove(node);
    (node->prev != nullptr ? node->prev->next : head_) = node->next;
    (node->next != nullptr ? node->next->prev : tail_) = node->prev;
    node->record = SampleRecord{};
    node->prev = nullptr;
    ++removals_;
    node->next = freeList_;
    freeList_ = node;
    // When the last record goes, the chunks are unmapped, so node must not be touched after this.
    if (--count_ == 0)
        giveBackAllStorage();
}

// Needs a non-empty catalogue. The record is copied first, because unlink resets it and may unmap
// its memory.
SampleRecord Catalogue::removeHead() {
    SampleRecord copy = head_->record;
    unlink(head_);
    return copy;
}

void Catalogue::removeAt(Position position) {
    unlink(position.node_);
}

void Catalogue::removeAll() {
    prepareChange();
    count_ = 0;
    ++removals_;
    giveBackAllStorage();
}

// The reader lists need no exchange, as prepareChange has emptied both. removals_ stays with its
// own catalogue and goes up on both sides.
void Catalogue::swap(Catalogue& other) noexcept {
    prepareChange();
    other.prepareChange();
    std::swap(head_, other.head_);
    std::swap(tail_, other.tail_);
    std::swap(freeList_, other.freeList_);
    std::swap(count_, other.count_);
    blocks_.swap(other.blocks_);
    slots_.swap(other.slots_);
    std::swap(usedSlots_, other.usedSlots_);
    std::swap(indexed_, other.indexed_);
    ++removals_;
    ++other.removals_;
}

void Catalogue::appendAll(Catalogue& other) {
    prepareChange();
    other.prepareChange();
    if (other.count_ == 0)
        return;
    // Taking the storage is the only step that can fail (bad_alloc), and it fails
    // before anything has moved.
    blocks_.takeAll(other.blocks_);
    if (tail_ != nullptr) {
        tail_->next = other.head_;
        other.head_->prev = tail_;
    } else {
        head_ = other.head_;
    }
    tail_ = other.tail_;
    // The free nodes must follow their chunks; otherwise the other catalogue would hand out nodes
    // in storage it no longer owns.
    while (Node* node = other.freeList_) {
        other.freeList_ = node->next;
        node->next = freeList_;
        freeList_ = node;
    }
    count_ += other.count_;
    // The index is built afresh when next asked for.
    slots_.clear();
    slots_.shrink_to_fit();
    usedSlots_ = 0;
    indexed_ = false;
    other.head_ = other.tail_ = nullptr;
    other.count_ = 0;
    other.slots_.clear();
    other.slots_.shrink_to_fit();
    other.usedSlots_ = 0;
    other.indexed_ = false;
}

// Slots hold node addresses, so they are dropped together with the blocks. count_ is not touched
// here: callers have it at zero already.
void Catalogue::giveBackAllStorage() {
    head_ = tail_ = freeList_ = nullptr;
    blocks_.clear();
    slots_.clear();
    slots_.shrink_to_fit();
    usedSlots_ = 0;
    indexed_ = false;
}

// Readers are not stopped, as the list itself stays unchanged. The slot vector keeps its capacity
// for the next build.
void Catalogue::forgetIndex() {
    awaitIndex();
    slots_.clear();
    usedSlots_ = 0;
    indexed_ = false;
}

// A lookup on a const catalogue can write the index here, so a first lookup counts as a write when
// threads share the catalogue.
void Catalogue::ensureIndex() const {
    awaitIndex();
    if (!indexed_)
        buildIndex();
}

void Catalogue::buildIndex() const {
    indexed_ = true;
    std::size_t capacity = 16;
    // Finds a power of two that holds count_ + 1 keys at no more than 70% full, so indexAdd does
    // not grow the table during the build. Ten records fit 16 slots (110 against 112); eleven need
    // 32.
    while (capacity * 7 < static_cast<std::size_t>(count_) * 10 + 10)
        capacity *= 2;
    slots_.assign(capacity, 0);
    usedSlots_ = 0;
    // Each node's key is hashed a few nodes ahead of its turn, and its slot fetched
    // meanwhile: the slots of a large index lie far apart in memory.
    constexpr std::size_t ahead = 16;
    std::array<std::pair<Node*, std::size_t>, ahead> waiting{};
    const std::size_t mask = capacity - 1;
    std::size_t taken = 0;
    for (Node* node = head_; node != nullptr; node = node->next, ++taken) {
        // A ring of the last 16 nodes: from the seventeenth node on, the entry about to be
        // overwritten is the one from 16 nodes earlier, now due to be added.
        auto& [earlier, earlierHash] = waiting[taken % ahead];
        if (taken >= ahead)
            indexAdd(earlier, earlierHash, false);
        earlier = node;
        earlierHash = keyHashOf(node->record);
        __builtin_prefetch(&slots_[earlierHash & mask]);
    }
    // Adds what is still in the ring, oldest first, so that records with equal keys are chained in
    // list order. With 20 nodes, the loop above added 0 to 3 and this one adds 4 to 19.
    for (std::size_t i = taken > ahead ? taken - ahead : 0; i < taken; ++i)
        indexAdd(waiting[i % ahead].first, waiting[i % ahead].second, false);
}

// position must hold a node. It moves on before the record is returned, and becomes empty after
// the last one.
SampleRecord& Catalogue::getNext(Position& position) {
    Node* node = position.node_;
    position.node_ = node->next;
    return node->record;
}

const SampleRecord& Catalogue::getNext(Position& position) const {
    Node* node = position.node_;
    position.node_ = node->next;
    return node->record;
}

std::size_t Catalogue::freeNodeCount() const {
    std::size_t n = 0;
    for (Node* node = freeList_; node != nullptr; node = node->next)
        ++n;
    return n;
}

// A slot packs a node address below tagShift and hash bits above it, so node addresses must fit in
// the lower part. Zero marks an empty slot.
Catalogue::Node* Catalogue::nodeIn(std::uintptr_t slot) {
    return reinterpret_cast<Node*>(slot & ((std::uintptr_t{1} << tagShift) - 1));
}

std::uintptr_t Catalogue::slotFor(Node* node, std::size_t hash) {
    return reinterpret_cast<std::uintptr_t>(node) | tagOf(hash);
}

std::uintptr_t* Catalogue::findSlot(std::size_t hash, std::string_view fileName,
                                    std::string_view folderPath) const {
    ensureIndex();
    return slotOf(hash, fileName, folderPath);
}

// Probes linearly until the key or an empty slot turns up; the load limit guarantees an empty one.
// Comparing tags first avoids fetching most nodes with other keys. The index build comes through
// here rather than findSlot, whose awaitIndex would make the index thread join itself.
std::uintptr_t* Catalogue::slotOf(std::size_t hash, std::string_view fileName,
                                  std::string_view folderPath) const {
    if (slots_.empty())
        return nullptr;
    const std::size_t mask = slots_.size() - 1;
    const std::uintptr_t tag = tagOf(hash);
    for (std::size_t i = hash & mask; slots_[i] != 0; i = (i + 1) & mask)
        if ((slots_[i] & tagMask) == tag &&
            sameKey(nodeIn(slots_[i])->record, fileName, folderPath))
            return &slots_[i];
    return nullptr;
}

bool Catalogue::containsEntry(std::string_view fileName, std::string_view folderPath) const {
    return findSlot(keyHashOf(fileName, folderPath), fileName, folderPath) != nullptr;
}

Catalogue::Position Catalogue::findEntry(std::string_view fileName, std::string_view folderPath,
                                         std::string_view medium) const {
    const std::uintptr_t* slot = findSlot(keyHashOf(fileName, folderPath), fileName, folderPath);
    if (slot == nullptr)
        return {};
    // The slot points to the last node of a ring of equal keys, so keyNext leads to the first. The
    // match returned is therefore the earliest in list order.
    Node* const last = nodeIn(*slot);
    Node* node = last;
    do {
        node = node->keyNext;
        if (node->record.medium.view() == medium)
            return Position(node);
    } while (node != last);
    return {};
}

// Matches by address, not by content: an equal copy held elsewhere gives an empty position. The
// entry's key must be the one it was indexed under.
Catalogue::Position Catalogue::positionOf(const SampleRecord& entry) const {
    const std::uintptr_t* slot =
        findSlot(keyHashOf(entry.fileName, entry.folderPath), entry.fileName, entry.folderPath);
    if (slot == nullptr)
        return {};
    Node* first = nodeIn(*slot);
    Node* node = first;
    do {
        if (&node->record == &entry)
            return Position(node);
        node = node->keyNext;
    } while (node != first);
    return {};
}

// Moves whole rings by moving their slots. The keys are distinct, so no comparison is needed, and
// the tags stay valid because the hashes do not change.
void Catalogue::growIndex() const {
    std::vector<std::uintptr_t> old = std::move(slots_);
    slots_.assign(old.empty() ? 16 : old.size() * 2, 0);
    const std::size_t mask = slots_.size() - 1;
    for (const std::uintptr_t slot : old) {
        if (slot == 0)
            continue;
        Node* node = nodeIn(slot);
        std::size_t i = keyHashOf(node->record) & mask;
        while (slots_[i] != 0)
            i = (i + 1) & mask;
        slots_[i] = slot;
    }
}

void Catalogue::indexAdd(Node* node, bool atFront) const {
    indexAdd(node, keyHashOf(node->record), atFront);
}

void Catalogue::indexAdd(Node* node, std::size_t hash, bool atFront) const {
    if (std::uintptr_t* found = slotOf(hash, node->record.fileName, node->record.folderPath)) {
        Node* last = nodeIn(*found);
        // Both cases link the node between last and first; only the slot differs. With A, B in the
        // ring and the slot at B, adding C at the tail moves the slot to C, giving A, B, C. At the
        // front the slot stays at B, giving C, A, B.
        node->keyNext = last->keyNext;
        last->keyNext = node;
        if (!atFront)
            *found = slotFor(node, hash);
        return;
    }
    // Only a new key takes a slot. With 16 slots the eleventh key still fits (110 against 112),
    // and the twelfth doubles the table first. The mask is computed afterwards because the size
    // may have changed.
    if ((usedSlots_ + 1) * 10 > slots_.size() * 7)
        growIndex();
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    while (slots_[i] != 0)
        i = (i + 1) & mask;
    slots_[i] = slotFor(node, hash);
    node->keyNext = node;
    ++usedSlots_;
}

// The node must be in the index with its key unchanged, because the probe below does not stop at
// an empty slot.
void Catalogue::indexRemove(Node* node) {
    const std::size_t mask = slots_.size() - 1;
    const std::size_t hash = keyHashOf(node->record);
    std::size_t i = hash & mask;
    while ((slots_[i] & tagMask) != tagOf(hash) ||
           !sameKey(nodeIn(slots_[i])->record, node->record.fileName, node->record.folderPath))
        i = (i + 1) & mask;
    if (node->keyNext != node) {
        // The chain is short but for catalogues that hold one file many times over.
        Node* before = nodeIn(slots_[i]);
        while (before->keyNext != node)
            before = before->keyNext;
        before->keyNext = node->keyNext;
        // If the last node of the ring goes, the one before it becomes the last.
        if (nodeIn(slots_[i]) == node)
            slots_[i] = slotFor(before, hash);
        node->keyNext = nullptr;
        return;
    }
    node->keyNext = nullptr;
    // Backward-shift deletion keeps every probe sequence unbroken.
    slots_[i] = 0;
    --usedSlots_;
    for (std::size_t j = (i + 1) & mask; slots_[j] != 0; j = (j + 1) & mask) {
        const std::size_t home = keyHashOf(nodeIn(slots_[j])->record) & mask;
        // An entry stays if its home lies after the hole i and no later than j, counted round the
        // end of the table. With the hole at 3 and j at 5, home 4 stays and home 3 moves. With the
        // hole at 14 and j at 1, home 15 stays and home 14 moves.
        const bool stays = (i <= j) ? (i < home && home <= j) : (i < home || home <= j);
        if (stays)
            continue;
        slots_[i] = slots_[j];
        slots_[j] = 0;
        i = j;
    }
}

} // namespace kalvendo
