#include "core/sorted_rows.h"

#include <algorithm>
#include <iterator>

namespace kalvendo {

bool SortedRows::smallChange(std::size_t changes) const {
    // Row by row while the shifts stay cheap; otherwise one reset of the view.
    return observer_ != nullptr && changes <= 64 && changes * rows_.size() <= 4'000'000;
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
    if (observer_)
        observer_->endRemove();
}

void SortedRows::removeAll() {
    if (observer_)
        observer_->beginReset();
    rows_.clear();
    rows_.shrink_to_fit();
    pendingAdds_.clear();
    pendingRemovals_.clear();
    lowestRemoved_ = 1 << 30;
    if (observer_)
        observer_->endReset();
}

void SortedRows::setDescription(int index, SharedText text) {
    settle();
    if (index < 0 || index >= static_cast<int>(rows_.size()))
        return;
    rows_[static_cast<std::size_t>(index)].description = std::move(text);
    if (observer_)
        observer_->cellChanged(index, DescriptionColumn);
}

void SortedRows::settle() {
    applyRemovals();
    applyAdds();
}

void SortedRows::applyRemovals() {
    if (pendingRemovals_.empty())
        return;
    if (smallChange(pendingRemovals_.size())) {
        for (int index : pendingRemovals_) {
            observer_->beginRemove(index, index);
            rows_.erase(rows_.begin() + index);
            observer_->endRemove();
        }
    } else {
        if (observer_)
            observer_->beginReset();
        std::vector<bool> gone(rows_.size());
        for (int index : pendingRemovals_)
            gone[static_cast<std::size_t>(index)] = true;
        std::size_t out = 0;
        for (std::size_t in = 0; in < rows_.size(); ++in)
            if (!gone[in])
                rows_[out++] = std::move(rows_[in]);
        rows_.resize(out);
        if (observer_)
            observer_->endReset();
    }
    pendingRemovals_.clear();
    lowestRemoved_ = 1 << 30;
}

void SortedRows::applyAdds() {
    if (pendingAdds_.empty())
        return;
    if (smallChange(pendingAdds_.size())) {
        for (Row& row : pendingAdds_) {
            const auto at = std::lower_bound(rows_.begin(), rows_.end(), row, rowLess);
            const int index = static_cast<int>(at - rows_.begin());
            observer_->beginInsert(index);
            rows_.insert(at, std::move(row));
            observer_->endInsert();
        }
    } else {
        if (observer_)
            observer_->beginReset();
        // Added one at a time, a later row goes before an earlier one of equal name,
        // and every new row before the old rows of equal name.
        std::reverse(pendingAdds_.begin(), pendingAdds_.end());
        std::stable_sort(pendingAdds_.begin(), pendingAdds_.end(), rowLess);
        std::vector<Row> merged;
        merged.reserve(rows_.size() + pendingAdds_.size());
        auto oldRow = rows_.begin();
        for (Row& row : pendingAdds_) {
            while (oldRow != rows_.end() && rowLess(*oldRow, row))
                merged.push_back(std::move(*oldRow++));
            merged.push_back(std::move(row));
        }
        std::move(oldRow, rows_.end(), std::back_inserter(merged));
        rows_ = std::move(merged);
        if (observer_)
            observer_->endReset();
    }
    pendingAdds_.clear();
    pendingAdds_.shrink_to_fit();
}

} // namespace kalvendo
