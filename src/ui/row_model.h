#pragma once

#include "analysis/facts_table.h"
#include "app/app.h"
#include "app/filter_job.h"
#include "app/interfaces.h"
#include "app/media_presence.h"
#include "core/sorted_rows.h"

#include <QAbstractItemView>
#include <QAbstractTableModel>
#include <QItemSelectionModel>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace kalvendo {

// The list's rows for the table view: the rows live in a SortedRows, in list
// order, and texts are made only when the view asks for them. Many rows added or
// removed at once are one change of layout, so the user's selection, current row
// and the rows in view stay as they were. While a filter is on, the view shows
// only the rows that match it (their numbers, 4 bytes each), still in list order;
// the filter runs on the scan's threads, and each change of the rows stops it
// before the change and runs it again afterwards.
class RowModel : public QAbstractTableModel, public RowList, private RowObserver {
    Q_OBJECT
  public:
    // A cell hands the view at most this many bytes of its text, then an ellipsis:
    // painting a text of megabytes would freeze the window.
    static constexpr std::size_t cellTextLimit = 4096;

    explicit RowModel(QObject* parent = nullptr);
    ~RowModel() override;

    SortedRows& rows() override { return rows_; }
    std::vector<int> selectedRows() override;
    void setSelectedRows(const std::vector<int>& rows) override;
    int shownCount() override;
    int shownRow(int position) override { return listRow(position); }
    int positionShown(int row) override { return viewRow(row); }

    // Shows only the rows that match query, once it has run; none or a query
    // without terms shows every row. A query that only narrows the one shown looks
    // among the rows shown.
    void setFilter(std::shared_ptr<const FilterQuery> query);
    bool filtered() const { return shown_.has_value(); }
    // True while the rows shown are not yet those of the filter set.
    bool filterPending() const { return filterRun_ != 0 || refilterPosted_; }
    // How many rows the filter's last run looked at.
    std::size_t rowsLastLookedAt() const { return lookedAt_; }
    // The list row of a row of the view, and the other way round (-1: not shown).
    int listRow(int viewRow) const;
    int viewRow(int listRow) const;
    void setSelectionModel(QItemSelectionModel* selection) { selection_ = selection; }
    // The view whose top row stays at the top when many rows come or go at once.
    void setView(QAbstractItemView* view) { view_ = view; }
    // Rows of media that this finds offline are drawn dimmed and say so; it is only
    // looked up, the file system is never asked while painting.
    void setPresence(const MediaPresence* presence) { presence_ = presence; }
    // The presence looked up has changed: every row is drawn again.
    void presenceChanged();
    // The playback state whose playing file the Name cell of its row marks: an
    // icon, bold letters, and ", playing" after the name for a screen reader.
    void setPlayback(const PlaybackState* playback) { playback_ = playback; }
    void playingChanged() override;
    // Whether a row of the view shows the file that plays now.
    bool isPlayingRow(int viewRow) const;
    // The facts whose embedded texts and levels the rows' tooltips list.
    void setFacts(const FactsTable* facts) { facts_ = facts; }
    // Facts came in: the tooltips and the columns of facts are asked for again, a
    // filter runs again and rows shown by a column of facts take their new places
    // (at most once a second, and only when mayMoveRows says so).
    void factsChanged();
    // The facts are about to change: the filter's threads, which read them, stop.
    void factsAboutToChange();
    void setMayMoveRows(std::function<bool()> may) { mayMoveRows_ = std::move(may); }

    // The columns of facts (FactColumn) are shown after the ten, in their order,
    // only when asked for.
    void setFactColumnShown(int column, bool shown);
    bool factColumnShown(int column) const;
    // The column (a Column or a FactColumn) that a column of the view shows, and the
    // other way round (-1: not shown).
    int columnOf(int viewColumn) const;
    int viewColumnOf(int column) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Shows the rows by column; rows of equal values keep name order.
    void sort(int column, Qt::SortOrder order) override;

  signals:
    // The rows shown are others now: a filter has run, or was set or cleared.
    void shownRowsChanged();
    // Another file plays now, or none; its row is marked.
    void playingRowChanged();

  private:
    void beginReset() override;
    void endReset() override;
    void beginInsert(int first, int last) override;
    void endInsert() override;
    void beginRemove(int first, int last) override;
    void endRemove() override;
    std::vector<int> beginMove() override;
    void endMove(const std::vector<int>& newRows) override;
    void rowsAdded(std::vector<std::uint32_t> rows) override;
    void cellChanged(int row, int column) override;
    void columnChanged(int column) override;
    void beforeChange() override;
    static bool shows(const Row& row, const PlayedFile& file);
    QVariant playingMark(const Row& row, int role) const;
    void startFilter();
    void forgetFilterResult();
    void refilterSoon();
    void takeFilterResult(std::uint64_t run);
    void showRows(std::optional<std::vector<std::uint32_t>> rows);
    void holdTopRow();
    void restoreTopRow();
    void reselect(std::vector<int>::const_iterator first, std::vector<int>::const_iterator last);

    SortedRows rows_;
    QPointer<QItemSelectionModel> selection_;
    QPointer<QAbstractItemView> view_;
    QModelIndexList moving_;
    std::vector<int> selectedBeforeMove_;
    QPersistentModelIndex topRow_;
    const MediaPresence* presence_ = nullptr;
    const FactsTable* facts_ = nullptr;
    const PlaybackState* playback_ = nullptr;

    // The filter: the query set, the rows shown (list rows, ascending) and the
    // query they are the very result of while the rows have not changed since.
    std::shared_ptr<const FilterQuery> query_;
    std::optional<std::vector<std::uint32_t>> shown_;
    std::shared_ptr<const FilterQuery> shownQuery_;
    // Rows added since then (list rows, ascending): hidden until the filter has
    // looked at them, alone, so that a scan's batch costs the filter its own rows.
    std::vector<std::uint32_t> unfiltered_, justAdded_;
    // What the run looks among when it is neither every row nor a vector above.
    std::vector<std::uint32_t> candidates_;
    bool runOfAdded_ = false;
    std::size_t lookedAt_ = 0;
    std::size_t movingShown_ = 0, movingUnfiltered_ = 0;
    std::uint64_t filterRun_ = 0;
    bool refilterPosted_ = false;
    int removedFirst_ = -1, removedLast_ = -1; // view rows of a removal under way
    FilterJob filterJob_;
    std::vector<int> factColumns_; // shown, ascending
    std::function<bool()> mayMoveRows_;
    QTimer* reorderTimer_ = nullptr;
    bool filterStoppedByFacts_ = false;
    bool factsChangePosted_ = false;
    std::uint64_t textsSeen_ = 0;
};

// The text of a row's cell in a column of facts; empty without facts.
QString factCellText(const Row& row, int column, const FactsTable* facts);

// The levels and the embedded metadata of a row's sound, one item per line; empty
// without facts.
QString factsToolTip(const Row& row, const FactsTable* facts);

// "offline: medium M" for a row whose medium is offline, empty otherwise.
QString offlineText(const Row& row, const MediaPresence* presence);

} // namespace kalvendo
