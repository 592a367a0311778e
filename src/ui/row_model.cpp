#include "ui/row_model.h"

#include "analysis/facts_texts.h"
#include "ui/text_bytes.h"

#include <QBrush>
#include <QGuiApplication>
#include <QPalette>
#include <QScrollBar>

#include <algorithm>

namespace kalvendo {

namespace {

// At most limit bytes of text, cut before a UTF-8 sequence rather than inside it.
std::string_view boundedPrefix(std::string_view text, std::size_t limit) {
    std::size_t end = limit;
    for (int back = 0; back < 3 && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80; ++back)
        --end;
    return text.substr(0, end);
}

} // namespace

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

void RowModel::setSelectedRows(const std::vector<int>& rows) {
    if (!selection_)
        return;
    selection_->clearSelection();
    reselect(rows.begin(), rows.end());
    // The view learns of the new selection in one signal.
    emit selection_->selectionChanged(selection_->selection(), {});
}

QModelIndex RowModel::index(int row, int column, const QModelIndex& parent) const {
    // Qt hashes an index by its row, column and id: rows alone, spaced evenly as a
    // selection of every tenth row is, crowd its tables of persistent indexes so
    // that one change of layout with many selected rows took seconds. An id spread
    // from the row keeps them apart.
    if (!hasIndex(row, column, parent))
        return {};
    return createIndex(row, column, static_cast<quintptr>(row) * 0x9e3779b97f4a7c15u);
}

int RowModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_.settledCount();
}

int RowModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QString offlineText(const Row& row, const MediaPresence* presence) {
    if (presence == nullptr || !presence->isOffline(row.entry()))
        return {};
    return QStringLiteral("offline: medium ") + fromBytes(row.medium());
}

QString factsToolTip(const Row& row, const FactsTable* facts) {
    if (facts == nullptr)
        return {};
    const SampleRecord& entry = row.entry();
    const FactsRecord* record =
        facts->find({entry.medium.str(), entry.folderPath.str(), entry.fileName.str()});
    if (record == nullptr)
        return {};
    if (!isDecoded(*record))
        return QStringLiteral("The sound could not be decoded.");
    const SoundFacts& f = record->facts;
    std::string text = "Loudness: " + levelText(f.loudnessLufs) +
                       (f.loudnessIsMomentary ? " LUFS (momentary)" : " LUFS") +
                       "\nPeak: " + levelText(f.peakDb) + " dBFS";
    if (const std::string embedded = embeddedSummary(f.embedded); !embedded.empty())
        text += "\n" + embedded;
    return fromBytes(text);
}

QVariant RowModel::data(const QModelIndex& index, int role) const {
    // A row on its way out may show an entry that is already gone.
    if (!index.isValid() || index.row() >= rows_.settledCount() ||
        rows_.removalPending(index.row()))
        return {};
    const Row& row = rows_.settledAt(index.row());
    if (role == Qt::ToolTipRole) {
        const QString offline = offlineText(row, presence_);
        const QString facts = factsToolTip(row, facts_);
        if (offline.isEmpty() || facts.isEmpty())
            return offline.isEmpty() ? (facts.isEmpty() ? QVariant() : QVariant(facts))
                                     : QVariant(offline);
        return QVariant(offline + QLatin1Char('\n') + facts);
    }
    if (role == Qt::ForegroundRole || role == Qt::AccessibleDescriptionRole) {
        const QString offline = offlineText(row, presence_);
        if (offline.isEmpty())
            return {};
        if (role == Qt::ForegroundRole)
            return QBrush(QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text));
        return offline;
    }
    if (role != Qt::DisplayRole)
        return {};
    std::string buffer;
    const std::string_view text = cellView(row, index.column(), buffer);
    if (text.size() <= cellTextLimit)
        return fromBytes(text);
    return fromBytes(boundedPrefix(text, cellTextLimit)) + QChar(0x2026);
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

void RowModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= ColumnCount)
        return;
    rows_.setOrder({column, order == Qt::DescendingOrder});
}

void RowModel::beginInsert(int first, int last) {
    holdTopRow();
    beginInsertRows({}, first, last);
}

void RowModel::endInsert() {
    endInsertRows();
    restoreTopRow();
}

void RowModel::beginRemove(int first, int last) {
    holdTopRow();
    beginRemoveRows({}, first, last);
}

void RowModel::endRemove() {
    endRemoveRows();
    restoreTopRow();
}

std::vector<int> RowModel::beginMove() {
    holdTopRow();
    // The selected rows are carried over here, not by the selection model: it
    // would hold one persistent index per selected row, and with a hundred
    // thousand of them a change took a second. The selection is the same
    // afterwards, so nobody is told of it.
    selectedBeforeMove_ = selectedRows();
    if (!selectedBeforeMove_.empty()) {
        const QSignalBlocker quiet(selection_);
        selection_->clearSelection();
    }
    // The rows are followed one column each: rows move, columns stay.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    moving_ = persistentIndexList();
    std::vector<int> rows;
    rows.reserve(static_cast<std::size_t>(moving_.size()) + selectedBeforeMove_.size());
    for (const QModelIndex& index : moving_)
        rows.push_back(index.row());
    rows.insert(rows.end(), selectedBeforeMove_.begin(), selectedBeforeMove_.end());
    return rows;
}

void RowModel::endMove(const std::vector<int>& newRows) {
    QModelIndexList to;
    to.reserve(moving_.size());
    for (qsizetype i = 0; i < moving_.size(); ++i) {
        const int row = newRows[static_cast<std::size_t>(i)];
        to.append(row < 0 ? QModelIndex() : index(row, moving_[i].column()));
    }
    changePersistentIndexList(moving_, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    reselect(newRows.begin() + moving_.size(), newRows.end());
    moving_.clear();
    selectedBeforeMove_.clear();
    restoreTopRow();
}

// Selects the rows given in ascending order, skipping removed ones (-1), as
// ranges of neighbouring rows.
void RowModel::reselect(std::vector<int>::const_iterator first,
                        std::vector<int>::const_iterator last) {
    if (!selection_ || first == last)
        return;
    QItemSelection rows;
    while (first != last) {
        if (*first < 0) {
            ++first;
            continue;
        }
        auto end = first + 1;
        while (end != last && *end == *(end - 1) + 1)
            ++end;
        rows.append(QItemSelectionRange(index(*first, 0), index(*(end - 1), ColumnCount - 1)));
        first = end;
    }
    const QSignalBlocker quiet(selection_);
    selection_->select(rows, QItemSelectionModel::Select);
}

// The row at the top of the view is held across a change as a persistent index,
// which the change carries to the row's new place.
void RowModel::holdTopRow() {
    topRow_ = view_ ? QPersistentModelIndex(view_->indexAt(QPoint(0, 0))) : QPersistentModelIndex();
}

void RowModel::restoreTopRow() {
    const QModelIndex top = topRow_;
    topRow_ = QPersistentModelIndex();
    if (!view_ || !top.isValid() || view_->indexAt(QPoint(0, 0)).row() == top.row())
        return;
    // The view lays itself out later; the scroll range must know the new rows now.
    QMetaObject::invokeMethod(view_, "updateGeometries");
    QScrollBar* sideways = view_->horizontalScrollBar();
    const int across = sideways->value();
    view_->scrollTo(top, QAbstractItemView::PositionAtTop);
    sideways->setValue(across);
}

void RowModel::presenceChanged() {
    if (rows_.settledCount() > 0)
        emit dataChanged(index(0, 0), index(rows_.settledCount() - 1, ColumnCount - 1),
                         {Qt::ForegroundRole, Qt::ToolTipRole, Qt::AccessibleDescriptionRole});
}

void RowModel::factsChanged() {
    if (rows_.settledCount() > 0)
        emit dataChanged(index(0, 0), index(rows_.settledCount() - 1, ColumnCount - 1),
                         {Qt::ToolTipRole});
}

void RowModel::columnChanged(int column) {
    if (rows_.settledCount() > 0)
        emit dataChanged(index(0, column), index(rows_.settledCount() - 1, column),
                         {Qt::DisplayRole});
}

void RowModel::cellChanged(int row, int column) {
    const QModelIndex cell = index(row, column);
    emit dataChanged(cell, cell, {Qt::DisplayRole});
}

} // namespace kalvendo
