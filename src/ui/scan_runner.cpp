/*
 * Runs one folder scan at a time from the window thread. start() builds the scan and a repeating
 * timer, and each tick of step() adds found files for a few milliseconds, now and then settles the
 * rows and redraws the progress bar. Both the natural end and cancel() go through finish(), which
 * empties scan_, reports and emits ended. A cancelled job is kept in retiring_ until its threads
 * have stopped.
 */
#include "ui/scan_runner.h"

#include "ui/progress_over.h"

#include <QEventLoop>
#include <QShortcut>

#include <algorithm>
#include <chrono>

namespace kalvendo {

namespace {

// Each slice of adding leaves the window thread free most of the time.
constexpr int tickMs = 15;
// With a tick every 15 ms, 6 ms of adding leaves about 9 ms for input and painting, less what
// settling and progress take.
constexpr auto sliceOfAdding = std::chrono::milliseconds(6);
// New rows reach the list this often, or less often when merging them into a long
// list takes long.
constexpr qint64 settleEveryMs = 200;

} // namespace

ScanRunner::ScanRunner(App& app, QProgressBar* bar, QWidget* buttonParent, QRect barBeside,
                       QObject* parent)
    : QObject(parent), app_(app), windowBar_(bar), bar_(new QProgressBar(buttonParent)),
      cancel_(new QPushButton(buttonParent)) {
    bar_->setObjectName(QStringLiteral("scanProgress"));
    bar_->setAccessibleName(tr("Scan progress"));
    cancel_->setObjectName(QStringLiteral("cancelScan"));
    cancel_->setText(tr("Cancel"));
    cancel_->setAccessibleName(tr("Cancel scan"));
    // Escape cancels at once, anywhere in the window, while the scan runs (a
    // button's own shortcut would click it only after its animation).
    escape_ = new QShortcut(QKeySequence(Qt::Key_Escape), buttonParent->window());
    escape_->setContext(Qt::WindowShortcut);
    // Enabled only between start() and finish(), so that Escape stays free for other uses when no
    // scan runs.
    escape_->setEnabled(false);
    connect(escape_, &QShortcut::activated, this, [this] { cancel(); });
    bar_->setFont(bar->font());
    buttonWidth_ = barBeside.width();
    placeOverBar(*windowBar_, *bar_, *cancel_, buttonWidth_);
    bar_->hide();
    cancel_->hide();
    connect(cancel_, &QPushButton::clicked, this, [this] { cancel(); });
    timer_.setInterval(tickMs);
    connect(&timer_, &QTimer::timeout, this, [this] { step(); });
    reaper_.setInterval(100);
    connect(&reaper_, &QTimer::timeout, this, [this] {
        // Drops the jobs whose threads have ended; the timer stops itself once none is left, and
        // retire() starts it again.
        std::erase_if(retiring_,
                      [](const std::unique_ptr<ScanJob>& job) { return job->stopped(); });
        if (retiring_.empty())
            reaper_.stop();
    });
}

ScanRunner::~ScanRunner() {
    abandon();
}

void ScanRunner::start(ScanRequest request) {
    if (scan_)
        return;
    endMessage_ = std::move(request.endMessage);
    scan_ = std::make_unique<TreeScan>(app_, std::move(request.folders), request.medium, threads_,
                                       false, hook_, request.files);
    held_ = false;
    sinceSettle_.start();
    // The last scan's settling time must not stretch the first wait of this one.
    settleNs_ = 0;
    showProgress();
    escape_->setEnabled(true);
    timer_.start();
    emit started();
}

void ScanRunner::cancel() {
    if (scan_)
        finish(true);
}

// Also the destructor's path: it emits no ended and reports nothing.
void ScanRunner::abandon() {
    timer_.stop();
    reaper_.stop();
    if (scan_)
        scan_->stop();
    scan_.reset();
    retiring_.clear();
}

void ScanRunner::waitUntilEnded() {
    if (!scan_)
        return;
    // The nested loop keeps the timer ticking, so step() can bring the scan to its end. Without
    // the check above, the loop would wait for an ended that never comes.
    QEventLoop loop;
    const QMetaObject::Connection done =
        connect(this, &ScanRunner::ended, &loop, &QEventLoop::quit);
    loop.exec();
    disconnect(done);
}

// While held the timer goes on ticking to no effect, so adding resumes at the first tick after the
// release.
void ScanRunner::step() {
    if (!scan_ || held_)
        return;
    if (scan_->addFound(TreeScan::Clock::now() + sliceOfAdding)) {
        finish(false);
        return;
    }
    // Waits eight times as long as the last settling took, but at least 200 ms: 50 ms of settling
    // gives 400 ms, 10 ms gives 200 ms.
    if (sinceSettle_.elapsed() >= std::max<qint64>(settleEveryMs, settleNs_ * 8 / 1'000'000))
        settleRows();
    showProgress();
}

void ScanRunner::settleRows() {
    QElapsedTimer clock;
    clock.start();
    app_.rows().settle();
    settleNs_ = clock.nsecsElapsed();
    sinceSettle_.start();
}

// Needs a scan in scan_, which is why step() returns right after finish().
void ScanRunner::showProgress() {
    placeOverBar(*windowBar_, *bar_, *cancel_, buttonWidth_);
    // At least 1, because a range of 0 to 0 would turn the bar into a busy indicator. The folders
    // done are capped to the same number.
    const auto known = static_cast<int>(std::max<std::size_t>(scan_->foldersKnown(), 1));
    const auto done = static_cast<int>(std::min<std::size_t>(scan_->foldersDone(), known));
    bar_->setRange(0, known);
    bar_->setValue(done);
    bar_->setFormat(tr("%1 of %2 folders, %3 files added")
                        .arg(done)
                        .arg(known)
                        .arg(scan_->result().entriesAdded));
    bar_->setTextVisible(true);
    bar_->show();
    bar_->raise();
    cancel_->show();
    cancel_->raise();
}

void ScanRunner::finish(bool cancelled) {
    timer_.stop();
    // Emptied first, so that running() is already false and start() accepts a new scan when the
    // slots of ended run.
    const std::unique_ptr<TreeScan> scan = std::move(scan_);
    escape_->setEnabled(false);
    cancel_->hide();
    bar_->hide();
    if (cancelled) {
        scan->stop();
        retire(scan->releaseJob());
    }
    // Rows added since the last batch must be in the list before the result is told.
    app_.rows().settle();
    if (cancelled)
        tellScanCancelled(app_, scan->result());
    else
        finishScan(app_, scan->result(), endMessage_);
    emit ended();
}

// A cancelled job's threads may be in the middle of a slow folder: they finish it
// on their own while the window goes on.
void ScanRunner::retire(std::unique_ptr<ScanJob> job) {
    if (!job || job->stopped())
        return;
    retiring_.push_back(std::move(job));
    reaper_.start();
}

} // namespace kalvendo
