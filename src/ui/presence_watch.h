#pragma once

#include "app/app.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <memory>

namespace kalvendo {

// Keeps the app's idea of which media are present fresh: a check of the
// catalogue's folders runs on a thread of its own when the window is activated,
// when a file system is mounted or unmounted, and when asked (after a command
// changed the catalogue). The window thread only looks in now and then; a check
// that takes longer than presenceTimeLimit counts its unanswered folders as offline.
class PresenceWatch : public QObject {
    Q_OBJECT
  public:
    PresenceWatch(App& app, QWidget* window);
    ~PresenceWatch() override;

    void refresh();
    bool checking() const { return check_ != nullptr; }

  signals:
    // app.presence has been replaced.
    void changed();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void lookIn();

    App& app_;
    std::unique_ptr<PresenceCheck> check_;
    QElapsedTimer started_;
    QTimer lookInTimer_;
    MountWatch mounts_;
    QSocketNotifier* mountNotifier_ = nullptr;
    bool again_ = false;
};

} // namespace kalvendo
