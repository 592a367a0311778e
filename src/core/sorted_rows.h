#pragma once

#include "core/row_texts.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace kalvendo {

// Told about changes of a SortedRows as they are applied, so that a view can follow.
class RowObserver {
  public:
    virtual ~RowObserver() = default;
    virtual void beginReset() = 0;
    virtual void endReset() = 0;
    virtual void beginInsert(int first, int last) = 0;
    virtual void endInsert() = 0;
    virtual void beginRemove(int first, int last) = 0;
    virtual void endRemove() = 0;
    // Rows come and go in many places at once. The observer names the rows it
    // follows (in any order, each any number of times) and is then told where each
    // of them went, in the same order: its new row, or -1 when it was removed.
    virtual std::vector<int> beginMove() = 0;
    virtual void endMove(const std::vector<int>& newRows) = 0;
    virtual void cellChanged(int row, int column) = 0;
    // Called before anything that others may be reading changes: the settled rows,
    // their texts or the removals pending. Work that reads the rows on other
    // threads stops here.
    virtual void beforeChange() {}
};

// The rows of the list in name order. New rows go before rows whose names
// compare equal. Additions and removals are collected and applied together when
// the rows are next read (settle), so that adding or removing many rows costs one
// sort and one pass instead of a shift of the whole list per row. Removals are
// made from the last row towards the first, as every command walks the rows.
class SortedRows {
  public:
    explicit SortedRows(RowObserver* observer = nullptr);

    void add(Row row) {
        if (!dropsAdditions_)
            pendingAdds_.push_back(std::move(row));
    }
    void remove(int index);
    void removeFirst(int n);
    void removeAll();
    void setDescription(int index, SharedText text);
    // Rows that show this entry take a copy of it, so that it can leave the catalogue.
    void detachFrom(const SampleRecord& entry);
    // Every row takes a copy of its entry, so that the catalogue can be emptied.
    void detachAll();
    // While set, rows added are dropped at once: a list that nobody reads.
    void dropAdditions(bool drop) { dropsAdditions_ = drop; }
    // Many rows added at once are sorted on threads threads, from rows rows on; the
    // rows end in the same order on any number of threads.
    void sortInParallel(int threads, std::size_t fromRows) {
        sortThreads_ = threads;
        parallelFromRows_ = fromRows;
    }

    int count() {
        settle();
        return static_cast<int>(rows_.size());
    }
    const Row& at(int index) {
        if (!pendingAdds_.empty() || index >= lowestRemoved_)
            settle();
        return rows_[static_cast<std::size_t>(index)];
    }
    void settle();

    // The rows as last settled, for a view that is told of every change. A row
    // whose removal is still pending may show an entry that has already left.
    int settledCount() const { return static_cast<int>(rows_.size()); }
    const Row& settledAt(int index) const { return rows_[static_cast<std::size_t>(index)]; }
    bool removalPending(int index) const;
    bool anyRemovalPending() const { return !pendingRemovals_.empty(); }
    // The entries of the settled rows in the order they lie in memory, each with its
    // row, for a pass that reads the texts of every entry: in list order, one after
    // another would be fetched from far away. Worked out when first asked for after
    // a change (16 bytes a row until the next change).
    struct EntryOfRow {
        const SampleRecord* entry;
        int row;
    };
    const std::vector<EntryOfRow>& entriesInMemoryOrder() const;

  private:
    void applyAdds();
    void applyRemovals();
    bool smallChange(std::size_t changes) const;
    void sortPendingAdds();
    void mergePendingAdds();
    void changed() { memoryOrder_.clear(); }
    void aboutToChange() {
        if (observer_)
            observer_->beforeChange();
    }

    RowObserver* observer_;
    std::deque<Row> rows_;
    std::deque<Row> pendingAdds_;
    std::vector<int> pendingRemovals_; // descending
    int lowestRemoved_ = 1 << 30;
    bool dropsAdditions_ = false;
    int sortThreads_;
    std::size_t parallelFromRows_ = 200'000;
    mutable std::vector<EntryOfRow> memoryOrder_;
};

} // namespace kalvendo
