#include "ui/row_model.h"

#include "analysis/facts_texts.h"
#include "scan/scan.h"
#include "ui/pictures.h"
#include "ui/text_bytes.h"

#include <QBrush>
#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QPalette>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <numeric>

namespace kalvendo {

namespace {

// The columns' titles, as the translations know them.
[[maybe_unused]] const char* const columnTitles[] = {
    QT_TRANSLATE_NOOP("kalvendo::RowModel", "Name"),
    QT_TRANSLATE_NOOP("kalvendo::RowModel", "Path"),
    QT_TRANSLATE_NOOP("kalvendo::RowModel", "Size"),
    QT_TRANSLATE_NOOP("kalvendo::RowModel", "Time"),
    QT_TRANSLATE_NOOP("kalvendo::RowModel", "Date"),
    QT_TRANSLATE_NOOP("kalvendo::RowModel", "Bit"),
    QT_TRANSLATE_NOOP("kalvendo::RowModel", "M/S"),
    QT_TRANSLATE_NOOP("kalvendo::RowModel", "Frequency"),
    QT_TRANSLATE_NOOP("kalvendo::RowModel", "Description"),
    QT_TRANSLATE_NOOP("kalvendo::RowModel", "Medium"),
};

// The titles of the columns of facts, in the order of FactColumn.
const char* const factColumnTitles[] = {
    QT_TRANSLATE_NOOP("kalvendo::RowModel", "Loudness"),
    QT_TRANSLATE_NOOP("kalvendo::RowModel", "Peak"),
    QT_TRANSLATE_NOOP("kalvendo::RowModel", "Tempo"),
    QT_TRANSLATE_NOOP("kalvendo::RowModel", "Key"),
    QT_TRANSLATE_NOOP("kalvendo::RowModel", "Loop"),
    QT_TRANSLATE_NOOP("kalvendo::RowModel", "Embedded description"),
};
static_assert(std::size(factColumnTitles) == factColumnCount);

// At most limit bytes of text, cut before a UTF-8 sequence rather than inside it.
std::string_view boundedPrefix(std::string_view text, std::size_t limit) {
    std::size_t end = limit;
    for (int back = 0; back < 3 && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80; ++back)
        --end;
    return text.substr(0, end);
}

} // namespace

RowModel::RowModel(QObject* parent)
    : QAbstractTableModel(parent), rows_(this),
      filterJob_(defaultScanThreads(), [this](std::uint64_t run) {
          QMetaObject::invokeMethod(
              this, [this, run] { takeFilterResult(run); }, Qt::QueuedConnection);
      }) {
    reorderTimer_ = new QTimer(this);
    reorderTimer_->setSingleShot(true);
    reorderTimer_->setInterval(1000);
    connect(reorderTimer_, &QTimer::timeout, this, [this] {
        if (mayMoveRows_ && !mayMoveRows_()) {
            reorderTimer_->start();
            return;
        }
        rows_.factsChanged();
        rows_.settle();
    });
}

RowModel::~RowModel() {
    filterJob_.stop();
}

std::vector<int> RowModel::selectedRows() {
    // The selection refers to the rows the view shows, which are the settled ones.
    std::vector<int> rows;
    if (!selection_)
        return rows;
    for (const QItemSelectionRange& range : selection_->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.push_back(listRow(row));
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void RowModel::setSelectedRows(const std::vector<int>& rows) {
    if (!selection_)
        return;
    selection_->clearSelection();
    // Rows of the list: those a filter hides are left out (-1).
    std::vector<int> shown(rows.begin(), rows.end());
    for (int& row : shown)
        row = viewRow(row);
    reselect(shown.begin(), shown.end());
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
    if (parent.isValid())
        return 0;
    return shown_ ? static_cast<int>(shown_->size()) : rows_.settledCount();
}

int RowModel::shownCount() {
    rows_.settle();
    return rowCount();
}

int RowModel::listRow(int viewRow) const {
    if (!shown_)
        return viewRow;
    return viewRow >= 0 && static_cast<std::size_t>(viewRow) < shown_->size()
               ? static_cast<int>((*shown_)[static_cast<std::size_t>(viewRow)])
               : -1;
}

int RowModel::viewRow(int listRow) const {
    if (!shown_ || listRow < 0)
        return listRow;
    const auto at =
        std::lower_bound(shown_->begin(), shown_->end(), static_cast<std::uint32_t>(listRow));
    return at != shown_->end() && *at == static_cast<std::uint32_t>(listRow)
               ? static_cast<int>(at - shown_->begin())
               : -1;
}

int RowModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount + static_cast<int>(factColumns_.size());
}

int RowModel::columnOf(int viewColumn) const {
    if (viewColumn < ColumnCount)
        return viewColumn;
    const auto fact = static_cast<std::size_t>(viewColumn - ColumnCount);
    return fact < factColumns_.size() ? factColumns_[fact] : -1;
}

int RowModel::viewColumnOf(int column) const {
    if (column >= 0 && column < ColumnCount)
        return column;
    const auto at = std::find(factColumns_.begin(), factColumns_.end(), column);
    return at == factColumns_.end() ? -1
                                    : ColumnCount + static_cast<int>(at - factColumns_.begin());
}

bool RowModel::factColumnShown(int column) const {
    return viewColumnOf(column) >= ColumnCount;
}

void RowModel::setFactColumnShown(int column, bool shown) {
    if (column < LoudnessColumn || column >= FactColumnEnd || factColumnShown(column) == shown)
        return;
    if (shown) {
        const auto at = std::lower_bound(factColumns_.begin(), factColumns_.end(), column);
        const int viewColumn = ColumnCount + static_cast<int>(at - factColumns_.begin());
        beginInsertColumns({}, viewColumn, viewColumn);
        factColumns_.insert(at, column);
        endInsertColumns();
    } else {
        const int viewColumn = viewColumnOf(column);
        beginRemoveColumns({}, viewColumn, viewColumn);
        factColumns_.erase(factColumns_.begin() + (viewColumn - ColumnCount));
        endRemoveColumns();
    }
}

QString factCellText(const Row& row, int column, const FactsTable* facts) {
    RowFacts f;
    if (facts == nullptr || !facts->factsOf(row.entry(), f))
        return {};
    switch (column) {
    case LoudnessColumn:
        if (!f.decoded)
            return {};
        return (f.loudnessIsMomentary ? RowModel::tr("%1 LUFS (momentary)")
                                      : RowModel::tr("%1 LUFS"))
            .arg(QString::fromStdString(levelText(f.loudnessLufs)));
    case PeakColumn:
        if (!f.decoded)
            return {};
        return RowModel::tr("%1 dBFS").arg(QString::fromStdString(levelText(f.peakDb)));
    case TempoColumn:
        return QString::fromStdString(tempoText(f.tempo));
    case KeyColumn:
        return QString::fromStdString(noteName(f.key));
    case LoopColumn:
        return f.loop == RowFacts::Loop::Loop      ? RowModel::tr("loop")
               : f.loop == RowFacts::Loop::OneShot ? RowModel::tr("one-shot")
                                                   : QString();
    case EmbeddedDescriptionColumn:
        if (f.description.size() <= RowModel::cellTextLimit)
            return fromBytes(f.description);
        return fromBytes(boundedPrefix(f.description, RowModel::cellTextLimit)) + QChar(0x2026);
    default:
        return {};
    }
}

QString offlineText(const Row& row, const MediaPresence* presence) {
    if (presence == nullptr || !presence->isOffline(row.entry()))
        return {};
    return RowModel::tr("offline: medium %1").arg(fromBytes(row.medium()));
}

QString factsToolTip(const Row& row, const FactsTable* facts) {
    if (facts == nullptr)
        return {};
    const SampleRecord& entry = row.entry();
    const FactsRecord* record = facts->findOf(entry);
    if (record == nullptr)
        return {};
    if (!isDecoded(*record))
        return RowModel::tr("The sound could not be decoded.");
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
    const int at = index.isValid() ? listRow(index.row()) : -1;
    if (at < 0 || at >= rows_.settledCount() || rows_.removalPending(at))
        return {};
    const Row& row = rows_.settledAt(at);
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
    if (index.column() == NameColumn &&
        (role == Qt::DecorationRole || role == Qt::FontRole || role == Qt::AccessibleTextRole))
        return playingMark(row, role);
    if (role != Qt::DisplayRole)
        return {};
    if (index.column() >= ColumnCount)
        return factCellText(row, columnOf(index.column()), facts_);
    std::string buffer;
    const std::string_view text = cellView(row, index.column(), buffer);
    if (text.size() <= cellTextLimit)
        return fromBytes(text);
    return fromBytes(boundedPrefix(text, cellTextLimit)) + QChar(0x2026);
}

QVariant RowModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0)
        return {};
    if (section < ColumnCount)
        return QCoreApplication::translate("kalvendo::RowModel",
                                           columns[static_cast<std::size_t>(section)].title);
    const int column = columnOf(section);
    if (column < 0)
        return {};
    return QCoreApplication::translate(
        "kalvendo::RowModel", factColumnTitles[static_cast<std::size_t>(column - LoudnessColumn)]);
}

Qt::ItemFlags RowModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void RowModel::sort(int column, Qt::SortOrder order) {
    const int shown = column >= 0 ? columnOf(column) : -1;
    if (shown < 0)
        return;
    rows_.setOrder({shown, order == Qt::DescendingOrder});
}

// While a filter is on, new rows are not shown until it has looked at them; the
// rows shown after them move down.
void RowModel::beginInsert(int first, int last) {
    holdTopRow();
    if (!shown_) {
        beginInsertRows({}, first, last);
        return;
    }
    const auto from = static_cast<std::uint32_t>(first);
    const auto count = static_cast<std::uint32_t>(last - first + 1);
    for (std::vector<std::uint32_t>* rows : {&*shown_, &unfiltered_})
        for (std::uint32_t& row : *rows)
            if (row >= from)
                row += count;
    // Without a result that still holds, the filter looks at every row anyway.
    if (!shownQuery_)
        return;
    const auto at = std::lower_bound(unfiltered_.begin(), unfiltered_.end(), from);
    const auto place = unfiltered_.insert(at, count, 0);
    std::iota(place, place + count, from);
}

void RowModel::endInsert() {
    if (!shown_)
        endInsertRows();
    refilterSoon();
    restoreTopRow();
}

void RowModel::beginRemove(int first, int last) {
    holdTopRow();
    if (!shown_) {
        beginRemoveRows({}, first, last);
        return;
    }
    auto& shown = *shown_;
    const auto from =
        std::lower_bound(shown.begin(), shown.end(), static_cast<std::uint32_t>(first));
    const auto to = std::upper_bound(from, shown.end(), static_cast<std::uint32_t>(last));
    removedFirst_ = static_cast<int>(from - shown.begin());
    removedLast_ = static_cast<int>(to - shown.begin()) - 1;
    if (removedFirst_ <= removedLast_)
        beginRemoveRows({}, removedFirst_, removedLast_);
    const auto count = static_cast<std::uint32_t>(last - first + 1);
    for (auto row = shown.erase(from, to); row != shown.end(); ++row)
        *row -= count;
    const auto gone =
        std::lower_bound(unfiltered_.begin(), unfiltered_.end(), static_cast<std::uint32_t>(first));
    const auto goneEnd =
        std::upper_bound(gone, unfiltered_.end(), static_cast<std::uint32_t>(last));
    for (auto row = unfiltered_.erase(gone, goneEnd); row != unfiltered_.end(); ++row)
        *row -= count;
}

void RowModel::endRemove() {
    if (!shown_)
        endRemoveRows();
    else if (removedFirst_ <= removedLast_)
        endRemoveRows();
    removedFirst_ = removedLast_ = -1;
    refilterSoon();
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
    // The rows are followed one column each: rows move, columns stay. They are
    // followed as list rows; so are the rows a filter shows and those it has not
    // looked at yet.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    moving_ = persistentIndexList();
    movingShown_ = shown_ ? shown_->size() : 0;
    movingUnfiltered_ = unfiltered_.size();
    std::vector<int> rows;
    rows.reserve(static_cast<std::size_t>(moving_.size()) + selectedBeforeMove_.size() +
                 movingShown_ + movingUnfiltered_);
    for (const QModelIndex& index : moving_)
        rows.push_back(listRow(index.row()));
    rows.insert(rows.end(), selectedBeforeMove_.begin(), selectedBeforeMove_.end());
    if (shown_)
        rows.insert(rows.end(), shown_->begin(), shown_->end());
    rows.insert(rows.end(), unfiltered_.begin(), unfiltered_.end());
    return rows;
}

void RowModel::rowsAdded(std::vector<std::uint32_t> rows) {
    if (shown_ && shownQuery_)
        justAdded_ = std::move(rows);
}

void RowModel::endMove(const std::vector<int>& newRows) {
    const auto selectedEnd =
        newRows.begin() + moving_.size() + static_cast<std::ptrdiff_t>(selectedBeforeMove_.size());
    const auto shownEnd = selectedEnd + static_cast<std::ptrdiff_t>(movingShown_);
    // The rows that are still there, where they are now.
    auto keptOf = [](std::vector<int>::const_iterator first,
                     std::vector<int>::const_iterator last) {
        std::vector<std::uint32_t> kept;
        kept.reserve(static_cast<std::size_t>(last - first));
        for (auto row = first; row != last; ++row)
            if (*row >= 0)
                kept.push_back(static_cast<std::uint32_t>(*row));
        std::sort(kept.begin(), kept.end());
        return kept;
    };
    if (shown_)
        shown_ = keptOf(selectedEnd, shownEnd);
    unfiltered_ = keptOf(shownEnd, shownEnd + static_cast<std::ptrdiff_t>(movingUnfiltered_));
    if (!justAdded_.empty()) {
        std::vector<std::uint32_t> merged(unfiltered_.size() + justAdded_.size());
        std::merge(unfiltered_.begin(), unfiltered_.end(), justAdded_.begin(), justAdded_.end(),
                   merged.begin());
        unfiltered_ = std::move(merged);
        justAdded_ = {};
    }
    QModelIndexList to;
    to.reserve(moving_.size());
    for (qsizetype i = 0; i < moving_.size(); ++i) {
        const int row = viewRow(newRows[static_cast<std::size_t>(i)]);
        to.append(row < 0 ? QModelIndex() : index(row, moving_[i].column()));
    }
    changePersistentIndexList(moving_, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> selected(newRows.begin() + moving_.size(), selectedEnd);
    for (int& row : selected)
        row = viewRow(row);
    reselect(selected.begin(), selected.end());
    refilterSoon();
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
        rows.append(QItemSelectionRange(index(*first, 0), index(*(end - 1), columnCount() - 1)));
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
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                         {Qt::ForegroundRole, Qt::ToolTipRole, Qt::AccessibleDescriptionRole});
}

bool RowModel::shows(const Row& row, const PlayedFile& file) {
    return row.name() == std::string_view(file.fileName) &&
           row.path() == std::string_view(file.folderPath) &&
           row.medium() == std::string_view(file.medium);
}

QVariant RowModel::playingMark(const Row& row, int role) const {
    if (playback_ == nullptr || !playback_->playing || !shows(row, *playback_->playing))
        return {};
    switch (role) {
    case Qt::DecorationRole:
        return playingIcon();
    case Qt::FontRole: {
        QFont font = view_ ? view_->font() : QGuiApplication::font();
        font.setBold(true);
        return font;
    }
    default:
        return tr("%1, playing").arg(fromBytes(row.name()));
    }
}

bool RowModel::isPlayingRow(int viewRow) const {
    const int at = viewRow >= 0 && viewRow < rowCount() ? listRow(viewRow) : -1;
    if (playback_ == nullptr || !playback_->playing || at < 0 || at >= rows_.settledCount() ||
        rows_.removalPending(at))
        return false;
    return shows(rows_.settledAt(at), *playback_->playing);
}

// The row that was marked and the one marked now may lie anywhere: the Name
// column is drawn again where the view shows it.
void RowModel::playingChanged() {
    if (rowCount() > 0)
        emit dataChanged(index(0, NameColumn), index(rowCount() - 1, NameColumn),
                         {Qt::DecorationRole, Qt::FontRole, Qt::AccessibleTextRole});
    emit playingRowChanged();
}

void RowModel::factsChanged() {
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                         {Qt::ToolTipRole, Qt::DisplayRole});
    // A filter runs again when it asks for facts, or looks for words while facts
    // with embedded texts came in; a run the facts stopped runs again anyway.
    const std::uint64_t texts = facts_ ? facts_->textsPut() : 0;
    bool asksFacts = false, words = false;
    if (query_)
        for (const FilterTerm& term : query_->terms()) {
            words = words || term.field == nullptr;
            asksFacts = asksFacts || (term.field != nullptr && term.field->ofFacts);
        }
    if (filterStoppedByFacts_ || asksFacts || (words && texts != textsSeen_)) {
        shownQuery_.reset();
        refilterSoon();
    }
    filterStoppedByFacts_ = false;
    textsSeen_ = texts;
    if (isFactOrder(rows_.order().column) && !reorderTimer_->isActive())
        reorderTimer_->start();
}

// The filter's threads read the facts: a run stops before they change.
void RowModel::factsAboutToChange() {
    if (filterJob_.running()) {
        filterJob_.stop();
        filterStoppedByFacts_ = true;
    }
    // Whatever changed them (the analysis, a reference deleted), the rows follow.
    if (!factsChangePosted_) {
        factsChangePosted_ = true;
        QTimer::singleShot(0, this, [this] {
            factsChangePosted_ = false;
            factsChanged();
        });
    }
}

void RowModel::columnChanged(int column) {
    if (rowCount() > 0)
        emit dataChanged(index(0, column), index(rowCount() - 1, column), {Qt::DisplayRole});
    // The texts a filter looked at may be others now.
    forgetFilterResult();
    refilterSoon();
}

void RowModel::cellChanged(int row, int column) {
    if (const QModelIndex cell = index(viewRow(row), column); cell.isValid())
        emit dataChanged(cell, cell, {Qt::DisplayRole});
    // The row may match the filter now, or no longer.
    forgetFilterResult();
    refilterSoon();
}

void RowModel::beginReset() {
    beginResetModel();
    if (shown_)
        shown_->clear();
    forgetFilterResult();
}

// The rows shown are no longer known to be those of the query: the filter looks at
// every row again.
void RowModel::forgetFilterResult() {
    shownQuery_.reset();
    unfiltered_ = {};
    justAdded_ = {};
}

void RowModel::endReset() {
    endResetModel();
    refilterSoon();
}

// The filter's threads read the rows: they stop before the rows change, and what
// they found is not shown, as it speaks of rows as they were.
void RowModel::beforeChange() {
    // A run cut short runs again once the change is over (a change that moves no
    // row tells nothing else).
    const bool running = filterRun_ != 0 && !refilterPosted_;
    filterJob_.stop();
    if (running)
        refilterSoon();
}

void RowModel::setFilter(std::shared_ptr<const FilterQuery> query) {
    filterJob_.stop();
    filterRun_ = 0;
    query_ = query && !query->empty() ? std::move(query) : nullptr;
    if (query_) {
        startFilter();
    } else {
        forgetFilterResult();
        candidates_ = {};
        if (shown_)
            showRows(std::nullopt);
    }
}

void RowModel::startFilter() {
    rows_.settle();
    filterJob_.stop();
    runOfAdded_ = false;
    candidates_ = {};
    FilterCandidates candidates{rows_, std::nullopt};
    if (shown_ && shownQuery_ == query_) {
        // The rows shown are the query's: only rows added since are looked at.
        if (unfiltered_.empty()) {
            filterRun_ = 0;
            // Rows may have left: the counter says so.
            emit shownRowsChanged();
            return;
        }
        runOfAdded_ = true;
        candidates.given = std::span<const std::uint32_t>(unfiltered_);
    } else if (shown_ && shownQuery_ && query_->narrows(*shownQuery_)) {
        // Narrowing the query shown: only its rows, and those added since, can match.
        if (unfiltered_.empty()) {
            candidates.given = std::span<const std::uint32_t>(*shown_);
        } else {
            candidates_.resize(shown_->size() + unfiltered_.size());
            std::merge(shown_->begin(), shown_->end(), unfiltered_.begin(), unfiltered_.end(),
                       candidates_.begin());
            candidates.given = std::span<const std::uint32_t>(candidates_);
        }
    }
    lookedAt_ = candidates.given ? candidates.given->size()
                                 : static_cast<std::size_t>(rows_.settledCount());
    filterRun_ = filterJob_.start(query_, candidates);
}

// Many changes at once (a scan's batch, a delete of many rows) run the filter once.
void RowModel::refilterSoon() {
    if (!query_ || refilterPosted_)
        return;
    refilterPosted_ = true;
    filterRun_ = filterRun_ != 0 ? filterRun_ : ~std::uint64_t{0};
    QTimer::singleShot(0, this, [this] {
        refilterPosted_ = false;
        if (query_)
            startFilter();
    });
}

void RowModel::takeFilterResult(std::uint64_t run) {
    if (run != filterRun_)
        return;
    std::optional<FilterJob::Result> result = filterJob_.takeResult();
    if (!result || result->run != run || !result->rows)
        return;
    filterRun_ = 0;
    std::vector<std::uint32_t> rows = std::move(*result->rows);
    if (runOfAdded_) {
        std::vector<std::uint32_t> merged(shown_->size() + rows.size());
        std::merge(shown_->begin(), shown_->end(), rows.begin(), rows.end(), merged.begin());
        rows = std::move(merged);
    }
    runOfAdded_ = false;
    candidates_ = {};
    unfiltered_ = {};
    shownQuery_ = query_;
    showRows(std::move(rows));
}

// Shows other rows, or every row. The selected rows and the current row that are
// still shown stay so, and the current row stays in view.
void RowModel::showRows(std::optional<std::vector<std::uint32_t>> rows) {
    std::vector<int> selected = selectedRows();
    if (!selected.empty() && selection_) {
        const QSignalBlocker quiet(selection_);
        selection_->clearSelection();
    }
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList from = persistentIndexList();
    std::vector<int> listRows;
    listRows.reserve(static_cast<std::size_t>(from.size()));
    for (const QModelIndex& index : from)
        listRows.push_back(listRow(index.row()));
    shown_ = std::move(rows);
    QModelIndexList to;
    to.reserve(from.size());
    for (qsizetype i = 0; i < from.size(); ++i) {
        const int row = viewRow(listRows[static_cast<std::size_t>(i)]);
        to.append(row < 0 ? QModelIndex() : index(row, from[i].column()));
    }
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    for (int& row : selected)
        row = viewRow(row);
    reselect(selected.begin(), selected.end());
    if (view_ && view_->currentIndex().isValid())
        view_->scrollTo(view_->currentIndex());
    emit shownRowsChanged();
}

} // namespace kalvendo
