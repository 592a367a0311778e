#pragma once

#include "app/analysis_job.h"
#include "app/app.h"

#include <QObject>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRect>
#include <QTimer>

#include <functional>
#include <memory>

namespace kalvendo {

// Runs the analysis of the catalogue's sounds in the background: worker threads of
// the lowest priority analyse the present files that have no facts or changed
// since, and the window thread takes their results in batches from a timer and
// puts them into the catalogue's facts. While it runs, a bar of its own lies over
// the window's progress bar (which keeps what it showed) and reads "Analysing N of
// M", with a Cancel button beside it that stops it.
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
    bool running() const { return job_ != nullptr; }
    QPushButton* cancelButton() const { return cancel_; }
    QProgressBar* progress() const { return bar_; }
    void setThreads(int threads) { threads_ = threads; }

  signals:
    // Facts came in for some entries.
    void factsChanged();
    // The analysis finished, was cancelled or stopped.
    void finished();

  private:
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
};

} // namespace kalvendo
