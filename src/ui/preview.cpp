/*
 * Puts a pane under the sample list that shows the current row's numbers, metadata and waveform,
 * and plays from it. A change of the current row leads to showRow, which keeps the row and its
 * file path; playback and the heard position later rely on these two. The slider is the one source
 * of the volume: shortcuts and stored settings move it, and its signal passes the value on.
 * Without a media control the pane still works, but volume, loop and matched loudness reach no
 * player.
 */
#include "ui/preview.h"

#include "analysis/facts_texts.h"
#include "platform/file_system.h"
#include "playback/playback.h"
#include "ui/qt_media_control.h"
#include "ui/sample_list_view.h"
#include "ui/settings_store.h"

#include <QFile>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace kalvendo {

namespace {

constexpr int volumeStepDb = 3;
// The slider's lowest step, below the lowest volume: mute.
constexpr int muteDb = static_cast<int>(minVolumeDb) - 1;

// The stored thumbnail as one lane of columns: the channels mixed, 127 for full scale.
WaveformColumns thumbnailColumnsOf(const SoundFacts& facts, int sampleRate) {
    // The thumbnail holds two signed bytes per column, the minimum and then the maximum; a odd
    // last byte is dropped. The cast to signed char matters: byte 0xC1 has to become -63 and so
    // about -0.5, not 193. Rate and frames are raised to at least 1, so a record with zeros does
    // not pass them on.
    WaveformColumns w;
    w.channels = 1;
    w.columns = static_cast<int>(facts.thumbnail.size() / 2);
    w.sampleRate = std::max(1, sampleRate);
    w.frames = std::max<std::int64_t>(1, facts.frames);
    for (int i = 0; i < w.columns; ++i) {
        const auto at = static_cast<std::size_t>(2 * i);
        w.mins.push_back(static_cast<float>(static_cast<signed char>(facts.thumbnail[at])) / 127);
        w.maxs.push_back(static_cast<float>(static_cast<signed char>(facts.thumbnail[at + 1])) /
                         127);
    }
    return w;
}

QToolButton* toggleButton(QWidget* parent, QAction* action) {
    auto* button = new QToolButton(parent);
    // The button shares the action's checked state, so a click, the shortcut and a restored
    // setting all stay in step. It takes no focus, which leaves the keyboard with the list or the
    // waveform.
    button->setDefaultAction(action);
    button->setAccessibleName(action->text());
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

Preview::Preview(QMainWindow* window, QWidget* client, SampleListView* list, App& app,
                 QtMediaControl* media, QMenu* viewMenu, QRect volumeArea)
    : QObject(window), app_(app), list_(list), media_(media) {
    splitter_ = new QSplitter(Qt::Vertical, client);
    splitter_->setObjectName(QStringLiteral("previewSplitter"));
    splitter_->setAccessibleName(tr("List and preview"));
    // Read before addWidget, which makes the list a child of the splitter and so gives it a new
    // geometry.
    splitter_->setGeometry(list->geometry());
    splitter_->setChildrenCollapsible(false);
    splitter_->addWidget(list);

    pane_ = new QWidget;
    pane_->setObjectName(QStringLiteral("previewPane"));
    pane_->setAccessibleName(tr("Preview"));
    auto* layout = new QVBoxLayout(pane_);
    layout->setContentsMargins(0, 2, 0, 0);
    layout->setSpacing(2);
    auto* strip = new QHBoxLayout;
    strip->setSpacing(4);
    numbers_ = new QLabel(pane_);
    numbers_->setObjectName(QStringLiteral("previewNumbers"));
    numbers_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    strip->addWidget(numbers_, 1);
    layout->addLayout(strip);
    metadata_ = new QLabel(pane_);
    metadata_->setObjectName(QStringLiteral("previewMetadata"));
    metadata_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    metadata_->hide();
    layout->addWidget(metadata_);
    waveform_ = new WaveformView(pane_);
    waveform_->setObjectName(QStringLiteral("waveform"));
    layout->addWidget(waveform_, 1);
    splitter_->addWidget(pane_);
    pane_->hide();

    showPane_ = new QAction(tr("Preview pane"), window);
    showPane_->setCheckable(true);
    connect(showPane_, &QAction::toggled, this, [this](bool shown) {
        pane_->setVisible(shown);
        // Half the room each, until the user moves the line.
        if (shown && !sized_) {
            // Also set by useSettings when a stored position is restored, so later showings leave
            // the line where it is.
            sized_ = true;
            const int half = splitter_->height() / 2;
            splitter_->setSizes({half, half});
        }
    });
    loop_ = new QAction(tr("Loop"), window);
    loop_->setCheckable(true);
    loop_->setShortcut(Qt::CTRL | Qt::Key_L);
    matched_ = new QAction(tr("Play at matched loudness"), window);
    matched_->setCheckable(true);
    auto* louder = new QAction(tr("Preview volume up"), window);
    louder->setShortcut(Qt::CTRL | Qt::Key_Up);
    auto* softer = new QAction(tr("Preview volume down"), window);
    softer->setShortcut(Qt::CTRL | Qt::Key_Down);
    viewMenu->addSeparator();
    viewMenu->addAction(showPane_);
    // These actions are in no menu, and a shortcut works only for an action that belongs to a
    // widget. The matched loudness action has no shortcut and needs only its button.
    window->addActions({loop_, louder, softer});
    volume_ = new QSlider(Qt::Horizontal, pane_);
    volume_->setObjectName(QStringLiteral("previewVolume"));
    volume_->setAccessibleName(tr("Preview volume"));
    volume_->setRange(muteDb, 0);
    volume_->setSingleStep(volumeStepDb);
    volume_->setPageStep(volumeStepDb * 2);
    // valueChanged is not connected yet, so setVolume does not run for this value and the tooltip
    // has to be set by hand below.
    volume_->setValue(0);
    volume_->setFixedWidth(volumeArea.width());
    volume_->setFocusPolicy(Qt::NoFocus);
    volume_->setToolTip(tr("Preview volume: 0 dB"));
    strip->addWidget(volume_);
    strip->addWidget(toggleButton(pane_, loop_));
    strip->addWidget(toggleButton(pane_, matched_));

    connect(volume_, &QSlider::valueChanged, this, &Preview::setVolume);
    connect(louder, &QAction::triggered, this,
            [this] { volume_->setValue(volume_->value() + volumeStepDb); });
    connect(softer, &QAction::triggered, this,
            [this] { volume_->setValue(std::max(muteDb, volume_->value() - volumeStepDb)); });

    if (media_ != nullptr) {
        connect(loop_, &QAction::toggled, media_, &QtMediaControl::setLoop);
        connect(matched_, &QAction::toggled, media_, &QtMediaControl::setMatchedLoudness);
        // The position is given only while the player's file is the one shown, so another row's
        // playback draws no position here. The test for an empty path keeps an empty pane from
        // matching a player without a file.
        waveform_->setHeardFrame([this]() -> std::optional<std::int64_t> {
            if (file_.empty() || media_->fileName() != file_)
                return std::nullopt;
            return media_->heardFrame();
        });
    }
    connect(waveform_, &WaveformView::playFrom, this, &Preview::playFrom);
    connect(waveform_, &WaveformView::spacePressed, this, &Preview::onSpace);
    // Tied to the selection model the list has now: the list needs its model before this
    // constructor runs, and setting another one later would leave this connection on the old
    // selection model.
    connect(
        list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this](const QModelIndex& current) { showRow(current.isValid() ? current.row() : -1); });
}

// Values are applied before the saving connections are made, so loading writes nothing back, while
// the constructor's connections already pass changes on to the player. Call it once, as each call
// adds connections, and keep the store alive as long as this object, since the lambdas hold a
// reference to it.
void Preview::useSettings(SettingsStore& store) {
    volume_->setValue(store.value(kept::previewVolumeDb));
    loop_->setChecked(store.value(kept::previewLoop));
    matched_->setChecked(store.value(kept::previewMatchedLoudness));
    showPane_->setChecked(store.value(kept::previewShown));
    // Comes after the pane is shown, so the stored line replaces the halves that showing it may
    // have set. If the state cannot be restored, sized_ is false and the next showing halves the
    // room again.
    const QByteArray sizes = store.value(kept::previewSplitter);
    if (!sizes.isEmpty())
        sized_ = splitter_->restoreState(sizes);
    connect(volume_, &QSlider::valueChanged, this,
            [&store](int db) { store.setValue(kept::previewVolumeDb, db); });
    connect(loop_, &QAction::toggled, this,
            [&store](bool on) { store.setValue(kept::previewLoop, on); });
    connect(matched_, &QAction::toggled, this,
            [&store](bool on) { store.setValue(kept::previewMatchedLoudness, on); });
    connect(showPane_, &QAction::toggled, this,
            [&store](bool on) { store.setValue(kept::previewShown, on); });
    connect(splitter_, &QSplitter::splitterMoved, this,
            [this, &store] { store.setValue(kept::previewSplitter, splitter_->saveState()); });
}

void Preview::setVolume(int db) {
    volume_->setToolTip(db <= muteDb ? tr("Preview volume: mute")
                                     : tr("Preview volume: %1 dB").arg(db));
    if (media_ != nullptr)
        media_->setVolumeDb(db);
}

void Preview::showRow(int viewRow) {
    // A filter may show some rows only: the view's row is looked up in the list.
    const int row = viewRow < 0 ? -1 : app_.rowList.shownRow(viewRow);
    if (row < 0 || row >= app_.rows().count()) {
        row_ = -1;
        file_.clear();
        numbers_->clear();
        waveform_->showFile({});
        return;
    }
    // An index into app_.rows(), not the view's row, as playFrom and onSpace hand it on later when
    // the filter may have changed.
    row_ = row;
    const Row shown = app_.rows().at(row);
    file_ = rowFilePath(shown);
    numbers_->setText(rowNumbers(shown));
    const SampleRecord& entry = shown.entry();
    const FactsRecord* record =
        app_.facts.find(FactsKey{entry.medium.str(), entry.folderPath.str(), entry.fileName.str()});
    if (record != nullptr && isDecoded(*record)) {
        numbers_->setText(numbers_->text() +
                          tr("   peak %1 dB   %2 LUFS")
                              .arg(QString::fromStdString(levelText(record->facts.peakDb)),
                                   QString::fromStdString(levelText(record->facts.loudnessLufs))));
        const QString embedded =
            QString::fromStdString(embeddedSummary(record->facts.embedded)).trimmed();
        // The label gets a single line, with the line breaks turned into gaps; the tooltip keeps
        // the lines.
        metadata_->setText(QString(embedded).replace(QLatin1Char('\n'), QStringLiteral("   ")));
        metadata_->setToolTip(embedded);
    } else {
        metadata_->clear();
        metadata_->setToolTip({});
    }
    metadata_->setVisible(!metadata_->text().isEmpty());
    QString note;
    // Asked first, so the file of an offline medium is not looked up on disk here.
    if (app_.presence.isOffline(entry))
        note = tr("offline");
    else if (!fileExists(file_))
        note = tr("missing");
    const QString path = QFile::decodeName(QByteArray::fromStdString(file_));
    // The stored thumbnail stands in only when the file cannot be read from its place; a file that
    // is there is shown from its path even if a thumbnail exists.
    if (!note.isEmpty() && record != nullptr && !record->facts.thumbnail.empty())
        waveform_->showColumns(path, thumbnailColumnsOf(record->facts, entry.sampleRate),
                               note + tr(", stored thumbnail"));
    else
        waveform_->showFile(path, note);
}

QString Preview::rowNumbers(const Row& row) const {
    const SampleRecord& e = row.entry();
    // The name is joined on in front instead of going through arg, which would replace a "%1"
    // inside a file name such as "loop%1.wav".
    return QFile::decodeName(QByteArray::fromStdString(row.name().str())) +
           QStringLiteral("   %1   %2 Hz   %3 bit   %4")
               .arg(QString::fromStdString(timeText(e.durationMs)))
               .arg(e.sampleRate)
               .arg(e.bitsPerSample)
               .arg(QString::fromStdString(std::string(channelsText(e.channels))));
}

void Preview::playFrom(std::int64_t frame) {
    playRowFrames(app_, row_, frame, std::nullopt);
}

void Preview::onSpace() {
    // Space stops whatever is playing, even another row; only when the player is idle does it
    // start the selection, or the whole file from frame 0 if nothing is selected.
    if (app_.media.isBusy()) {
        stopPlayback(app_);
        return;
    }
    if (const auto range = waveform_->selection())
        playRowFrames(app_, row_, range->first, range->second);
    else
        playRowFrames(app_, row_, 0, std::nullopt);
}

} // namespace kalvendo
