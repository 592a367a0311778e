/*
 * Carries the window's state from one run to the next. useSettings copies the stored values into
 * the window and the app's settings, then connects the list's signals so that later changes of
 * sorting and playing on selection are written at once. Geometry, columns and options are written
 * when their keep methods are called. The recent catalogues live in recent_, newest first, and
 * each change there is both stored and drawn anew in the Database menu.
 */
#include "storage/database_commands.h"
#include "ui/main_dialog.h"
#include "ui/preview.h"
#include "ui/text_bytes.h"

#include <QHeaderView>
#include <QMenu>

#include <algorithm>

namespace kalvendo {

namespace {

// Caps the list both when it is read and when it grows, so the menu's numbers run from 1 to 4 at
// most.
constexpr std::size_t recentCount = 4;

// A file path cannot hold a NUL byte, so one separates the paths. Splitting an empty value gives
// one empty piece, which is dropped, so nothing stored means no paths.
std::vector<std::string> splitPaths(const QByteArray& joined) {
    std::vector<std::string> paths;
    for (const QByteArray& path : joined.split('\0'))
        if (!path.isEmpty() && paths.size() < recentCount)
            paths.push_back(path.toStdString());
    return paths;
}

// The inverse of splitPaths: "/a.db" and "/b.db" become 11 bytes, with one NUL between them and
// none at the end.
QByteArray joinPaths(const std::vector<std::string>& paths) {
    QByteArray joined;
    for (const std::string& path : paths) {
        if (!joined.isEmpty())
            joined.append('\0');
        joined.append(path.data(), static_cast<qsizetype>(path.size()));
    }
    return joined;
}

} // namespace

// The store is kept by pointer, so it must outlive its use by the window.
void MainDialog::useSettings(SettingsStore& store) {
    store_ = &store;
    preview_->useSettings(store);
    if (ownDialogs_)
        ownDialogs_->useSettings(store);
    Settings& settings = app_->settings;
    settings.scanSubdirectories = store.value(kept::scanSubdirectories);
    settings.sizeInKilobytes = store.value(kept::sizeInKilobytes);
    // Only the kilobyte flag is stored; deriving the other from it keeps exactly one unit set.
    settings.sizeInBytes = !settings.sizeInKilobytes;
    settings.autoDeleteInvalid = store.value(kept::autoDeleteInvalid);
    settings.compressedFiles = store.value(kept::compressedFiles);
    // The action is set before it is connected, so that loading the value does not write it back.
    QAction* playOnSelection = sampleList->playOnSelectionAction();
    playOnSelection->setChecked(store.value(kept::playOnSelection));
    connect(playOnSelection, &QAction::toggled, this,
            [this](bool on) { store_->setValue(kept::playOnSelection, on); });
    restoreColumns();
    // The columns are restored before this check because the stored number is held against the
    // columns the model has now. A value of -1, as findDuplicates leaves it, skips the sort.
    const int sortColumn = store.value(kept::sortColumn);
    if (sortColumn >= 0 && sortColumn < model_.columnCount())
        sampleList->sortByColumn(sortColumn, store.value(kept::sortDescending)
                                                 ? Qt::DescendingOrder
                                                 : Qt::AscendingOrder);
    // Connected only after the columns and the sort are restored, since both can move the
    // indicator and would be stored as if the user had clicked.
    connect(sampleList->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            [this](int column, Qt::SortOrder order) {
                store_->setValue(kept::sortColumn, column);
                store_->setValue(kept::sortDescending, order == Qt::DescendingOrder);
            });
    restoreGeometry(store.value(kept::windowGeometry));
    recent_ = splitPaths(store.value(kept::recentCatalogues));
    showRecentCatalogues();
}

void MainDialog::restoreColumns() {
    // The columns of facts first, so that the header's state finds its columns.
    const QString facts = store_->value(kept::factColumns);
    // One character for each column, in the order of the table: "010000" shows the second alone. A
    // text of any other length shows none. toggleFactColumn flips a column, so this relies on all
    // of them being hidden beforehand.
    for (std::size_t i = 0; i < std::size(factColumnToggles); ++i)
        if (facts.size() == static_cast<qsizetype>(std::size(factColumnToggles)) &&
            facts[static_cast<qsizetype>(i)] == QLatin1Char('1'))
            toggleFactColumn(factColumnToggles[i]);
    QHeaderView* header = sampleList->horizontalHeader();
    const QByteArray state = store_->value(kept::listHeader);
    // A state the header refuses sets the columns up anew; an empty one leaves them as they are.
    if (!state.isEmpty() && !header->restoreState(state))
        createColumns();
    const QString shown = store_->value(kept::shownColumns);
    if (shown.size() != static_cast<qsizetype>(std::size(columnToggles)))
        return;
    for (std::size_t i = 0; i < std::size(columnToggles); ++i)
        actions_.at(columnToggles[i].command)
            ->setChecked(shown[static_cast<qsizetype>(i)] == QLatin1Char('1'));
}

// Both texts are read back by position, so reordering either table of toggles changes what an
// already stored text means.
void MainDialog::keepColumns() {
    QString shown;
    for (const ColumnToggle& toggle : columnToggles)
        shown += actions_.at(toggle.command)->isChecked() ? QLatin1Char('1') : QLatin1Char('0');
    store_->setValue(kept::shownColumns, shown);
    QString facts;
    for (const ColumnToggle& toggle : factColumnToggles)
        facts += actions_.at(toggle.command)->isChecked() ? QLatin1Char('1') : QLatin1Char('0');
    store_->setValue(kept::factColumns, facts);
    store_->setValue(kept::listHeader, sampleList->horizontalHeader()->saveState());
}

// Shows a column of facts after the others, or hides it; a list sorted by it goes
// back to name order.
void MainDialog::toggleFactColumn(const ColumnToggle& toggle) {
    QAction* action = actions_.at(toggle.command);
    // The tick still tells the old state here and is brought up to date at the end.
    const bool shown = !action->isChecked();
    QHeaderView* header = sampleList->horizontalHeader();
    // The header counts the columns in view, so its section is translated before the comparison.
    // The sort moves to the name while the column is still there.
    if (!shown && model_.columnOf(header->sortIndicatorSection()) == toggle.column)
        sampleList->sortByColumn(NameColumn, Qt::AscendingOrder);
    // The width is set after this, as the column needs its place in the view first.
    model_.setFactColumnShown(toggle.column, shown);
    if (shown)
        sampleList->setColumnWidth(model_.viewColumnOf(toggle.column), toggle.shownWidth);
    action->setChecked(shown);
}

// "Find duplicates": the filter shows the rows whose sound another row has too, and
// the rows of each sound stand together. A click on a column's title sorts as usual.
void MainDialog::findDuplicates() {
    filterField->setText(QStringLiteral("dup:yes"));
    // Section -1 takes the sort arrow away. The order by sound is set afterwards, because a change
    // of the indicator can itself make the list sort.
    sampleList->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    model_.rows().setOrder({SoundHashOrder, false});
}

void MainDialog::keepWindow() {
    store_->setValue(kept::windowGeometry, saveGeometry());
    keepColumns();
}

// Reads the app's flags, not the dialog's boxes. The byte flag is left out, since useSettings
// derives it.
void MainDialog::keepOptions() {
    const Settings& settings = app_->settings;
    store_->setValue(kept::scanSubdirectories, settings.scanSubdirectories);
    store_->setValue(kept::sizeInKilobytes, settings.sizeInKilobytes);
    store_->setValue(kept::autoDeleteInvalid, settings.autoDeleteInvalid);
    store_->setValue(kept::compressedFiles, settings.compressedFiles);
}

// The catalogue of the window, once opened or saved, heads the recent list.
void MainDialog::noteCatalogue() {
    app_->showTitle();
    const std::string& path = app_->currentCataloguePath;
    // No path means no file to list, and a catalogue already at the head needs neither storing nor
    // a new menu. The title has been refreshed in both cases.
    if (path.empty() || (!recent_.empty() && recent_.front() == path))
        return;
    // Removing the path first keeps it from standing twice: with A, B, C, D listed, C gives C, A,
    // B, D, while a new E gives E, A, B, C and drops D.
    recent_.erase(std::remove(recent_.begin(), recent_.end(), path), recent_.end());
    recent_.insert(recent_.begin(), path);
    if (recent_.size() > recentCount)
        recent_.resize(recentCount);
    store_->setValue(kept::recentCatalogues, joinPaths(recent_));
    showRecentCatalogues();
}

void MainDialog::showRecentCatalogues() {
    QMenu* database = qobject_cast<QMenu*>(recentEnd_->parent());
    // Deleting an action also takes it out of the menu; the pointers are cleared before new ones
    // are added.
    for (QAction* item : recentItems_)
        delete item;
    recentItems_.clear();
    int number = 1;
    for (const std::string& path : recent_) {
        const std::size_t slash = path.find_last_of('/');
        const QString name = fromBytes(slash == std::string::npos ? path : path.substr(slash + 1));
        // The ampersand makes the digit the item's access key, as in "&1 songs.db". The name is
        // filled in last, so a "%2" inside it stays as written.
        auto* item = new QAction(QStringLiteral("&%1 %2").arg(number++).arg(name), database);
        item->setToolTip(fromBytes(path));
        item->setObjectName(QStringLiteral("recentCatalogue"));
        // The path is captured by value, because the loop's reference points into recent_, which
        // noteCatalogue reorders.
        connect(item, &QAction::triggered, this, [this, path] { openRecent(path); });
        database->insertAction(recentEnd_, item);
        recentItems_.push_back(item);
    }
}

void MainDialog::openRecent(const std::string& path) {
    openCatalogueAsking(path);
}

void MainDialog::openCatalogueAsking(const std::string& path) {
    // The scan is asked about first, so that nobody is asked to save changes for an opening that
    // cannot happen yet.
    if (waitsForTheScan(command::openDatabase) || !mayReplaceCatalogue(*app_))
        return;
    openCatalogue(path);
}

} // namespace kalvendo
