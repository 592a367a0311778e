#pragma once

#include "app/app.h"
#include "scan/scan.h"

#include <QElapsedTimer>
#include <QObject>
#include <QProgressBar>
#include <QPushButton>
#include <QRect>
#include <QShortcut>
#include <QTimer>

#include <memory>
#include <vector>

namespace kalvendo {

// Runs a scan in the background: its job walks the folders on threads of its own,
// and a timer of the window thread adds what it found in short slices, so that the
// window answers input and paints between them. The new rows reach the list in
// batches. While it runs, a bar of its own lies over the window's progress bar and
// tells the folders walked and the files added, with a Cancel button beside it
// (Escape stands for it) that stops the scan at once: what it added stays.
class ScanRunner : public QObject {
    Q_OBJECT
  public:
    ScanRunner(App& app, QProgressBar* bar, QWidget* buttonParent, QRect barBeside,
               QObject* parent);
    ~ScanRunner() override;

    // Starts the scan asked for. A scan that runs is not disturbed.
    void start(ScanRequest request);
    // Stops the scan; what it added stays, and the message field says how much.
    void cancel();
    bool running() const { return scan_ != nullptr; }
    // While held, nothing is added: the window waits for an answer that decides
    // whether the scan goes on.
    void hold(bool held) { held_ = held; }
    // Runs the window's events until no scan runs.
    void waitUntilEnded();
    // Stops without a word and waits for every thread: the window goes away.
    void abandon();

    QPushButton* cancelButton() const { return cancel_; }
    QProgressBar* progress() const { return bar_; }
    void setThreads(int threads) { threads_ = threads; }
    // Called on the scan's threads before each folder is listed.
    void setFolderHook(FolderHook hook) { hook_ = std::move(hook); }

  signals:
    void started();
    // The scan finished or was cancelled; its entries and rows are in.
    void ended();

  private:
    void step();
    void settleRows();
    void showProgress();
    void finish(bool cancelled);
    void retire(std::unique_ptr<ScanJob> job);

    App& app_;
    QProgressBar* windowBar_;
    int buttonWidth_ = 0;
    QProgressBar* bar_;
    QPushButton* cancel_;
    QShortcut* escape_;
    QTimer timer_;
    QTimer reaper_;
    std::unique_ptr<TreeScan> scan_;
    std::string endMessage_;
    // Cancelled jobs whose threads finish the folder they were in.
    std::vector<std::unique_ptr<ScanJob>> retiring_;
    QElapsedTimer sinceSettle_;
    qint64 settleNs_ = 0;
    bool held_ = false;
    int threads_ = defaultScanThreads();
    FolderHook hook_;
};

} // namespace kalvendo
