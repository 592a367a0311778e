#include "ui/sample_list_view.h"

#include "core/row_search.h"
#include "platform/file_system.h"
#include "ui/file_manager.h"
#include "ui/file_mime.h"
#include "ui/find_bar.h"
#include "ui/main_dialog.h"
#include "ui/row_model.h"
#include "ui/text_bytes.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>

namespace kalvendo {

namespace {

std::size_t runsOf(const std::vector<int>& rows) {
    std::size_t runs = 0;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (i == 0 || rows[i] != rows[i - 1] + 1)
            ++runs;
    return runs;
}

} // namespace

SampleListView::SampleListView(QWidget* parent) : QTableView(parent) {
    // A press on a selected row keeps the selection until the mouse is released, so
    // that a drag carries every selected row; the drag itself is the list's own.
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    auditionTimer_.setSingleShot(true);
    auditionTimer_.setInterval(auditionDelayMs);
    connect(&auditionTimer_, &QTimer::timeout, this, &SampleListView::auditionCurrentRow);

    playOnSelection_ = windowAction(tr("Play on selection"), Qt::CTRL | Qt::Key_P);
    playOnSelection_->setObjectName(QStringLiteral("playOnSelection"));
    playOnSelection_->setCheckable(true);
    connect(playOnSelection_, &QAction::toggled, this, [this](bool on) {
        if (!on)
            auditionTimer_.stop();
    });
    buildRowMenu();

    // Ctrl+F is the filter's, above the list.
    find_ = windowAction(tr("Find"), Qt::CTRL | Qt::SHIFT | Qt::Key_F);
    connect(find_, &QAction::triggered, this, &SampleListView::openFindBar);
    findNext_ = windowAction(tr("Find next"), Qt::Key_F3);
    connect(findNext_, &QAction::triggered, this, &SampleListView::findNext);
    findPrevious_ = windowAction(tr("Find previous"), Qt::SHIFT | Qt::Key_F3);
    connect(findPrevious_, &QAction::triggered, this, &SampleListView::findPrevious);
    copy_ = windowAction(tr("Copy"), Qt::CTRL | Qt::Key_C);
    connect(copy_, &QAction::triggered, this, &SampleListView::copyFilesToClipboard);
    selectAll_ = windowAction(tr("Select all"), Qt::CTRL | Qt::Key_A);
    connect(selectAll_, &QAction::triggered, this, &QAbstractItemView::selectAll);

    findBar_ = new FindBar(this);
    findBar_->hide();
    connect(findBar_, &FindBar::textChanged, this, &SampleListView::findText);
    connect(findBar_, &FindBar::nextRequested, this, &SampleListView::findNext);
    connect(findBar_, &FindBar::previousRequested, this, &SampleListView::findPrevious);
    connect(findBar_, &FindBar::closeRequested, this, &SampleListView::closeFindBar);
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { playRow(index.row()); });
    // The wheel, the scroll bar and its keys: the user scrolls.
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            &SampleListView::userScrolled);
}

void SampleListView::attach(App& app, std::function<void(int)> runCommand) {
    app_ = &app;
    runCommand_ = std::move(runCommand);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &SampleListView::auditionSoon);
    // A click on the row that is already current plays it too.
    connect(this, &QAbstractItemView::clicked, this, &SampleListView::auditionSoon);
    auto stale = [this] { foundStale_ = true; };
    connect(model(), &QAbstractItemModel::rowsInserted, this, stale);
    connect(model(), &QAbstractItemModel::rowsRemoved, this, stale);
    connect(model(), &QAbstractItemModel::modelReset, this, stale);
    connect(model(), &QAbstractItemModel::layoutChanged, this, stale);
    connect(model(), &QAbstractItemModel::dataChanged, this, stale);
}

// An action whose keys work anywhere in the window, outside any menu.
QAction* SampleListView::windowAction(const QString& text, const QKeySequence& keys) {
    auto* action = new QAction(text, this);
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
    return action;
}

void SampleListView::buildRowMenu() {
    rowMenu_ = new QMenu(this);
    rowMenu_->setObjectName(QStringLiteral("rowMenu"));
    // The keys are only shown here: an action of a menu that hangs in no menu bar
    // takes no keys; the window's menu items and the list's own keys carry them.
    auto item = [this](const char* text, int id, const QKeySequence& keys = {}) {
        QAction* action = rowMenu_->addAction(tr(text));
        action->setProperty("commandId", id);
        action->setShortcut(keys);
        connect(action, &QAction::triggered, this, [this, id] { run(id); });
    };
    item(QT_TR_NOOP("Play"), command::play, Qt::Key_Space);
    item(QT_TR_NOOP("Play all"), command::playAll);
    item(QT_TR_NOOP("Stop"), command::stop, Qt::Key_Escape);
    rowMenu_->addSeparator();
    item(QT_TR_NOOP("Copy file..."), command::copyFile);
    item(QT_TR_NOOP("Delete reference"), command::deleteReference, Qt::Key_Delete);
    item(QT_TR_NOOP("Change description..."), command::changeDescription, Qt::Key_F2);
    item(QT_TR_NOOP("Relink folder..."), command::relinkFolder);
    rowMenu_->addSeparator();
    rowMenu_->addAction(playOnSelection_);
    connect(rowMenu_->addAction(tr("Show in folder")), &QAction::triggered, this,
            &SampleListView::showInFolder);
    // Apart from the rest: the one item that deletes files.
    rowMenu_->addSeparator();
    item(QT_TR_NOOP("Delete file"), command::deleteFile);
}

void SampleListView::run(int id) {
    if (runCommand_)
        runCommand_(id);
}

void SampleListView::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::NoModifier && app_ != nullptr) {
        switch (event->key()) {
        case Qt::Key_Space:
            playOrStop();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            playRow(currentIndex().row());
            return;
        case Qt::Key_Escape:
            auditionTimer_.stop();
            run(command::stop);
            return;
        default:
            break;
        }
    }
    // These keys move the current row, and the list scrolls to it.
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        userScrolled();
        break;
    default:
        break;
    }
    QTableView::keyPressEvent(event);
}

void SampleListView::playOrStop() {
    auditionTimer_.stop();
    run(app_->media.isBusy() ? command::stop : command::audition);
}

// Plays the row as a click on it and Play would: the row becomes the selection.
void SampleListView::playRow(int row) {
    if (row < 0 || app_ == nullptr)
        return;
    selectionModel()->setCurrentIndex(model()->index(row, currentColumn()),
                                      QItemSelectionModel::ClearAndSelect |
                                          QItemSelectionModel::Rows);
    auditionTimer_.stop();
    run(command::audition);
}

// Every move restarts the wait, so that only the row the user settles on plays.
void SampleListView::auditionSoon() {
    if (playOnSelection_->isChecked())
        auditionTimer_.start();
}

// Play plays the lowest selected row, so the current row is auditioned when it is
// that row: a plain move, a click, or a selection stretched downwards.
void SampleListView::auditionCurrentRow() {
    const int row = currentIndex().row();
    if (app_ == nullptr || row < 0 || lowestSelectedRow() != row)
        return;
    if (app_->media.isPlaying())
        run(command::stop);
    run(command::audition);
}

int SampleListView::lowestSelectedRow() const {
    int lowest = -1;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        lowest = std::max(lowest, range.bottom());
    return lowest;
}

int SampleListView::currentColumn() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.column() : NameColumn;
}

QModelIndex SampleListView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    // Home and End go to the first and the last row, not to the ends of a row.
    if ((action == MoveHome || action == MoveEnd) && model() != nullptr && model()->rowCount() > 0)
        return model()->index(action == MoveHome ? 0 : model()->rowCount() - 1, currentColumn());
    return QTableView::moveCursor(action, modifiers);
}

void SampleListView::keyboardSearch(const QString& search) {
    // Typing a name's first letters looks in the Name column, whichever cell was clicked.
    const QModelIndex current = currentIndex();
    if (current.isValid() && current.column() != NameColumn)
        selectionModel()->setCurrentIndex(current.siblingAtColumn(NameColumn),
                                          QItemSelectionModel::NoUpdate);
    QTableView::keyboardSearch(search);
}

void SampleListView::contextMenuEvent(QContextMenuEvent* event) {
    QPoint at = event->globalPos();
    if (event->reason() == QContextMenuEvent::Keyboard && currentIndex().isValid())
        at = viewport()->mapToGlobal(visualRect(currentIndex()).bottomLeft());
    rowMenu_->popup(at);
    event->accept();
}

bool SampleListView::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip || app_ == nullptr)
        return QTableView::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const int row = indexAt(help->pos()).row();
    if (row < 0) {
        QToolTip::hideText();
        return true;
    }
    const QRect rowRect(0, rowViewportPosition(row), viewport()->width(), rowHeight(row));
    // A row of an offline medium says so; any other shows its file's full path.
    const QVariant offline = model()->index(row, NameColumn).data(Qt::ToolTipRole);
    QToolTip::showText(
        help->globalPos(),
        offline.isValid()
            ? offline.toString()
            : fromBytes(rowFilePath(app_->rows().settledAt(app_->rowList.shownRow(row)))),
        viewport(), rowRect);
    return true;
}

std::vector<std::string> SampleListView::selectedFilePaths() {
    std::vector<std::string> paths;
    if (app_ == nullptr)
        return paths;
    for (const int row : app_->rowList.selectedRows())
        paths.push_back(rowFilePath(app_->rows().settledAt(row)));
    return paths;
}

void SampleListView::copyFilesToClipboard() {
    const std::vector<std::string> paths = selectedFilePaths();
    if (!paths.empty())
        QGuiApplication::clipboard()->setMimeData(clipboardFilesMimeData(paths).release());
}

FileManager& SampleListView::fileManager() {
    if (fileManager_ == nullptr)
        fileManager_ = new DesktopFileManager(this);
    return *fileManager_;
}

// The file of the row that Play would play.
void SampleListView::showInFolder() {
    if (app_ == nullptr)
        return;
    const std::vector<int> selected = app_->rowList.selectedRows();
    if (selected.empty()) {
        app_->dialogs.showMessage("No file(s) selected");
        return;
    }
    const std::string path = rowFilePath(app_->rows().settledAt(selected.back()));
    if (!fileExists(path)) {
        app_->dialogs.showMessage("File not found : \n" + path);
        return;
    }
    fileManager().showFile(path);
}

void SampleListView::mousePressEvent(QMouseEvent* event) {
    QTableView::mousePressEvent(event);
    const QPoint at = event->position().toPoint();
    dragRow_ = indexAt(at).row();
    if (event->button() == Qt::LeftButton && dragRow_ >= 0)
        dragStart_ = at;
    else
        dragStart_.reset();
}

void SampleListView::mouseMoveEvent(QMouseEvent* event) {
    // A press on a selected row and a move drag the selected rows' files; the
    // selection is not stretched by the mouse.
    if (dragStart_ && (event->buttons() & Qt::LeftButton) &&
        selectionModel()->isRowSelected(dragRow_, QModelIndex())) {
        if ((event->position().toPoint() - *dragStart_).manhattanLength() >=
            QApplication::startDragDistance()) {
            dragStart_.reset();
            dragFiles();
        }
        return;
    }
    QTableView::mouseMoveEvent(event);
}

void SampleListView::mouseReleaseEvent(QMouseEvent* event) {
    dragStart_.reset();
    QTableView::mouseReleaseEvent(event);
}

// Another program gets copies to take: a drag offers only Qt::CopyAction, so no drop
// can move, rename or delete the files.
void SampleListView::dragFiles() {
    const std::vector<std::string> paths = selectedFilePaths();
    if (paths.empty())
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(filesMimeData(paths).release());
    if (dragRunner_)
        dragRunner_(*drag, Qt::CopyAction, Qt::CopyAction);
    else
        drag->exec(Qt::CopyAction, Qt::CopyAction);
    // The drag stays: a target in another program asks for the data once the drop
    // is over, and Qt deletes the drag itself when it is done with it.
}

void SampleListView::startDrag(Qt::DropActions) {
    dragFiles();
}

void SampleListView::showPlayingRow() {
    if (app_ == nullptr || !app_->playback.playing)
        return;
    const int sequenceRow = app_->playback.playAllIndex;
    const bool userScrolledLately =
        userScrolled_.isValid() && !userScrolled_.hasExpired(followPauseMs_);
    if (sequenceRow >= 0 && sequenceRow < model()->rowCount() && !userScrolledLately) {
        // Only up or down: the columns in view stay.
        const int across = horizontalScrollBar()->value();
        scrollTo(model()->index(sequenceRow, NameColumn), EnsureVisible);
        horizontalScrollBar()->setValue(across);
    }
    announcePlayingRow();
}

// The Name cell of the playing row, where the list shows it, tells a screen reader
// that its text changed: it now ends in ", playing".
void SampleListView::announcePlayingRow() {
    if (!QAccessible::isActive())
        return;
    const auto* rows = qobject_cast<const RowModel*>(model());
    const int first = rowAt(0);
    int last = rowAt(viewport()->height() - 1);
    if (rows == nullptr || first < 0)
        return;
    if (last < 0)
        last = model()->rowCount() - 1;
    for (int row = first; row <= last; ++row) {
        if (!rows->isPlayingRow(row))
            continue;
        QAccessibleTableModelChangeEvent changed(this,
                                                 QAccessibleTableModelChangeEvent::DataChanged);
        changed.setFirstRow(row);
        changed.setLastRow(row);
        changed.setFirstColumn(NameColumn);
        changed.setLastColumn(NameColumn);
        QAccessible::updateAccessibility(&changed);
        return;
    }
}

void SampleListView::openFindBar() {
    findBar_->show();
    placeFindBar();
    findBar_->edit()->setFocus(Qt::ShortcutFocusReason);
    findBar_->edit()->selectAll();
}

void SampleListView::closeFindBar() {
    // "N found" spoke of the bar's text, which goes with the bar.
    if (app_ != nullptr)
        app_->status.withdrawMessage(foundMessage_);
    foundMessage_.clear();
    findBar_->hide();
    placeFindBar();
    setFocus(Qt::OtherFocusReason);
}

void SampleListView::setSelectionModel(QItemSelectionModel* selection) {
    QTableView::setSelectionModel(selection);
    // The header shows no selection, but asks for every column whether all of its rows
    // are selected, and with all rows selected that walks every row at each repaint.
    // A selection of its own, always empty, answers at once.
    delete headerSelection_;
    if (selection != nullptr && selection->model() != nullptr) {
        headerSelection_ = new QItemSelectionModel(selection->model(), this);
        horizontalHeader()->setSelectionModel(headerSelection_);
    }
}

void SampleListView::updateGeometries() {
    QTableView::updateGeometries();
    placeFindBar();
}

// The bar takes the foot of the list's inside, below the rows, so that no row
// is hidden behind it.
void SampleListView::placeFindBar() {
    if (findBar_ == nullptr)
        return;
    const int height = findBar_->isHidden() ? 0 : findBar_->sizeHint().height();
    QMargins margins = viewportMargins();
    if (margins.bottom() != height) {
        margins.setBottom(height);
        setViewportMargins(margins);
    }
    if (height > 0) {
        const QRect rows = viewport()->geometry();
        findBar_->setGeometry(rows.left(), rows.bottom() + 1, rows.width(), height);
    }
}

// Every row that holds the text becomes the selection, and the first of them the
// current row; the message field tells how many were found.
void SampleListView::findText(const QString& text) {
    if (app_ == nullptr)
        return;
    found_ = foundRowsShown(toBytes(text));
    foundStale_ = false;
    // Cleared first, so that the view compares the new rows with nothing.
    selectionModel()->clearSelection();
    if (text.isEmpty()) {
        app_->status.setMessage("");
        return;
    }
    QItemSelection selection;
    selection.reserve(static_cast<qsizetype>(runsOf(found_)));
    for (std::size_t i = 0; i < found_.size();) {
        std::size_t j = i;
        while (j + 1 < found_.size() && found_[j + 1] == found_[j] + 1)
            ++j;
        selection.append(QItemSelectionRange(
            model()->index(found_[i], 0), model()->index(found_[j], model()->columnCount() - 1)));
        i = j + 1;
    }
    selectionModel()->select(selection, QItemSelectionModel::Select);
    foundMessage_ = std::to_string(found_.size()) + " found";
    app_->status.setMessage(foundMessage_);
    if (!found_.empty())
        goToRow(found_.front());
}

// The rows of the view that hold text: a filter may leave some out.
std::vector<int> SampleListView::foundRowsShown(const std::string& text) {
    std::vector<int> found = findRows(app_->rows(), text);
    std::size_t kept = 0;
    for (const int row : found)
        if (const int shown = app_->rowList.positionShown(row); shown >= 0)
            found[kept++] = shown;
    found.resize(kept);
    return found;
}

void SampleListView::goToRow(int row) {
    const QModelIndex index = model()->index(row, currentColumn());
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    scrollTo(index);
}

// The current row moves to the next or the previous row found, round the ends of
// the list; the rows found stay selected.
void SampleListView::stepToFound(bool forward) {
    if (app_ == nullptr)
        return;
    const QString text = findBar_->edit()->text();
    if (text.isEmpty()) {
        openFindBar();
        return;
    }
    if (foundStale_) {
        found_ = foundRowsShown(toBytes(text));
        foundStale_ = false;
    }
    if (found_.empty())
        return;
    const int current = currentIndex().row();
    int row;
    if (forward) {
        const auto next = std::upper_bound(found_.begin(), found_.end(), current);
        row = next == found_.end() ? found_.front() : *next;
    } else {
        const auto at = std::lower_bound(found_.begin(), found_.end(), current);
        row = at == found_.begin() ? found_.back() : *(at - 1);
    }
    goToRow(row);
}

} // namespace kalvendo
