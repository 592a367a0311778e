#pragma once

#include "app/app.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace kalvendo {

// Keeps the app's idea of which media are present fresh: a check of the
// catalogue's folders runs on a thread of its own when the window is activated,
// when a file system is mounted or unmounted, and when asked (after a command
// changed the catalogue). The window thread only looks in now and then; a check
// that takes longer than presenceTimeLimit counts its unanswered folders as offline.
// The folders of a large catalogue are gathered on a thread of their own first; a
// change of the catalogue meanwhile stops that walk, and it starts again soon after.
class PresenceWatch : public QObject {
    Q_OBJECT
  public:
    PresenceWatch(App& app, QWidget* window);
    ~PresenceWatch() override;

    void refresh();
    bool checking() const { return check_ != nullptr || walk_.joinable(); }
    // Stops gathering the folders; a check already under way goes on.
    void stopWalk();
    // Catalogues of at least this many entries are walked beside the window.
    void setWalkAsideFrom(int entries) { walkAsideFrom_ = entries; }

  signals:
    // app.presence has been replaced.
    void changed();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void lookIn();
    void startCheck(std::vector<PlaceOfEntries> places);

    App& app_;
    std::unique_ptr<PresenceCheck> check_;
    QElapsedTimer started_;
    QTimer lookInTimer_;
    MountWatch mounts_;
    QSocketNotifier* mountNotifier_ = nullptr;
    bool again_ = false;
    // The walk for the catalogue's folders, and what it found.
    std::thread walk_;
    std::vector<PlaceOfEntries> walked_;
    std::atomic<bool> walkDone_{false};
    std::atomic<bool> walkCancel_{false};
    int lendTicket_ = 0;
    int walkAsideFrom_ = 20000;
};

} // namespace kalvendo
