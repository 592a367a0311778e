#pragma once

#include "core/row_order.h"
#include "core/row_texts.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace kalvendo {

class Catalogue;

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
    // Rows that a move brings in (rows added in many places at once): their rows
    // once it is done, ascending. Told just before endMove.
    virtual void rowsAdded(std::vector<std::uint32_t> rows) { (void)rows; }
    virtual void cellChanged(int row, int column) = 0;
    // Called before anything that others may be reading changes: the settled rows,
    // their texts or the removals pending. Work that reads the rows on other
    // threads stops here.
    virtual void beforeChange() {}
    // The cells of a column may have changed in every row.
    virtual void columnChanged(int column) { (void)column; }
};

// The rows of the list. They are kept in name order, new rows before rows whose
// names compare equal, and shown in the order of one column (setOrder): name order
// at start, else an array of the rows' places in name order, 4 bytes a row. Every
// row number given or taken here is one of the order shown, so that every command
// walks the rows as the user sees them. Additions and removals are collected and
// applied together when the rows are next read (settle), so that adding or removing
// many rows costs one sort and one pass instead of a shift of the whole list per row.
// Removals are made from the last row towards the first, as every command walks the
// rows.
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
    // The rows' entries are about to change in place: whoever reads them on other
    // threads stops first.
    void entriesAboutToChange() { aboutToChange(); }
    // The entries' texts in a column were changed in place: the view draws it again.
    void columnChanged(int column) {
        if (observer_ != nullptr)
            observer_->columnChanged(column);
    }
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
        settleRows();
        return static_cast<int>(rows_.size());
    }
    const Row& at(int index) {
        if (!pendingAdds_.empty() || index >= lowestRemoved_)
            settleRows();
        return rows_[place(index)];
    }
    // Applies the changes collected, and puts rows whose Description changed while
    // the list is shown by that column in their new places.
    void settle();

    // Where the rows' facts are found, for the order by a column of facts and for
    // whoever reads the rows (the filter); none: no row has facts.
    void setFacts(const RowFactsSource* facts) { facts_ = facts; }
    const RowFactsSource* facts() const { return facts_; }
    // The catalogue that holds the rows' entries (rows of copies aside), for a pass
    // that reads every entry in the order they lie in memory; none: not known.
    void setEntries(const Catalogue* entries) { entries_ = entries; }
    const Catalogue* entries() const { return entries_; }
    // The facts have changed: rows shown by a column of facts take their new places
    // at the next settle.
    void factsChanged() {
        if (isFactOrder(order_.column))
            orderStale_ = true;
    }

    // Shows the rows in this order from now on; the observer is told as of a move.
    void setOrder(RowOrder order);
    RowOrder order() const { return order_; }

    // The rows as last settled, for a view that is told of every change. A row
    // whose removal is still pending may show an entry that has already left.
    int settledCount() const { return static_cast<int>(rows_.size()); }
    const Row& settledAt(int index) const { return rows_[place(index)]; }
    bool removalPending(int index) const;
    bool anyRemovalPending() const { return !pendingRemovals_.empty(); }

  private:
    std::size_t place(int index) const {
        return shown_.empty() ? static_cast<std::size_t>(index)
                              : shown_[static_cast<std::size_t>(index)];
    }
    bool shownByName() const { return order_.isNameOrder(); }
    void settleRows();
    void applyAdds();
    void applyRemovals();
    void applyAddsShown();
    void applyRemovalsShown();
    void reshow(const std::vector<int>& followed, const std::vector<std::int32_t>& newPlace,
                std::vector<std::uint32_t> added);
    void reorder(RowOrder order);
    bool smallChange(std::size_t changes) const;
    void sortPendingAdds();
    void mergePendingAdds();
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
    RowOrder order_;
    // The place in rows_ of each row shown; empty in name order.
    std::vector<std::uint32_t> shown_;
    bool orderStale_ = false;
    const RowFactsSource* facts_ = nullptr;
    const Catalogue* entries_ = nullptr;
};

} // namespace kalvendo
