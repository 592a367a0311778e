/*
 * Works in two stages driven by one timer: first it looks for the tasks, directly for a small
 * catalogue or on the thread check_ for a large one, then it hands them to an AnalysisJob whose
 * results collect() moves into app_.facts. restart() begins with stop(), so a new look or job
 * never runs beside an old one. The thread of the look reads the catalogue and the facts without a
 * lock, so it has to end before either of them changes.
 */
#include "ui/analysis_runner.h"

#include "ui/progress_over.h"

namespace kalvendo {

AnalysisRunner::AnalysisRunner(App& app, QProgressBar* bar, QWidget* buttonParent, QRect barBeside,
                               QObject* parent)
    : QObject(parent), app_(app), windowBar_(bar), bar_(new QProgressBar(buttonParent)),
      cancel_(new QPushButton(buttonParent)), buttonWidth_(barBeside.width()) {
    bar_->setObjectName(QStringLiteral("analysisProgress"));
    bar_->setAccessibleName(tr("Analysis progress"));
    cancel_->setObjectName(QStringLiteral("cancelAnalysis"));
    cancel_->setText(tr("Cancel"));
    cancel_->setAccessibleName(tr("Cancel analysis"));
    bar_->setFont(bar->font());
    bar_->hide();
    cancel_->hide();
    connect(cancel_, &QPushButton::clicked, this, [this] { stop(); });
    timer_.setInterval(150);
    connect(&timer_, &QTimer::timeout, this, [this] { collect(); });
}

AnalysisRunner::~AnalysisRunner() {
    // The look ends first, because its thread uses members of this object and a std::thread
    // destroyed while joinable terminates the program. Unlike stop(), this emits no signal and
    // drops results not yet collected.
    endLook();
    job_.reset();
}

void AnalysisRunner::restart() {
    stop();
    if (app_.catalogue.count() < lookAsideFrom_) {
        start(tasksNeedingAnalysis(app_.catalogue, app_.facts));
        return;
    }
    // The catalogue and its facts stay as they are while the thread reads them: a
    // change of the entries first ends the look (and marks it to be done again).
    checkDone_.store(false);
    checkCancel_.store(false);
    checked_.clear();
    check_ = std::thread([this] {
        checked_ = tasksNeedingAnalysis(app_.catalogue, app_.facts, &checkCancel_);
        // Set last, so that collect() joins only a thread that has finished its work and the
        // window does not wait for it.
        checkDone_.store(true, std::memory_order_release);
    });
    // The callback leaves the timer running: the next tick finds lookAgain_ set and restarts, by
    // which time the change has been made.
    lendTicket_ = app_.catalogue.lendForReading([this] {
        endLook();
        lookAgain_ = true;
    });
    timer_.setInterval(20);
    timer_.start();
}

void AnalysisRunner::start(std::vector<AnalysisTask> tasks) {
    timer_.setInterval(150);
    if (tasks.empty()) {
        timer_.stop();
        return;
    }
    job_ = std::make_unique<AnalysisJob>(std::move(tasks), threads_);
    showProgress();
    timer_.start();
}

// Stops the look and lets go of the catalogue.
void AnalysisRunner::endLook() {
    if (!check_.joinable())
        return;
    // The flag must be set before the join, or the join would wait for the whole look.
    checkCancel_.store(true);
    check_.join();
    checked_.clear();
    checked_.shrink_to_fit();
    app_.catalogue.endLending(lendTicket_);
}

void AnalysisRunner::stop() {
    // Also calls off a look that waits to be repeated, which collect() would otherwise restart.
    lookAgain_ = false;
    if (check_.joinable()) {
        endLook();
        timer_.stop();
    }
    if (!job_)
        return;
    job_->cancel();
    job_->wait();
    // Results that were done before the cancel still count.
    putOutcomes(app_.facts, job_->takeResults());
    job_.reset();
    timer_.stop();
    hideProgress();
    emit factsChanged();
    emit finished();
}

void AnalysisRunner::collect() {
    if (lookAgain_) {
        // The catalogue changed under the look: it starts again from what is there now.
        restart();
        return;
    }
    if (check_.joinable()) {
        if (!checkDone_.load(std::memory_order_acquire))
            return;
        check_.join();
        app_.catalogue.endLending(lendTicket_);
        std::vector<AnalysisTask> tasks = std::move(checked_);
        checked_ = {};
        start(std::move(tasks));
        return;
    }
    if (!job_)
        return;
    std::vector<AnalysisOutcome> results = job_->takeResults();
    const bool any = !results.empty();
    putOutcomes(app_.facts, std::move(results));
    if (job_->finished()) {
        // Results may have come in between the first takeResults() and finished(), so they are
        // taken once more before the job goes.
        job_->wait();
        putOutcomes(app_.facts, job_->takeResults());
        job_.reset();
        timer_.stop();
        hideProgress();
        emit factsChanged();
        emit finished();
        return;
    }
    showProgress();
    if (any)
        emit factsChanged();
}

void AnalysisRunner::showProgress() {
    if (!job_)
        return;
    placeOverBar(*windowBar_, *bar_, *cancel_, buttonWidth_);
    const auto total = static_cast<int>(job_->total());
    bar_->setRange(0, total);
    bar_->setValue(static_cast<int>(job_->done()));
    bar_->setFormat(tr("Analysing %1 of %2").arg(job_->done()).arg(total));
    bar_->setTextVisible(true);
    bar_->show();
    bar_->raise();
    cancel_->show();
    cancel_->raise();
}

void AnalysisRunner::hideProgress() {
    cancel_->hide();
    bar_->hide();
}

} // namespace kalvendo
