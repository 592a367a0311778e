/*
 * Draws a sound file's waveform with its time ruler, selection and playhead, and turns mouse and
 * key input into play signals, selections and drags of an excerpt. The columns to draw are
 * computed on a pool thread from copies of the path and width, then handed back to the window's
 * thread, which alone touches the view's members. There they enter a small cache and are shown if
 * path and width still match. The selection is kept in frames and so survives a resize, while the
 * playhead is kept as a horizontal position.
 */
#include "ui/waveform_view.h"

#include <QApplication>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStandardPaths>
#include <QThreadPool>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace kalvendo {

namespace {

constexpr int rulerHeight = 14;

// A step between ruler marks that leaves room for their labels.
double rulerStep(double seconds, int width) {
    const double steps[] = {0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1,
                            2,     5,     10,    15,   30,   60,   120, 300, 600};
    // A mark needs 60 pixels for its label. Ten seconds in 600 pixels take a step of 1, as ten
    // marks need just 600; a step of 0.5 would need 1200.
    for (double step : steps)
        if (seconds / step * 60 <= width)
            return step;
    return 1200;
}

QString timeLabel(double seconds, double step) {
    // From a minute on the label is minutes and seconds, so 75 becomes "1:15".
    if (seconds >= 60)
        return QStringLiteral("%1:%2")
            .arg(static_cast<int>(seconds) / 60)
            .arg(static_cast<int>(seconds) % 60, 2, 10, QLatin1Char('0'));
    // The decimals follow the step, so that neighbouring marks read differently: a step of 0.05
    // needs two, as in "0.35s".
    const int decimals = step >= 1 ? 0 : step >= 0.1 ? 1 : step >= 0.01 ? 2 : 3;
    return QString::number(seconds, 'f', decimals) + QLatin1Char('s');
}

} // namespace

WaveformView::WaveformView(QWidget* parent) : QWidget(parent) {
    setAccessibleName(tr("Waveform"));
    setFocusPolicy(Qt::ClickFocus);
    setMinimumHeight(40);
    // Qt no longer clears the background with this set, so paintEvent has to fill the whole widget
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    playhead_.setInterval(playheadIntervalMs);
    connect(&playhead_, &QTimer::timeout, this, &WaveformView::movePlayhead);
    playhead_.start();
}

void WaveformView::showFile(const QString& path, const QString& note) {
    // A repeated call for the same file must not drop the user's selection.
    if (path == path_ && note == note_)
        return;
    path_ = path;
    note_ = note;
    // Cleared before request(), which may set shown_ at once from the cache; path_ and note_ are
    // set even earlier because request() reads both.
    shown_.reset();
    selection_.reset();
    playheadX_.reset();
    request();
    update();
}

// Takes finished columns, past the cache and the thread pool. Here a note does not replace the
// waveform but is drawn in its corner.
void WaveformView::showColumns(const QString& path, WaveformColumns columns, const QString& note) {
    path_ = path;
    note_ = note;
    selection_.reset();
    playheadX_.reset();
    shown_ = std::make_shared<const WaveformColumns>(std::move(columns));
    emit columnsShown();
    update();
}

void WaveformView::clearSelection() {
    selection_.reset();
    update();
}

int WaveformView::wantedColumns() const {
    // One column per device pixel: a width of 400 at a ratio of 1.5 asks for 600. A view without
    // width still asks for one.
    return std::max(1, static_cast<int>(std::lround(width() * devicePixelRatioF())));
}

QString WaveformView::keyOf(int columns) const {
    return path_ + QLatin1Char('\n') + QString::number(columns);
}

void WaveformView::request() {
    if (path_.isEmpty() || !note_.isEmpty())
        return;
    const int columns = wantedColumns();
    const QString key = keyOf(columns);
    for (auto it = kept_.begin(); it != kept_.end(); ++it) {
        if (it->first != key)
            continue;
        // Moving a hit to the front keeps the list ordered by last use, so the entry dropped from
        // the back in arrive() is the one unused for longest.
        kept_.splice(kept_.begin(), kept_, it);
        shown_ = it->second;
        emit columnsShown();
        return;
    }
    // The same waveform is already being computed. Only the latest request is remembered; earlier
    // ones run on and still deliver.
    if (pending_ == key)
        return;
    pending_ = key;
    QPointer<WaveformView> self(this);
    // Encoded here so that the worker has its own copy and does not read path_ while the window's
    // thread may change it.
    const std::string file = QFile::encodeName(path_).toStdString();
    QThreadPool::globalInstance()->start([self, key, file, columns] {
        std::optional<WaveformColumns> computed = waveformOf(file, columns);
        Columns result = computed ? std::make_shared<const WaveformColumns>(std::move(*computed))
                                  : std::make_shared<const WaveformColumns>();
        // Handed to the window's thread through the application, which outlives the view.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, key, result] {
                // Tested on the view's own thread, so the view cannot be deleted between the test
                // and the call.
                if (self)
                    self->arrive(key, result);
            },
            Qt::QueuedConnection);
    });
}

void WaveformView::arrive(const QString& key, Columns columns) {
    // An older result leaves the mark alone, since a newer request is still on its way.
    if (pending_ == key)
        pending_.clear();
    kept_.emplace_front(key, columns);
    if (kept_.size() > static_cast<std::size_t>(keptWaveforms))
        kept_.pop_back();
    // The file or width may have changed during the computation; such a late result is kept in the
    // cache but not shown.
    if (key == keyOf(wantedColumns()) && note_.isEmpty()) {
        shown_ = columns->columns > 0 ? columns : nullptr;
        if (!shown_)
            note_ = tr("cannot be read");
        emit columnsShown();
        update();
    }
}

std::int64_t WaveformView::frameAt(double x) const {
    if (!shown_ || width() <= 0)
        return 0;
    // A drag may leave the widget, so x is held within it. With 400 pixels and 1000 frames, x 100
    // is frame 250, while x 400 gives 1000 and is brought back to 999, the last frame.
    const double at = std::clamp(x / width(), 0.0, 1.0) * static_cast<double>(shown_->frames);
    return std::min<std::int64_t>(static_cast<std::int64_t>(at), shown_->frames - 1);
}

double WaveformView::xOfFrame(std::int64_t frame) const {
    if (!shown_ || shown_->frames <= 0)
        return 0;
    return static_cast<double>(frame) * width() / static_cast<double>(shown_->frames);
}

void WaveformView::movePlayhead() {
    std::optional<double> x;
    if (shown_ && heard_ && isVisible()) {
        if (std::optional<std::int64_t> frame = heard_())
            x = xOfFrame(*frame);
    }
    // Two empty positions compare equal, so a tick with nothing playing repaints nothing.
    if (x == playheadX_)
        return;
    // Five pixels cover the two-pixel line on either side of its position. The strip is needed at
    // the old place to erase the line and at the new one to draw it.
    const auto strip = [this](std::optional<double> at) {
        if (at)
            update(static_cast<int>(*at) - 2, 0, 5, height());
    };
    strip(playheadX_);
    playheadX_ = x;
    strip(playheadX_);
}

void WaveformView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette& colours = palette();
    painter.fillRect(rect(), colours.base());
    const QRect lanes(0, 0, width(), std::max(1, height() - rulerHeight));
    if (shown_ && !note_.isEmpty()) {
        painter.setPen(colours.color(QPalette::PlaceholderText));
        painter.drawText(lanes.adjusted(4, 2, -4, 0), Qt::AlignTop | Qt::AlignRight, note_);
    }
    if (!shown_) {
        painter.setPen(colours.color(QPalette::PlaceholderText));
        const QString text = !note_.isEmpty()  ? note_
                             : path_.isEmpty() ? QString()
                                               : tr("reading…");
        painter.drawText(lanes, Qt::AlignCenter,
                         QFileInfo(path_).fileName() +
                             (text.isEmpty() ? QString() : QStringLiteral(" — ") + text));
        return;
    }
    if (selection_) {
        // The end is one past the last selected frame; the minimum of one pixel keeps a very short
        // selection visible.
        const double from = xOfFrame(selection_->first), to = xOfFrame(selection_->second);
        painter.fillRect(QRectF(from, 0, std::max(1.0, to - from), lanes.height()),
                         colours.color(QPalette::Highlight).lighter(160));
    }
    const WaveformColumns& w = *shown_;
    const double ratio = devicePixelRatioF();
    const double laneHeight = static_cast<double>(lanes.height()) / w.channels;
    painter.save();
    // From here to restore() a unit is a device pixel, matching how the columns were counted.
    painter.scale(1 / ratio, 1 / ratio);
    QPen wave(colours.color(QPalette::Text));
    wave.setWidth(1);
    wave.setCosmetic(true);
    painter.setPen(wave);
    for (int c = 0; c < w.channels; ++c) {
        // In lanes 100 pixels high in total at ratio 1, the second of two channels has its middle
        // at 75 and a half height of 24, so samples of 1 and -1 reach 51 and 99.
        const double middle = (c + 0.5) * laneHeight * ratio;
        const double half = laneHeight * ratio / 2 - 1;
        // One device pixel per column, or wider columns when there are fewer.
        const double columnWidth = width() * ratio / w.columns;
        for (int i = 0; i < w.columns; ++i) {
            const double top = middle - std::clamp(w.max(c, i), -1.0F, 1.0F) * half;
            const double bottom = middle - std::clamp(w.min(c, i), -1.0F, 1.0F) * half;
            // The extra pixel of height leaves a thin line where the minimum and maximum are
            // equal, as in silence.
            painter.fillRect(
                QRectF(i * columnWidth, top, std::max(1.0, columnWidth), bottom - top + 1),
                wave.color());
        }
    }
    painter.restore();
    painter.setPen(colours.color(QPalette::Mid));
    for (int c = 1; c < w.channels; ++c)
        painter.drawLine(QPointF(0, c * laneHeight), QPointF(width(), c * laneHeight));
    paintRuler(painter, QRect(0, lanes.bottom() + 1, width(), rulerHeight));
    if (playheadX_) {
        painter.setPen(QPen(colours.color(QPalette::Highlight), 2));
        painter.drawLine(QPointF(*playheadX_, 0), QPointF(*playheadX_, lanes.height()));
    }
}

// Reads shown_ without a test, so it may be called only while a waveform is shown.
void WaveformView::paintRuler(QPainter& painter, const QRect& area) const {
    const double seconds = static_cast<double>(shown_->frames) / std::max(1, shown_->sampleRate);
    const double step = rulerStep(seconds, area.width());
    QFont small = font();
    small.setPixelSize(9);
    painter.setFont(small);
    painter.setPen(palette().color(QPalette::Text));
    painter.drawLine(area.topLeft(), area.topRight());
    // Each mark is multiplied out from its number instead of added to the last, so rounding errors
    // do not build up.
    for (int n = 0; n * step <= seconds; ++n) {
        const double x = n * step / seconds * area.width();
        painter.drawLine(QPointF(x, area.top()), QPointF(x, area.top() + 3));
        painter.drawText(QPointF(x + 2, area.bottom() - 1), timeLabel(n * step, step));
    }
}

void WaveformView::resizeEvent(QResizeEvent*) {
    // The old columns stay, drawn wider or narrower, until those for the new width arrive.
    if (shown_ && shown_->columns != wantedColumns())
        request();
}

void WaveformView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !shown_)
        return;
    pressedAt_ = event->position().toPoint();
    dragging_ = false;
    const std::int64_t frame = frameAt(event->position().x());
    pressedInSelection_ = selection_ && frame >= selection_->first && frame < selection_->second;
}

void WaveformView::mouseMoveEvent(QMouseEvent* event) {
    if (!pressedAt_)
        return;
    const QPoint at = event->position().toPoint();
    // Below the platform's drag distance the press still counts as a click; once past it, moving
    // back does not undo that.
    if (!dragging_ && (at - *pressedAt_).manhattanLength() < QApplication::startDragDistance())
        return;
    dragging_ = true;
    if (pressedInSelection_) {
        // Ends the press before the drag, which runs its own event loop and may swallow the
        // release; later moves would otherwise start a selection.
        pressedAt_.reset();
        dragOut();
        return;
    }
    const std::int64_t a = frameAt(pressedAt_->x()), b = frameAt(at.x());
    // Works in both directions and makes the end exclusive: frames 300 to 120 become 120 to 301.
    // The selection thus holds at least one frame.
    selection_ = std::pair{std::min(a, b), std::max(a, b) + 1};
    update();
}

void WaveformView::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressedAt_ || event->button() != Qt::LeftButton)
        return;
    const bool click = !dragging_;
    pressedAt_.reset();
    dragging_ = false;
    // Only a press that never became a drag clears the selection and starts playing at that place.
    if (click) {
        clearSelection();
        emit playFrom(frameAt(event->position().x()));
    }
}

void WaveformView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        emit spacePressed();
        return;
    }
    QWidget::keyPressEvent(event);
}

QString WaveformView::scratchFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
           QStringLiteral("/scratch");
}

QString WaveformView::writeSelection() const {
    if (!selection_ || !shown_)
        return {};
    // Times in the name are whole milliseconds: frames 22050 to 44100 of kick.wav at 44100 Hz give
    // "kick 500-1000 ms.wav".
    const auto ms = [this](std::int64_t frame) {
        return QString::number(frame * 1000 / std::max(1, shown_->sampleRate));
    };
    const QString folder = scratchFolder();
    if (!QDir().mkpath(folder))
        return {};
    const QString target = folder + QLatin1Char('/') + QFileInfo(path_).completeBaseName() +
                           QLatin1Char(' ') + ms(selection_->first) + QLatin1Char('-') +
                           ms(selection_->second) + QStringLiteral(" ms.wav");
    if (!writeWavExcerpt(QFile::encodeName(path_).toStdString(), selection_->first,
                         selection_->second, QFile::encodeName(target).toStdString()))
        return {};
    return target;
}

void WaveformView::dragOut() {
    const QString file = writeSelection();
    // An empty name means there was no selection or the excerpt could not be written; then no drag
    // starts.
    if (file.isEmpty())
        return;
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(file)});
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    // The file stays on disk after the drop, because the receiver was given only its URL and may
    // open it later.
    drag->exec(Qt::CopyAction);
}

} // namespace kalvendo
