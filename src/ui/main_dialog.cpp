#include "ui/main_dialog.h"

#include "app/duplicates.h"
#include "core/version.h"
#include "fileops/file_commands.h"
#include "fileops/relink.h"
#include "playback/playback.h"
#include "scan/scan.h"
#include "storage/database_commands.h"
#include "ui/dialog_units.h"
#include "ui/media_list_dialog.h"
#include "ui/pictures.h"
#include "ui/preview.h"
#include "ui/status_edit.h"
#include "ui/translations.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QHeaderView>
#include <QMenuBar>
#include <QSessionManager>
#include <QShortcut>
#include <QTimer>
#include <QWindow>

namespace kalvendo {

const ColumnToggle columnToggles[10] = {
    {32785, QT_TRANSLATE_NOOP("kalvendo::MainDialog", "Name"), NameColumn, 120, true},
    {32777, QT_TRANSLATE_NOOP("kalvendo::MainDialog", "Path"), PathColumn, 160, false},
    {32794, QT_TRANSLATE_NOOP("kalvendo::MainDialog", "Size"), SizeColumn, 80, true},
    {32795, QT_TRANSLATE_NOOP("kalvendo::MainDialog", "Time"), TimeColumn, 80, true},
    {32793, QT_TRANSLATE_NOOP("kalvendo::MainDialog", "Date"), DateColumn, 80, false},
    {32788, QT_TRANSLATE_NOOP("kalvendo::MainDialog", "Bit"), BitColumn, 40, true},
    {32789, QT_TRANSLATE_NOOP("kalvendo::MainDialog", "Mono/Stereo"), ChannelsColumn, 70, true},
    {32786, QT_TRANSLATE_NOOP("kalvendo::MainDialog", "Frequency"), FrequencyColumn, 80, true},
    {32790, QT_TRANSLATE_NOOP("kalvendo::MainDialog", "Description"), DescriptionColumn, 170, true},
    {32791, QT_TRANSLATE_NOOP("kalvendo::MainDialog", "Medium"), MediumColumn, 170, false},
};

const ColumnToggle factColumnToggles[6] = {
    {command::firstFactColumn, QT_TRANSLATE_NOOP("kalvendo::MainDialog", "Loudness"),
     LoudnessColumn, 110, false},
    {command::firstFactColumn + 1, QT_TRANSLATE_NOOP("kalvendo::MainDialog", "Peak"), PeakColumn,
     90, false},
    {command::firstFactColumn + 2, QT_TRANSLATE_NOOP("kalvendo::MainDialog", "Tempo"), TempoColumn,
     60, false},
    {command::firstFactColumn + 3, QT_TRANSLATE_NOOP("kalvendo::MainDialog", "Key"), KeyColumn, 50,
     false},
    {command::firstFactColumn + 4, QT_TRANSLATE_NOOP("kalvendo::MainDialog", "Loop"), LoopColumn,
     70, false},
    {command::firstFactColumn + 5,
     QT_TRANSLATE_NOOP("kalvendo::MainDialog", "Embedded description"), EmbeddedDescriptionColumn,
     200, false},
};

namespace {

QLineEdit* statusEdit(QWidget* client, const char* name, const QString& spoken, QRect where) {
    auto* edit = new StatusEdit(client);
    edit->setObjectName(QLatin1String(name));
    edit->setAccessibleName(spoken);
    edit->setGeometry(where);
    edit->setFocusPolicy(Qt::ClickFocus);
    return edit;
}

} // namespace

MainDialog::MainDialog(Dialogs* dialogs, MediaControl* media) {
    setWindowTitle(QStringLiteral("Kalvendo ") + QLatin1String(programVersion));
    setWindowIcon(applicationIcon());
    setFont(mainWindowFont());
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);

    buildControls(client);
    status_ = std::make_unique<QtStatus>(this, messageField, entryCounter, progressBar);
    if (dialogs == nullptr) {
        ownDialogs_ = std::make_unique<QtDialogs>(this);
        dialogs = ownDialogs_.get();
    }
    if (media == nullptr) {
        ownMedia_ = new QtMediaControl(this);
        media = ownMedia_;
    }
    app_ = std::make_unique<App>(model_, *status_, *dialogs, *media);
    sampleList->attach(*app_, [this](int id) { runCommand(id); });
    if (ownMedia_ != nullptr) {
        connect(ownMedia_, &QtMediaControl::opened, this, [this] { onMediaOpened(*app_); });
        connect(ownMedia_, &QtMediaControl::notice, this,
                [this](const QString& text) { messageField->setText(text); });
        connect(ownMedia_, &QtMediaControl::failed, this,
                [this](const std::string& path) { onMediaFailed(*app_, path); });
        connect(ownMedia_, &QtMediaControl::stateChanged, this, [this] {
            onMediaStateChange(*app_);
            model_.rows().settle();
        });
    }
    model_.setPresence(&app_->presence);
    model_.setPlayback(&app_->playback);
    connect(&model_, &RowModel::playingRowChanged, sampleList, &SampleListView::showPlayingRow);
    presence_ = new PresenceWatch(*app_, this);
    analysis_ = new AnalysisRunner(*app_, progressBar, progressBar->parentWidget(),
                                   DialogUnits(font()).rect(0, 0, 40, 12), this);
    model_.setFacts(&app_->facts);
    app_->facts.watchChanges([this] { model_.factsAboutToChange(); });
    model_.setMayMoveRows([this] { return !commandRunning_; });
    connect(analysis_, &AnalysisRunner::factsChanged, this, [this] { model_.factsChanged(); });
    scan_ = new ScanRunner(*app_, progressBar, progressBar->parentWidget(),
                           DialogUnits(font()).rect(0, 0, 40, 12), this);
    connect(scan_, &ScanRunner::started, this, [this] { showScanRunning(true); });
    connect(scan_, &ScanRunner::ended, this, [this] {
        showScanRunning(false);
        // The media of a catalogue that changed are checked afresh, its sounds analysed.
        presence_->refresh();
        analysis_->restart();
        noteCatalogue();
    });
    connect(presence_, &PresenceWatch::changed, this, [this] { model_.presenceChanged(); });
    options_ = new OptionsDialog(this, app_->settings);
    buildMenu();
    addMenuShortcuts();
    preview_ = new Preview(this, client, sampleList, *app_, ownMedia_, viewMenu_,
                           DialogUnits(font()).rect(116, 156, 32, 12));
    buildSystemMenu(client);
    buildCommandTable();
    connectFilter();

    createColumns();
    entriesLabel->setText(tr("entries"));
    entryCounter->setText(QStringLiteral("0"));
    progressBar->setValue(100);
    app_->settings.applyStartValues();
    app_->showTitle();
    connect(qApp, &QGuiApplication::commitDataRequest, this, &MainDialog::commitData);
    // Files and folders dropped anywhere on the window; the filter field takes text.
    setAcceptDrops(true);

    // The window starts at the size of its template and may grow: the list takes the
    // room, the controls beside and below it keep to the right and the bottom edge.
    client->resize(DialogUnits(font()).size(392, 176));
    client->setMinimumSize(client->size());
    placeAtStart_ = anchoredControls(client);
    client->installEventFilter(this);
    const QSize start = client->size() + QSize(0, menuBar()->sizeHint().height());
    resize(start);
    setMinimumSize(start);
}

// Every control of the client area with its place at the starting size, and how it
// follows a larger window: the list grows, what stands right of it moves right, what
// stands below it moves down.
std::vector<MainDialog::Anchored> MainDialog::anchoredControls(QWidget* client) const {
    std::vector<Anchored> controls;
    QWidget* listArea = sampleList;
    while (listArea->parentWidget() != client)
        listArea = listArea->parentWidget();
    const QRect list = listArea->geometry();
    for (QWidget* child : client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QRect at = child->geometry();
        controls.push_back(
            {child, at, child == listArea, at.left() > list.right(), at.top() > list.bottom()});
    }
    return controls;
}

bool MainDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && watched == centralWidget()) {
        const QSize start = centralWidget()->minimumSize();
        const QSize extra = (centralWidget()->size() - start).expandedTo(QSize(0, 0));
        for (const Anchored& control : placeAtStart_) {
            if (!control.widget)
                continue;
            QRect at = control.start;
            if (control.grows)
                at.setSize(at.size() + extra);
            if (control.right)
                at.translate(extra.width(), 0);
            if (control.below)
                at.translate(0, extra.height());
            control.widget->setGeometry(at);
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

MainDialog::~MainDialog() {
    scan_->abandon();
    // The catalogue and its facts go before the runners: they let go of them first.
    analysis_->stop();
    presence_->stopWalk();
    // The help window closes with the main window.
    delete help_;
}

PictureButton* MainDialog::pictureButton(QWidget* client, const char* caption, const char* name,
                                         const QString& spoken, int id, int x, int y) {
    auto* button = new PictureButton(QLatin1String(caption), spoken, client);
    button->setObjectName(QLatin1String(name));
    button->setProperty("commandId", id);
    const DialogUnits du(font());
    button->move(du.x(x), du.y(y));
    connect(button, &QAbstractButton::clicked, this, [this, id] { runCommand(id); });
    return button;
}

void MainDialog::buildControls(QWidget* client) {
    const DialogUnits du(font());
    playButton = pictureButton(client, "PLAY", "playButton", tr("Play"), command::play, 74, 154);
    playAllButton = pictureButton(client, "PLAYALL", "playAllButton", tr("Play all"),
                                  command::playAll, 94, 154);
    helpButton = pictureButton(client, "HILFE", "helpButton", tr("Help"), command::help, 342, 120);

    // The filter field takes the top of the list's place.
    filterField = new FilterEdit(client);
    filterField->setGeometry(du.rect(4, 4, 332, 12));
    sampleList = new SampleListView(client);
    sampleList->setObjectName(QStringLiteral("sampleList"));
    sampleList->setAccessibleName(tr("Samples"));
    sampleList->setGeometry(du.rect(4, 17, 332, 129));
    sampleList->setModel(&model_);
    model_.setSelectionModel(sampleList->selectionModel());
    model_.setView(sampleList);
    sampleList->setSelectionBehavior(QAbstractItemView::SelectRows);
    sampleList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    sampleList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sampleList->setShowGrid(false);
    sampleList->setWordWrap(false);
    sampleList->setTabKeyNavigation(false);
    sampleList->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    QHeaderView* rowsHeader = sampleList->verticalHeader();
    rowsHeader->hide();
    rowsHeader->setSectionResizeMode(QHeaderView::Fixed);
    rowsHeader->setDefaultSectionSize(QFontMetrics(font()).height() + 2);
    // The playing row's mark fits the row.
    sampleList->setIconSize(
        QSize(QFontMetrics(font()).height() - 2, QFontMetrics(font()).height() - 2));
    QHeaderView* header = sampleList->horizontalHeader();
    // A click on a column's title sorts by it, a second click the other way round;
    // names ascending at start.
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(NameColumn, Qt::AscendingOrder);
    sampleList->setSortingEnabled(true);
    header->setSectionsMovable(false);
    header->setHighlightSections(false);
    header->setMinimumSectionSize(0);
    header->setStretchLastSection(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    scanHdButton =
        pictureButton(client, "SCANHD", "scanHdButton", tr("Scan HD"), command::scanHd, 342, 30);
    scanCdButton =
        pictureButton(client, "SCANCD", "scanCdButton", tr("Scan CD"), command::scanCd, 342, 70);
    entryCounter = statusEdit(client, "entryCounter", tr("Entry counter"), du.rect(6, 150, 60, 12));
    entriesLabel = statusEdit(client, "entriesLabel", tr("entries"), du.rect(6, 160, 60, 12));
    progressBar = new QProgressBar(client);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setAccessibleName(tr("Progress"));
    progressBar->setGeometry(du.rect(184, 160, 204, 12));
    progressBar->setRange(0, 100);
    progressBar->setTextVisible(false);
    stopButton = pictureButton(client, "STOP", "stopButton", tr("Stop"), command::stop, 150, 154);
    auto* frame = new QFrame(client);
    frame->setObjectName(QStringLiteral("buttonFrame"));
    // A plain box is drawn in the palette's window text colour: black on a light palette.
    frame->setFrameShape(QFrame::Box);
    frame->setFrameShadow(QFrame::Plain);
    frame->setGeometry(du.rect(70, 150, 100, 23));
    frame->lower();
    messageField = statusEdit(client, "messageField", tr("Message"), du.rect(181, 148, 206, 12));
    messageField->setFocusPolicy(Qt::StrongFocus);

    QWidget* tabOrder[] = {playButton,   playAllButton, helpButton, filterField, sampleList,
                           scanHdButton, scanCdButton,  stopButton, messageField};
    for (std::size_t i = 0; i + 1 < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i], tabOrder[i + 1]);
}

void MainDialog::buildMenu() {
    // The bar takes the font of its menus, not the window's.
    menuBar()->setFont(QApplication::font("QMenu"));
    auto item = [this](QMenu* menu, const char* text, int id, bool runsOnTrigger = true) {
        QAction* action = menu->addAction(tr(text));
        action->setProperty("commandId", id);
        actions_[id] = action;
        if (runsOnTrigger)
            connect(action, &QAction::triggered, this, [this, id] { runCommand(id); });
        return action;
    };
    // Alt and a title's underlined letter open its menu.
    QMenu* database = menuBar()->addMenu(tr("&Database"));
    database->setSeparatorsCollapsible(false);
    item(database, QT_TR_NOOP("New Database"), command::newDatabase);
    item(database, QT_TR_NOOP("Open Database"), command::openDatabase);
    database->addSeparator();
    item(database, QT_TR_NOOP("Save..."), command::save);
    item(database, QT_TR_NOOP("Save as..."), command::saveAs);
    database->addSeparator();
    // The catalogues opened or saved last go between these two separators.
    recentEnd_ = database->addSeparator();
    item(database, QT_TR_NOOP("Exit"), command::exit);

    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    edit->setSeparatorsCollapsible(false);
    item(edit, QT_TR_NOOP("Copy file"), command::copyFile);
    item(edit, QT_TR_NOOP("Delete file"), command::deleteFile);
    item(edit, QT_TR_NOOP("Delete reference"), command::deleteReference);
    edit->addSeparator();
    item(edit, QT_TR_NOOP("Change description"), command::changeDescription);
    item(edit, QT_TR_NOOP("Find duplicates"), command::findDuplicates);
    item(edit, QT_TR_NOOP("Select all but the first of each group"), command::selectDuplicates);
    item(edit, QT_TR_NOOP("Relink folder..."), command::relinkFolder);
    edit->addSeparator();
    edit->addAction(sampleList->copyAction());
    edit->addAction(sampleList->selectAllAction());
    edit->addSeparator();
    item(edit, QT_TR_NOOP("Options..."), command::options);

    QMenu* view = menuBar()->addMenu(tr("&View"));
    viewMenu_ = view;
    for (const ColumnToggle& toggle : columnToggles) {
        QAction* action = item(view, toggle.item, toggle.command, false);
        action->setCheckable(true);
        action->setChecked(toggle.shownAtStart);
        // The command reads the check mark as it was before the choice and turns it over itself.
        connect(action, &QAction::triggered, this, [this, action, id = toggle.command] {
            action->setChecked(!action->isChecked());
            runCommand(id);
        });
    }
    view->addSeparator();
    for (const ColumnToggle& toggle : factColumnToggles) {
        QAction* action = item(view, toggle.item, toggle.command, false);
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, [this, action, id = toggle.command] {
            action->setChecked(!action->isChecked());
            runCommand(id);
        });
    }
    item(view, QT_TR_NOOP("Media"), command::mediaList);

    QMenu* playing = menuBar()->addMenu(tr("&Play"));
    // Space and Escape are the list's own keys (elsewhere they type, press a
    // button or close a bar): the items only show them.
    auto listKey = [](QAction* action, const QKeySequence& keys) {
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WidgetShortcut);
    };
    listKey(item(playing, QT_TR_NOOP("Play"), command::play), Qt::Key_Space);
    item(playing, QT_TR_NOOP("Play all"), command::playAll);
    listKey(item(playing, QT_TR_NOOP("Stop"), command::stop), Qt::Key_Escape);
    playing->addSeparator();
    playing->addAction(sampleList->playOnSelectionAction());
    playing->addSeparator();
    playing->addAction(sampleList->findAction());
    playing->addAction(sampleList->findNextAction());
    playing->addAction(sampleList->findPreviousAction());

    // The window menu's About item is here too, where every window manager and
    // screen reader reaches it.
    QMenu* help = menuBar()->addMenu(tr("&Help"));
    item(help, QT_TR_NOOP("Help"), command::help);
    QAction* about = help->addAction(tr("About Kalvendo..."));
    about->setProperty("commandId", command::about);
    connect(about, &QAction::triggered, this, [this] { runCommand(command::about); });
}

void MainDialog::addMenuShortcuts() {
    // The Delete key removes references only: deleting files takes the menu.
    const std::pair<int, QKeySequence> shortcuts[] = {
        {command::newDatabase, Qt::CTRL | Qt::Key_N},
        {command::openDatabase, Qt::CTRL | Qt::Key_O},
        {command::save, Qt::CTRL | Qt::Key_S},
        {command::saveAs, Qt::CTRL | Qt::SHIFT | Qt::Key_S},
        {command::exit, Qt::CTRL | Qt::Key_Q},
        {command::deleteReference, Qt::Key_Delete},
        {command::changeDescription, Qt::Key_F2},
        {command::help, Qt::Key_F1},
    };
    for (const auto& [id, keys] : shortcuts)
        actions_.at(id)->setShortcut(keys);
}

void MainDialog::buildSystemMenu(QWidget* client) {
    // Where the platform keeps no system menu of the program's, the window has its own,
    // opened with Alt+Space or a right click on its free area.
    systemMenu_ = new QMenu(this);
    systemMenu_->setObjectName(QStringLiteral("systemMenu"));
    systemMenu_->addAction(tr("Restore"), this, [this] { showNormal(); });
    systemMenu_->addAction(tr("Move"), this, [this] {
        if (windowHandle() != nullptr)
            windowHandle()->startSystemMove();
    });
    systemMenu_->addAction(tr("Minimize"), this, [this] { showMinimized(); });
    systemMenu_->addAction(tr("Maximize"), this, [this] { showMaximized(); });
    systemMenu_->addAction(tr("Close"), this, [this] { close(); });
    systemMenu_->addSeparator();
    QAction* about = systemMenu_->addAction(tr("Inf&o über Kalvendo..."));
    about->setProperty("commandId", command::about);
    connect(about, &QAction::triggered, this, [this] { runCommand(command::about); });

    auto* shortcut = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), this);
    connect(shortcut, &QShortcut::activated, this,
            [this] { systemMenu_->popup(mapToGlobal(QPoint(0, 0))); });
    client->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(client, &QWidget::customContextMenuRequested, this, [this, client](const QPoint& at) {
        if (client->childAt(at) == nullptr)
            systemMenu_->popup(client->mapToGlobal(at));
    });
}

void MainDialog::buildCommandTable() {
    auto on = [this](void (*handler)(App&)) { return [this, handler] { handler(*app_); }; };
    commands_ = {
        {command::play, on(play)},
        {command::audition, on(audition)},
        {command::playAll, on(playAll)},
        {command::stop, on(stopPlayback)},
        {command::scanHd, [this] { startScan(askForHardDiskScan(*app_)); }},
        {command::scanCd,
         [this] {
             if (std::optional<ScanRequest> request = askForCdScan(*app_))
                 startScan(std::move(*request));
         }},
        {command::newDatabase, on(newDatabase)},
        {command::openDatabase, on(openDatabase)},
        {command::save, on(saveDatabase)},
        {command::saveAs, on(saveDatabaseAs)},
        {command::copyFile, on(copyFiles)},
        {command::deleteFile, on(deleteFiles)},
        {command::deleteReference, on(deleteReferences)},
        {command::changeDescription, on(changeDescription)},
        {command::selectDuplicates, on(selectAllButFirstOfEachGroup)},
        {command::findDuplicates, [this] { findDuplicates(); }},
        {command::relinkFolder, on(relinkFolder)},
        {command::mediaList, [this] { chooseMediumToShow(this, *app_, filterField); }},
        {command::options,
         [this] {
             options_->openModal();
             keepOptions();
         }},
        {command::help, [this] { showHelp(); }},
        {command::exit, [this] { close(); }},
        {command::about, [this] { AboutDialog(this).exec(); }},
    };
    for (const ColumnToggle& toggle : columnToggles)
        commands_[toggle.command] = [this, id = toggle.command] { toggleColumn(id); };
    for (const ColumnToggle& toggle : factColumnToggles)
        commands_[toggle.command] = [this, &toggle] { toggleFactColumn(toggle); };
}

// The field's queries go to the rows; a wrong one is named in the message field
// until the text reads again. Ctrl+F goes to the field, Enter and Escape back to
// the list, which keeps its current row.
void MainDialog::connectFilter() {
    connect(
        filterField, &FilterEdit::queryChanged, this,
        [this](std::shared_ptr<const FilterQuery> query) { model_.setFilter(std::move(query)); });
    connect(filterField, &FilterEdit::queryRejected, this, [this](const std::string& message) {
        // The start of the message names the term; the whole is the field's tooltip.
        if (!message.empty()) {
            status_->setMessage(message);
            messageField->setCursorPosition(0);
        } else if (messageField->text().startsWith(
                       QCoreApplication::translate("Messages", "Bad filter term \"%1\": %2")
                           .section(QLatin1Char('%'), 0, 0))) {
            status_->setMessage("");
        }
        filterField->setToolTip(message.empty() ? filterField->property("help").toString()
                                                : translatedMessage(message));
    });
    connect(filterField, &FilterEdit::listRequested, this, [this] {
        sampleList->setFocus(Qt::OtherFocusReason);
        if (!sampleList->currentIndex().isValid() && model_.rowCount() > 0)
            sampleList->selectionModel()->setCurrentIndex(model_.index(0, NameColumn),
                                                          QItemSelectionModel::NoUpdate);
    });
    connect(&model_, &RowModel::shownRowsChanged, this, [this] {
        status_->setShownCount(model_.filtered() ? std::optional<std::int64_t>(model_.rowCount())
                                                 : std::nullopt);
    });
    auto* focusFilter = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    connect(focusFilter, &QShortcut::activated, this, [this] {
        filterField->setFocus(Qt::ShortcutFocusReason);
        filterField->selectAll();
    });
}

void MainDialog::runCommand(int id) {
    const auto found = commands_.find(id);
    if (found == commands_.end() || commandRunning_)
        return;
    // Rows may be on their way out until the command ends: nothing else may act on
    // them meanwhile, not even Play on selection's wait running out.
    commandRunning_ = true;
    sampleList->stopAudition();
    struct Done {
        bool& running;
        ~Done() { running = false; }
    } done{commandRunning_};
    if (waitsForTheScan(id))
        return;
    const bool catalogueCommand =
        id == command::openDatabase || id == command::newDatabase || id == command::relinkFolder;
    // The sounds are analysed again once the command has changed the catalogue.
    if (catalogueCommand)
        analysis_->stop();
    found->second();
    // Rows added or removed by the command reach the view in one change.
    model_.rows().settle();
    // The media of a catalogue that changed are checked afresh.
    if (catalogueCommand) {
        presence_->refresh();
        analysis_->restart();
    }
    noteCatalogue();
}

void MainDialog::openCatalogue(const std::string& path) {
    if (waitsForTheScan(command::openDatabase))
        return;
    analysis_->stop();
    openDatabaseFrom(*app_, path);
    model_.rows().settle();
    presence_->refresh();
    analysis_->restart();
    noteCatalogue();
}

namespace {

// What changes the catalogue waits while a scan adds to it; browsing, finding,
// filtering, playing, copying and saving go on.
constexpr int waitForTheScan[] = {
    command::openDatabase,
    command::newDatabase,
    command::scanHd,
    command::scanCd,
    command::deleteFile,
    command::deleteReference,
    command::changeDescription,
    command::relinkFolder,
};

} // namespace

void MainDialog::startScan(ScanRequest request) {
    if (scan_->running()) {
        app_->dialogs.showMessage("A scan is running: wait until it has ended, or cancel it.");
        return;
    }
    analysis_->stop();
    scan_->start(std::move(request));
}

void MainDialog::scanFolders(const std::vector<std::string>& folders,
                             const std::vector<std::string>& files) {
    startScan(hardDiskScanOf(folders, files));
}

// True, after telling the user, when the command must wait for the scan.
bool MainDialog::waitsForTheScan(int id) {
    if (!scan_->running() || std::find(std::begin(waitForTheScan), std::end(waitForTheScan), id) ==
                                 std::end(waitForTheScan))
        return false;
    app_->dialogs.showMessage("A scan is running: wait until it has ended, or cancel it.");
    return true;
}

// The commands that wait for a scan are disabled while it runs.
void MainDialog::showScanRunning(bool running) {
    for (int id : waitForTheScan)
        if (QAction* action = menuAction(id))
            action->setEnabled(!running);
    for (QAction* item : recentItems_)
        item->setEnabled(!running);
    scanHdButton->setEnabled(!running);
    scanCdButton->setEnabled(!running);
}

QAction* MainDialog::menuAction(int id) const {
    const auto found = actions_.find(id);
    return found == actions_.end() ? nullptr : found->second;
}

void MainDialog::createColumns() {
    for (int column = 0; column < ColumnCount; ++column)
        sampleList->setColumnWidth(column, columns[static_cast<std::size_t>(column)].initialWidth);
}

void MainDialog::toggleColumn(int id) {
    for (const ColumnToggle& toggle : columnToggles) {
        if (toggle.command != id)
            continue;
        QAction* action = actions_.at(id);
        const bool shown = action->isChecked();
        sampleList->setColumnWidth(toggle.column, shown ? 0 : toggle.shownWidth);
        action->setChecked(!shown);
    }
}

void MainDialog::showHelp() {
    if (!help_)
        help_ = new HelpViewer(this);
    help_->showTopic(QStringLiteral("main-window"));
}

void MainDialog::closeEvent(QCloseEvent* event) {
    // A scan adds nothing while the user answers; it ends once the window may close.
    scan_->hold(true);
    if (!mayReplaceCatalogue(*app_)) {
        scan_->hold(false);
        event->ignore();
        return;
    }
    scan_->cancel();
    keepWindow();
    if (help_)
        help_->close();
    event->accept();
}

namespace {

bool startedIn(const QWidget* window, const QDropEvent* event) {
    const auto* source = qobject_cast<const QWidget*>(event->source());
    return source != nullptr && source->window() == window;
}

} // namespace

// A drag from elsewhere is taken where it holds something to open or scan; the
// message field tells what it leaves out. The files are only read: the drop takes
// copies or links, never a move. A drag that starts in this window (rows of the
// list, text of a field) drops nothing here: rows let go in the list scan nothing.
bool MainDialog::takesDrag(QDropEvent* event) {
    if (startedIn(this, event) || !(event->possibleActions() & (Qt::CopyAction | Qt::LinkAction)))
        return false;
    event->setDropAction((event->possibleActions() & Qt::CopyAction) ? Qt::CopyAction
                                                                     : Qt::LinkAction);
    return WindowDrop::outcome(dragged_) != DropOutcome::Refused;
}

void MainDialog::dragEnterEvent(QDragEnterEvent* event) {
    dragged_ = {};
    if (!startedIn(this, event)) {
        dragged_ = WindowDrop::sort(*event->mimeData(), app_->settings.compressedFiles);
        if (const QString refusal = WindowDrop::refusal(dragged_); !refusal.isEmpty()) {
            // Its start is what the field shows of a long text.
            messageField->setText(refusal);
            messageField->setCursorPosition(0);
        }
    }
    if (takesDrag(event))
        event->accept();
    else
        event->ignore();
}

void MainDialog::dragMoveEvent(QDragMoveEvent* event) {
    if (takesDrag(event))
        event->accept();
    else
        event->ignore();
}

void MainDialog::dropEvent(QDropEvent* event) {
    if (!takesDrag(event)) {
        event->ignore();
        return;
    }
    event->accept();
    // The drop is over for the other program before a question or a scan begins.
    QTimer::singleShot(0, this, [this, items = dragged_] { takeDrop(items); });
}

void MainDialog::takeDrop(const DroppedItems& items) {
    if (commandRunning_)
        return;
    switch (WindowDrop::outcome(items)) {
    case DropOutcome::Open:
        openCatalogueAsking(items.catalogues.front());
        break;
    case DropOutcome::Scan:
        scanFolders(items.folders, items.soundFiles);
        break;
    case DropOutcome::Refused:
        break;
    }
}

// A logout asks as the close box does; Cancel keeps the session.
void MainDialog::commitData(QSessionManager& manager) {
    if (!app_->catalogueChanged() || !manager.allowsInteraction())
        return;
    scan_->hold(true);
    const bool mayGo = mayReplaceCatalogue(*app_);
    scan_->hold(false);
    manager.release();
    if (!mayGo)
        manager.cancel();
}

} // namespace kalvendo
