#include "core/sorted_rows.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <utility>

namespace kalvendo {

namespace {

// A pending row in the sort: one word of its name's key and its place among the
// pending rows. Twelve bytes, so that a million of them cost 12 MB for a moment.
struct KeyedRow {
    std::uint32_t high = 0, low = 0, index = 0;
};

bool wordLess(const KeyedRow& a, const KeyedRow& b) {
    return a.high != b.high ? a.high < b.high : a.low < b.low;
}

void setWord(KeyedRow& keyed, RowKey key) {
    keyed.high = static_cast<std::uint32_t>(key.word >> 32);
    keyed.low = static_cast<std::uint32_t>(key.word);
}

bool goesOn(const KeyedRow& keyed) {
    return (keyed.low & 0xff) == 8;
}

// Past this many key bytes, rows whose keys still agree are compared whole.
constexpr std::size_t deepestKeyOffset = 256;

// Sorts by the key words at offset. Rows whose words agree and go on are sorted by
// their next words, each name read once per word instead of once per comparison;
// rows whose keys end alike have equal names and go in reverse order of addition,
// as rows added one at a time would.
void sortByKey(KeyedRow* first, KeyedRow* last, std::size_t offset, const std::deque<Row>& rows) {
    std::sort(first, last, wordLess);
    while (first != last) {
        KeyedRow* run = first + 1;
        while (run != last && !wordLess(*first, *run))
            ++run;
        if (run - first > 1 && !goesOn(*first)) {
            std::sort(first, run,
                      [](const KeyedRow& a, const KeyedRow& b) { return a.index > b.index; });
        } else if (run - first > 1 && offset + 7 < deepestKeyOffset) {
            for (KeyedRow* keyed = first; keyed != run; ++keyed)
                setWord(*keyed, makeRowKey(rows[keyed->index].name(), offset + 7));
            sortByKey(first, run, offset + 7, rows);
        } else if (run - first > 1) {
            std::sort(first, run, [&rows](const KeyedRow& a, const KeyedRow& b) {
                const int c = compareRowNames(rows[a.index].name(), rows[b.index].name());
                return c != 0 ? c < 0 : a.index > b.index;
            });
        }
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
        settle();
    if (index < 0 || index >= static_cast<int>(rows_.size()))
        return;
    pendingRemovals_.push_back(index);
    lowestRemoved_ = index;
}

void SortedRows::removeFirst(int n) {
    settle();
    const int count = std::min<int>(n, static_cast<int>(rows_.size()));
    if (count <= 0)
        return;
    if (observer_)
        observer_->beginRemove(0, count - 1);
    rows_.erase(rows_.begin(), rows_.begin() + count);
    rows_.shrink_to_fit();
    if (observer_)
        observer_->endRemove();
}

void SortedRows::removeAll() {
    if (observer_)
        observer_->beginReset();
    rows_.clear();
    rows_.shrink_to_fit();
    pendingAdds_.clear();
    pendingAdds_.shrink_to_fit();
    pendingRemovals_.clear();
    lowestRemoved_ = 1 << 30;
    if (observer_)
        observer_->endReset();
}

void SortedRows::setDescription(int index, SharedText text) {
    settle();
    if (index < 0 || index >= static_cast<int>(rows_.size()))
        return;
    rows_[static_cast<std::size_t>(index)].setDescription(std::move(text));
    if (observer_)
        observer_->cellChanged(index, DescriptionColumn);
}

void SortedRows::detachFrom(const SampleRecord& entry) {
    for (std::deque<Row>* rows : {&rows_, &pendingAdds_})
        for (Row& row : *rows)
            if (row.shows(entry))
                row.detach();
}

void SortedRows::detachAll() {
    for (std::deque<Row>* rows : {&rows_, &pendingAdds_})
        for (Row& row : *rows)
            row.detach();
}

void SortedRows::settle() {
    applyRemovals();
    applyAdds();
}

void SortedRows::applyRemovals() {
    if (pendingRemovals_.empty())
        return;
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

void SortedRows::sortPendingAdds() {
    // Added one at a time, a later row goes before an earlier one of equal name.
    std::vector<KeyedRow> keys(pendingAdds_.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        keys[i].index = static_cast<std::uint32_t>(i);
        setWord(keys[i], makeRowKey(pendingAdds_[i].name()));
    }
    sortByKey(keys.data(), keys.data() + keys.size(), 0, pendingAdds_);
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
        old = first;
    }
    followed.moved(0, old, 0);
    pendingAdds_.clear();
    pendingAdds_.shrink_to_fit();
    if (observer_)
        observer_->endMove(followed.newRows());
}

} // namespace kalvendo
