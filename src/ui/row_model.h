#pragma once

#include "app/interfaces.h"
#include "core/sorted_rows.h"

#include <QAbstractTableModel>
#include <QItemSelectionModel>
#include <QPointer>

namespace kalvendo {

// The list's rows for the table view: the rows live in a SortedRows, in list
// order, and texts are made only when the view asks for them.
class RowModel : public QAbstractTableModel, public RowList, private RowObserver {
    Q_OBJECT
  public:
    explicit RowModel(QObject* parent = nullptr);

    SortedRows& rows() override { return rows_; }
    std::vector<int> selectedRows() override;
    void setSelectionModel(QItemSelectionModel* selection) { selection_ = selection; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  private:
    void beginReset() override { beginResetModel(); }
    void endReset() override { endResetModel(); }
    void beginInsert(int row) override { beginInsertRows({}, row, row); }
    void endInsert() override { endInsertRows(); }
    void beginRemove(int first, int last) override { beginRemoveRows({}, first, last); }
    void endRemove() override { endRemoveRows(); }
    void cellChanged(int row, int column) override;

    SortedRows rows_;
    QPointer<QItemSelectionModel> selection_;
};

} // namespace kalvendo
