#include "ui/row_model.h"

#include "ui/text_bytes.h"

#include <algorithm>

namespace kalvendo {

RowModel::RowModel(QObject* parent) : QAbstractTableModel(parent), rows_(this) {}

std::vector<int> RowModel::selectedRows() {
    // The selection refers to the rows the view shows, which are the settled ones.
    std::vector<int> rows;
    if (!selection_)
        return rows;
    for (const QItemSelectionRange& range : selection_->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.push_back(row);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

int RowModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_.settledCount();
}

int RowModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant RowModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rows_.settledCount())
        return {};
    return fromBytes(cellText(rows_.settledAt(index.row()), index.column()));
}

QVariant RowModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < ColumnCount)
        return QString::fromLatin1(columns[static_cast<std::size_t>(section)].title);
    return {};
}

Qt::ItemFlags RowModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void RowModel::cellChanged(int row, int column) {
    const QModelIndex cell = index(row, column);
    emit dataChanged(cell, cell, {Qt::DisplayRole});
}

} // namespace kalvendo
