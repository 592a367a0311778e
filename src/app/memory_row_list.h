#pragma once

#include "app/interfaces.h"

#include <set>

namespace kalvendo {

// Rows kept in memory with a selection of their own: the row list of kalvendo-cli.
class MemoryRowList : public RowList {
  public:
    SortedRows& rows() override { return rows_; }
    std::vector<int> selectedRows() override;
    void setSelectedRows(const std::vector<int>& rows) override {
        selected_ = std::set<int>(rows.begin(), rows.end());
    }
    void select(int row) { selected_.insert(row); }
    void clearSelection() { selected_.clear(); }

  private:
    SortedRows rows_;
    std::set<int> selected_;
};

} // namespace kalvendo
