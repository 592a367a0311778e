#include "core/sorted_rows.h"

#include "core/parallel.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <utility>

namespace kalvendo {

namespace {

// A pending row in the sort: a key of its name and its place among the pending
// rows. Twenty bytes, so that a million of them cost 20 MB for a moment.
struct KeyedRow {
    std::array<std::uint32_t, 4> key{};
    std::uint32_t index = 0;

    std::uint64_t high() const { return std::uint64_t{key[0]} << 32 | key[1]; }
    std::uint64_t low() const { return std::uint64_t{key[2]} << 32 | key[3]; }
    void set(RowKey rowKey) {
        key = {
            static_cast<std::uint32_t>(rowKey.high >> 32), static_cast<std::uint32_t>(rowKey.high),
            static_cast<std::uint32_t>(rowKey.low >> 32), static_cast<std::uint32_t>(rowKey.low)};
    }
    bool goesOn() const { return (key[3] & 0xff) == RowKey::bytes + 1; }
};

// Equal keys keep the order of addition, so that reading their names again walks
// memory as it was filled.
struct KeyThenIndexLess {
    bool operator()(const KeyedRow& a, const KeyedRow& b) const {
        if (a.high() != b.high())
            return a.high() < b.high();
        return a.low() != b.low() ? a.low() < b.low() : a.index < b.index;
    }
};

bool sameKey(const KeyedRow& a, const KeyedRow& b) {
    return a.key == b.key;
}

// Past this many key bytes, rows whose keys still agree are compared whole.
constexpr std::size_t deepestKeyOffset = 256;

const SharedText& nameOf(const std::deque<Row>& rows, const KeyedRow& keyed) {
    return rows[keyed.index].name();
}

void sortByKey(KeyedRow* first, KeyedRow* last, std::size_t offset, std::size_t shared,
               const std::deque<Row>& rows);

// Rows whose keys at offset are equal: in reverse order of addition when their
// keys end there, as their names are equal; else by their next keys. When all rows
// are in the run, their next keys start after the key bytes that they all share.
void sortRun(KeyedRow* first, KeyedRow* last, std::size_t offset, std::size_t shared, bool allRows,
             const std::deque<Row>& rows) {
    if (!first->goesOn()) {
        std::reverse(first, last);
        return;
    }
    if (offset + RowKey::bytes >= deepestKeyOffset) {
        std::sort(first, last, [&rows](const KeyedRow& a, const KeyedRow& b) {
            const int c = compareRowNames(nameOf(rows, a), nameOf(rows, b));
            return c != 0 ? c < 0 : a.index > b.index;
        });
        return;
    }
    if (allRows && shared < RowKey::bytes) {
        shared = deepestKeyOffset;
        for (const KeyedRow* keyed = first + 1; keyed != last && shared > 0; ++keyed)
            shared = sharedKeyLength(nameOf(rows, *first), nameOf(rows, *keyed), offset, shared);
    }
    const std::size_t next = offset + (allRows ? std::max(shared, RowKey::bytes) : RowKey::bytes);
    for (KeyedRow* keyed = first; keyed != last; ++keyed)
        keyed->set(makeRowKey(nameOf(rows, *keyed), next));
    sortByKey(first, last, next, 0, rows);
}

// Sorts by the keys at offset, each name read once per key instead of once per
// comparison, so that names of one long prefix cost little more than others.
// shared: how many key bytes from offset on all the rows share, when known.
void sortByKey(KeyedRow* first, KeyedRow* last, std::size_t offset, std::size_t shared,
               const std::deque<Row>& rows) {
    const bool allAlike = std::adjacent_find(first, last, [](const KeyedRow& a, const KeyedRow& b) {
                              return !sameKey(a, b);
                          }) == last;
    if (!allAlike)
        std::sort(first, last, KeyThenIndexLess{});
    while (first != last) {
        KeyedRow* run = first + 1;
        while (run != last && sameKey(*first, *run))
            ++run;
        if (run - first > 1)
            sortRun(first, run, offset, shared, allAlike, rows);
        first = run;
    }
}

// Puts rows[keys[j].index] at j for every j, moving each row once.
void permute(std::deque<Row>& rows, std::vector<KeyedRow>& keys) {
    constexpr std::uint32_t placed = std::numeric_limits<std::uint32_t>::max();
    for (std::uint32_t start = 0; start < keys.size(); ++start) {
        if (keys[start].index == placed)
            continue;
        Row held = std::move(rows[start]);
        std::uint32_t at = start;
        for (;;) {
            const std::uint32_t from = keys[at].index;
            keys[at].index = placed;
            if (from == start) {
                rows[at] = std::move(held);
                break;
            }
            rows[at] = std::move(rows[from]);
            at = from;
        }
    }
}

// The rows in the order of the keys, bucket after bucket, each bucket's keys let go
// once its rows are gathered, so that the new list grows as the keys shrink. The
// rows ahead are fetched early, as they lie anywhere.
void gather(std::deque<Row>& rows, std::vector<std::vector<KeyedRow>>& buckets) {
    std::deque<Row> sorted;
    constexpr std::size_t ahead = 16;
    for (std::vector<KeyedRow>& keys : buckets) {
        for (std::size_t j = 0; j < keys.size(); ++j) {
            if (j + ahead < keys.size())
                __builtin_prefetch(&rows[keys[j + ahead].index]);
            sorted.push_back(std::move(rows[keys[j].index]));
        }
        keys = {};
    }
    rows.swap(sorted);
}

// The first of rows[0, end) that is not less than row, found from the end by
// galloping, so that merging m rows into n costs m log(n/m) comparisons.
std::size_t firstNotLess(const std::deque<Row>& rows, std::size_t end, const Row& row) {
    if (end == 0 || rowLess(rows[end - 1], row))
        return end;
    std::size_t high = end - 1; // rows[high] is not less than row
    std::size_t low = 0;        // rows[low - 1] is less than row, or low is 0
    for (std::size_t step = 1;; step *= 2) {
        if (high < step)
            break;
        if (rowLess(rows[high - step], row)) {
            low = high - step + 1;
            break;
        }
        high -= step;
    }
    const auto begin = rows.begin();
    return static_cast<std::size_t>(std::lower_bound(begin + static_cast<std::ptrdiff_t>(low),
                                                     begin + static_cast<std::ptrdiff_t>(high), row,
                                                     rowLess) -
                                    begin);
}

// The followed rows of an observer, highest first, each with its place in the list
// of followed rows.
class FollowedRows {
  public:
    explicit FollowedRows(const std::vector<int>& rows) : newRows_(rows.size(), -1) {
        for (std::size_t slot = 0; slot < rows.size(); ++slot)
            if (rows[slot] >= 0)
                byRow_.emplace_back(rows[slot], slot);
        std::sort(byRow_.begin(), byRow_.end(), std::greater<>());
    }
    // Old rows [first, end) move down by shift; no higher row is asked for again.
    void moved(std::size_t first, std::size_t end, std::size_t shift) {
        for (; next_ < byRow_.size() && static_cast<std::size_t>(byRow_[next_].first) >= first;
             ++next_) {
            const auto [row, slot] = byRow_[next_];
            if (static_cast<std::size_t>(row) < end)
                newRows_[slot] = row + static_cast<int>(shift);
        }
    }
    const std::vector<int>& newRows() const { return newRows_; }

  private:
    std::vector<std::pair<int, std::size_t>> byRow_;
    std::size_t next_ = 0;
    std::vector<int> newRows_;
};

} // namespace

SortedRows::SortedRows(RowObserver* observer)
    : observer_(observer), sortThreads_(workerThreads()) {}

bool SortedRows::smallChange(std::size_t changes) const {
    // Row by row while the shifts stay cheap; otherwise one move of many rows.
    return observer_ != nullptr && changes <= 64 && changes * rows_.size() <= 4'000'000;
}

bool SortedRows::removalPending(int index) const {
    return std::binary_search(pendingRemovals_.begin(), pendingRemovals_.end(), index,
                              std::greater<>());
}

void SortedRows::remove(int index) {
    if (!pendingAdds_.empty() || index >= lowestRemoved_)
        settleRows();
    if (index < 0 || index >= static_cast<int>(rows_.size()))
        return;
    aboutToChange();
    pendingRemovals_.push_back(index);
    lowestRemoved_ = index;
}

void SortedRows::removeFirst(int n) {
    settleRows();
    const int count = std::min<int>(n, static_cast<int>(rows_.size()));
    if (count <= 0)
        return;
    if (!shownByName()) {
        for (int row = count - 1; row >= 0; --row)
            remove(row);
        settleRows();
        return;
    }
    aboutToChange();
    if (observer_)
        observer_->beginRemove(0, count - 1);
    rows_.erase(rows_.begin(), rows_.begin() + count);
    rows_.shrink_to_fit();
    if (observer_)
        observer_->endRemove();
}

void SortedRows::removeAll() {
    aboutToChange();
    if (observer_)
        observer_->beginReset();
    rows_.clear();
    rows_.shrink_to_fit();
    pendingAdds_.clear();
    pendingAdds_.shrink_to_fit();
    pendingRemovals_.clear();
    lowestRemoved_ = 1 << 30;
    shown_.clear();
    shown_.shrink_to_fit();
    orderStale_ = false;
    if (observer_)
        observer_->endReset();
}

void SortedRows::setDescription(int index, SharedText text) {
    settleRows();
    if (index < 0 || index >= static_cast<int>(rows_.size()))
        return;
    aboutToChange();
    rows_[place(index)].setDescription(std::move(text));
    // The row keeps its place until the command is over: the rows it walks stay put.
    if (order_.column == DescriptionColumn)
        orderStale_ = true;
    if (observer_)
        observer_->cellChanged(index, DescriptionColumn);
}

void SortedRows::detachFrom(const SampleRecord& entry) {
    aboutToChange();
    for (std::deque<Row>* rows : {&rows_, &pendingAdds_})
        for (Row& row : *rows)
            if (row.shows(entry))
                row.detach();
}

void SortedRows::detachAll() {
    aboutToChange();
    for (std::deque<Row>* rows : {&rows_, &pendingAdds_})
        for (Row& row : *rows)
            row.detach();
}

void SortedRows::settleRows() {
    applyRemovals();
    applyAdds();
}

void SortedRows::settle() {
    settleRows();
    if (orderStale_)
        reorder(order_);
}

void SortedRows::setOrder(RowOrder order) {
    settleRows();
    if (order == order_ && !orderStale_)
        return;
    reorder(order);
}

void SortedRows::reorder(RowOrder order) {
    aboutToChange();
    orderStale_ = false;
    const std::vector<int> followed = observer_ ? observer_->beginMove() : std::vector<int>{};
    std::vector<std::uint32_t> next;
    if (!order.isNameOrder())
        next = shownOrder(rows_, order, facts_);
    std::vector<int> newRows(followed.size(), -1);
    if (!followed.empty()) {
        std::vector<std::int32_t> shownOfPlace(rows_.size());
        for (std::size_t i = 0; i < rows_.size(); ++i)
            shownOfPlace[next.empty() ? i : next[i]] = static_cast<std::int32_t>(i);
        for (std::size_t slot = 0; slot < followed.size(); ++slot)
            if (followed[slot] >= 0 && followed[slot] < static_cast<int>(rows_.size()))
                newRows[slot] = shownOfPlace[place(followed[slot])];
    }
    order_ = order;
    shown_.swap(next);
    if (observer_)
        observer_->endMove(newRows);
}

// Rows moved in name order (old place to new place, -1 when removed) and rows added
// at places of their own: the order shown keeps the old rows as they were among
// themselves and merges the new ones in; the observer learns where its rows went.
void SortedRows::reshow(const std::vector<int>& followed, const std::vector<std::int32_t>& newPlace,
                        std::vector<std::uint32_t> added) {
    std::vector<std::uint32_t> next;
    next.reserve(rows_.size());
    for (const std::uint32_t old : shown_)
        if (newPlace[old] >= 0)
            next.push_back(static_cast<std::uint32_t>(newPlace[old]));
    std::vector<std::uint32_t> addedRows;
    if (!added.empty()) {
        auto before = [this](std::uint32_t a, std::uint32_t b) {
            return shownBefore(rows_, a, b, order_, facts_);
        };
        std::sort(added.begin(), added.end(), before);
        // Merged as std::merge merges (rows already shown first among equals),
        // noting where the new ones go.
        std::vector<std::uint32_t> merged;
        merged.reserve(next.size() + added.size());
        addedRows.reserve(added.size());
        auto kept = next.begin();
        for (const std::uint32_t place : added) {
            while (kept != next.end() && !before(place, *kept))
                merged.push_back(*kept++);
            addedRows.push_back(static_cast<std::uint32_t>(merged.size()));
            merged.push_back(place);
        }
        merged.insert(merged.end(), kept, next.end());
        next.swap(merged);
    }
    std::vector<int> newRows(followed.size(), -1);
    if (!followed.empty()) {
        std::vector<std::int32_t> shownOfPlace(rows_.size());
        for (std::size_t i = 0; i < next.size(); ++i)
            shownOfPlace[next[i]] = static_cast<std::int32_t>(i);
        for (std::size_t slot = 0; slot < followed.size(); ++slot) {
            const int row = followed[slot];
            if (row < 0 || row >= static_cast<int>(shown_.size()))
                continue;
            const std::int32_t now = newPlace[shown_[static_cast<std::size_t>(row)]];
            if (now >= 0)
                newRows[slot] = shownOfPlace[static_cast<std::size_t>(now)];
        }
    }
    shown_.swap(next);
    if (observer_) {
        if (!addedRows.empty())
            observer_->rowsAdded(std::move(addedRows));
        observer_->endMove(newRows);
    }
}

void SortedRows::applyRemovalsShown() {
    const std::vector<int> followed = observer_ ? observer_->beginMove() : std::vector<int>{};
    std::vector<std::uint32_t> removed;
    removed.reserve(pendingRemovals_.size());
    for (const int row : pendingRemovals_)
        removed.push_back(shown_[static_cast<std::size_t>(row)]);
    std::sort(removed.begin(), removed.end());
    pendingRemovals_.clear();
    lowestRemoved_ = 1 << 30;
    std::vector<std::int32_t> newPlace(rows_.size());
    std::size_t out = 0;
    auto next = removed.begin();
    for (std::size_t in = 0; in < rows_.size(); ++in) {
        if (next != removed.end() && *next == in) {
            ++next;
            newPlace[in] = -1;
            continue;
        }
        newPlace[in] = static_cast<std::int32_t>(out);
        if (out != in)
            rows_[out] = std::move(rows_[in]);
        ++out;
    }
    rows_.resize(out);
    rows_.shrink_to_fit();
    reshow(followed, newPlace, {});
}

void SortedRows::applyAddsShown() {
    sortPendingAdds();
    const std::size_t oldCount = rows_.size();
    const std::size_t adds = pendingAdds_.size();
    if (oldCount == 0) {
        if (observer_)
            observer_->beginInsert(0, static_cast<int>(adds) - 1);
        rows_.swap(pendingAdds_);
        shown_ = shownOrder(rows_, order_, facts_);
        if (observer_)
            observer_->endInsert();
        return;
    }
    const std::vector<int> followed = observer_ ? observer_->beginMove() : std::vector<int>{};
    std::vector<std::int32_t> newPlace(oldCount);
    std::vector<std::uint32_t> added;
    added.reserve(adds);
    rows_.resize(oldCount + adds);
    std::size_t old = oldCount;
    for (std::size_t left = adds; left > 0; --left) {
        Row& row = pendingAdds_[left - 1];
        const std::size_t first = firstNotLess(rows_, old, row);
        const auto begin = rows_.begin();
        std::move_backward(begin + static_cast<std::ptrdiff_t>(first),
                           begin + static_cast<std::ptrdiff_t>(old),
                           begin + static_cast<std::ptrdiff_t>(old + left));
        for (std::size_t i = first; i < old; ++i)
            newPlace[i] = static_cast<std::int32_t>(i + left);
        rows_[first + left - 1] = std::move(row);
        added.push_back(static_cast<std::uint32_t>(first + left - 1));
        old = first;
    }
    for (std::size_t i = 0; i < old; ++i)
        newPlace[i] = static_cast<std::int32_t>(i);
    pendingAdds_.clear();
    pendingAdds_.shrink_to_fit();
    reshow(followed, newPlace, std::move(added));
}

void SortedRows::applyRemovals() {
    if (pendingRemovals_.empty())
        return;
    aboutToChange();
    if (!shownByName()) {
        applyRemovalsShown();
        return;
    }
    if (smallChange(pendingRemovals_.size())) {
        // Taken out of the list before the view is told, so that nothing reads them.
        std::vector<int> removals = std::move(pendingRemovals_);
        pendingRemovals_.clear();
        lowestRemoved_ = 1 << 30;
        for (int index : removals) {
            observer_->beginRemove(index, index);
            rows_.erase(rows_.begin() + index);
            observer_->endRemove();
        }
        return;
    }
    const std::vector<int> followed = observer_ ? observer_->beginMove() : std::vector<int>{};
    std::vector<int> removed(pendingRemovals_.rbegin(), pendingRemovals_.rend());
    pendingRemovals_.clear();
    lowestRemoved_ = 1 << 30;
    std::size_t out = removed.front();
    auto next = removed.begin();
    for (std::size_t in = out; in < rows_.size(); ++in) {
        if (next != removed.end() && static_cast<std::size_t>(*next) == in) {
            ++next;
            continue;
        }
        rows_[out++] = std::move(rows_[in]);
    }
    rows_.resize(out);
    rows_.shrink_to_fit();
    if (!observer_)
        return;
    std::vector<int> newRows(followed.size(), -1);
    for (std::size_t slot = 0; slot < followed.size(); ++slot) {
        const int row = followed[slot];
        const auto at = std::lower_bound(removed.begin(), removed.end(), row);
        if (row >= 0 && (at == removed.end() || *at != row))
            newRows[slot] = row - static_cast<int>(at - removed.begin());
    }
    observer_->endMove(newRows);
}

void SortedRows::applyAdds() {
    if (pendingAdds_.empty())
        return;
    aboutToChange();
    if (!shownByName()) {
        applyAddsShown();
        return;
    }
    if (smallChange(pendingAdds_.size())) {
        std::deque<Row> adds = std::move(pendingAdds_);
        pendingAdds_.clear();
        for (Row& row : adds) {
            const auto at = std::lower_bound(rows_.begin(), rows_.end(), row, rowLess);
            const int index = static_cast<int>(at - rows_.begin());
            observer_->beginInsert(index, index);
            rows_.insert(at, std::move(row));
            observer_->endInsert();
        }
        return;
    }
    sortPendingAdds();
    mergePendingAdds();
}

namespace {

// The keys at offset of every pending row, sorted by key and then by place, with the
// runs of equal keys left for sortRun: the rows are parted by key among buckets that
// threads fill and sort at once. False when a sample of the keys shows them all equal,
// which the sort on one thread handles.
bool sortKeysInParallel(const std::deque<Row>& rows, std::size_t offset, int threads,
                        std::vector<std::vector<KeyedRow>>& keys) {
    const std::size_t count = rows.size();
    const std::size_t bucketCount = static_cast<std::size_t>(threads) * 8;
    std::vector<KeyedRow> sample;
    const std::size_t step = std::max<std::size_t>(count / (bucketCount * 32), 1);
    for (std::size_t i = 0; i < count; i += step) {
        sample.emplace_back();
        sample.back().set(
            makeRowKey(nameOf(rows, KeyedRow{{}, static_cast<std::uint32_t>(i)}), offset));
    }
    std::sort(sample.begin(), sample.end(), KeyThenIndexLess{});
    // A key goes to the first bucket whose upper key is not below it; equal keys
    // share a bucket, so that their runs stay whole.
    std::vector<KeyedRow> uppers;
    for (std::size_t b = 1; b < bucketCount; ++b) {
        const KeyedRow& upper = sample[b * sample.size() / bucketCount];
        if (uppers.empty() || !sameKey(uppers.back(), upper))
            uppers.push_back(upper);
    }
    if (sameKey(sample.front(), sample.back()))
        return false;
    auto bucketOf = [&uppers](const KeyedRow& keyed) {
        return static_cast<std::size_t>(std::lower_bound(uppers.begin(), uppers.end(), keyed,
                                                         [](const KeyedRow& a, const KeyedRow& b) {
                                                             return a.high() != b.high()
                                                                        ? a.high() < b.high()
                                                                        : a.low() < b.low();
                                                         }) -
                                        uppers.begin());
    };
    const std::size_t buckets = uppers.size() + 1;
    const std::size_t slices = static_cast<std::size_t>(threads) * 4;
    auto sliceBegin = [&](std::size_t slice) { return count * slice / slices; };
    std::vector<std::uint8_t> bucketOfRow(count);
    std::vector<std::size_t> places(slices * buckets);
    runTasks(slices, threads, [&](std::size_t slice) {
        KeyedRow keyed;
        for (std::size_t i = sliceBegin(slice); i < sliceBegin(slice + 1); ++i) {
            keyed.set(makeRowKey(rows[i].name(), offset));
            const std::size_t bucket = bucketOf(keyed);
            bucketOfRow[i] = static_cast<std::uint8_t>(bucket);
            ++places[slice * buckets + bucket];
        }
    });
    keys.resize(buckets);
    for (std::size_t bucket = 0; bucket < buckets; ++bucket) {
        std::size_t place = 0;
        for (std::size_t slice = 0; slice < slices; ++slice) {
            const std::size_t n = places[slice * buckets + bucket];
            places[slice * buckets + bucket] = place;
            place += n;
        }
        keys[bucket].resize(place);
    }
    runTasks(slices, threads, [&](std::size_t slice) {
        for (std::size_t i = sliceBegin(slice); i < sliceBegin(slice + 1); ++i) {
            const std::size_t bucket = bucketOfRow[i];
            KeyedRow& keyed = keys[bucket][places[slice * buckets + bucket]++];
            keyed.index = static_cast<std::uint32_t>(i);
            keyed.set(makeRowKey(rows[i].name(), offset));
        }
    });
    bucketOfRow = {};
    runTasks(buckets, threads, [&](std::size_t bucket) {
        KeyedRow* first = keys[bucket].data();
        KeyedRow* last = first + keys[bucket].size();
        std::sort(first, last, KeyThenIndexLess{});
        while (first != last) {
            KeyedRow* run = first + 1;
            while (run != last && sameKey(*first, *run))
                ++run;
            if (run - first > 1)
                sortRun(first, run, offset, 0, false, rows);
            first = run;
        }
    });
    return true;
}

} // namespace

void SortedRows::sortPendingAdds() {
    // Added one at a time, a later row goes before an earlier one of equal name.
    // Names that all begin alike, as a sample library's often do, are keyed after
    // what they share: a sample of them tells how much that is, and every name is
    // checked against it.
    const std::size_t count = pendingAdds_.size();
    const SharedText& firstName = pendingAdds_.front().name();
    std::size_t offset = deepestKeyOffset;
    for (std::size_t step = std::max<std::size_t>(count / 64, 1), i = step; i < count; i += step)
        offset = sharedKeyLength(firstName, pendingAdds_[i].name(), 0, offset);
    const bool parallel = count >= parallelFromRows_ && sortThreads_ > 1;
    const std::size_t slices = parallel ? static_cast<std::size_t>(sortThreads_) * 4 : 1;
    std::vector<std::size_t> sharedOfSlice(slices, offset);
    runTasks(slices, sortThreads_, [&](std::size_t slice) {
        std::size_t& shared = sharedOfSlice[slice];
        for (std::size_t i = count * slice / slices; i < count * (slice + 1) / slices && shared > 0;
             ++i)
            shared = sharedKeyLength(firstName, pendingAdds_[i].name(), 0, shared);
    });
    offset = *std::min_element(sharedOfSlice.begin(), sharedOfSlice.end());
    std::vector<std::vector<KeyedRow>> buckets;
    if (parallel && sortKeysInParallel(pendingAdds_, offset, sortThreads_, buckets)) {
        gather(pendingAdds_, buckets);
        return;
    }
    std::vector<KeyedRow> keys;
    {
        keys.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            keys[i].index = static_cast<std::uint32_t>(i);
            keys[i].set(makeRowKey(pendingAdds_[i].name(), offset));
        }
        sortByKey(keys.data(), keys.data() + keys.size(), offset, 0, pendingAdds_);
    }
    permute(pendingAdds_, keys);
}

void SortedRows::mergePendingAdds() {
    const std::size_t oldCount = rows_.size();
    if (oldCount == 0) {
        if (observer_)
            observer_->beginInsert(0, static_cast<int>(pendingAdds_.size()) - 1);
        rows_.swap(pendingAdds_);
        if (observer_)
            observer_->endInsert();
        return;
    }
    // Merged from the end into the same list, each row moved once; every new row
    // goes before the old rows of equal name.
    FollowedRows followed(observer_ ? observer_->beginMove() : std::vector<int>{});
    std::vector<std::uint32_t> addedRows;
    if (observer_)
        addedRows.reserve(pendingAdds_.size());
    rows_.resize(oldCount + pendingAdds_.size());
    std::size_t old = oldCount;
    for (std::size_t added = pendingAdds_.size(); added > 0; --added) {
        Row& row = pendingAdds_[added - 1];
        const std::size_t first = firstNotLess(rows_, old, row);
        const auto begin = rows_.begin();
        std::move_backward(begin + static_cast<std::ptrdiff_t>(first),
                           begin + static_cast<std::ptrdiff_t>(old),
                           begin + static_cast<std::ptrdiff_t>(old + added));
        followed.moved(first, old, added);
        rows_[first + added - 1] = std::move(row);
        if (observer_)
            addedRows.push_back(static_cast<std::uint32_t>(first + added - 1));
        old = first;
    }
    followed.moved(0, old, 0);
    pendingAdds_.clear();
    pendingAdds_.shrink_to_fit();
    if (observer_) {
        std::reverse(addedRows.begin(), addedRows.end());
        observer_->rowsAdded(std::move(addedRows));
        observer_->endMove(followed.newRows());
    }
}

} // namespace kalvendo
