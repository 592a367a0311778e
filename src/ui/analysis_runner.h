#pragma once

#include "app/analysis_job.h"
#include "app/app.h"

#include <QObject>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRect>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace kalvendo {

// Runs the analysis of the catalogue's sounds in the background: worker threads of
// the lowest priority analyse the present files that have no facts or changed
// since, and the window thread takes their results in batches from a timer and
// puts them into the catalogue's facts. While it runs, a bar of its own lies over
// the window's progress bar (which keeps what it showed) and reads "Analysing N of
// M", with a Cancel button beside it that stops it. In a large catalogue the files
// that need it are looked for on other threads first, while the window goes on; a
// change of the catalogue meanwhile stops that look, and it starts again afterwards.
class AnalysisRunner : public QObject {
    Q_OBJECT
  public:
    AnalysisRunner(App& app, QProgressBar* bar, QWidget* buttonParent, QRect barBeside,
                   QObject* parent);
    ~AnalysisRunner() override;

    // Starts analysing what needs it now; an analysis that runs is stopped first.
    void restart();
    // Stops the analysis; what it has done so far stays.
    void stop();
    // True from the start of a look until the analysis has ended, also while a look
    // that a change stopped waits to start again.
    bool running() const { return job_ != nullptr || check_.joinable() || lookAgain_; }
    // True while the files that need analysing are being looked for.
    bool looking() const { return check_.joinable(); }
    QPushButton* cancelButton() const { return cancel_; }
    QProgressBar* progress() const { return bar_; }
    void setThreads(int threads) { threads_ = threads; }
    // Catalogues of at least this many entries are looked at beside the window.
    void setLookAsideFrom(int entries) { lookAsideFrom_ = entries; }

  signals:
    // Facts came in for some entries.
    void factsChanged();
    // The analysis finished, was cancelled or stopped.
    void finished();

  private:
    void start(std::vector<AnalysisTask> tasks);
    void endLook();
    void collect();
    void showProgress();
    void hideProgress();

    App& app_;
    QProgressBar* windowBar_;
    QProgressBar* bar_;
    QPushButton* cancel_;
    int buttonWidth_;
    QTimer timer_;
    std::unique_ptr<AnalysisJob> job_;
    int threads_ = defaultAnalysisThreads();
    // The look for what needs analysing, on a thread of its own: what it found, and
    // whether it is done, was told to stop, or was stopped by a change.
    std::thread check_;
    std::vector<AnalysisTask> checked_;
    std::atomic<bool> checkDone_{false};
    std::atomic<bool> checkCancel_{false};
    bool lookAgain_ = false;
    int lendTicket_ = 0;
    // Looking at this many entries takes some milliseconds on the window thread.
    int lookAsideFrom_ = 20000;
};

} // namespace kalvendo
