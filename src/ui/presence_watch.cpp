#include "ui/presence_watch.h"

#include <QEvent>
#include <QWidget>

namespace kalvendo {

namespace {

// Threads left blocked by a dead mount are not joined; past this many, no new
// check starts until one of them comes back.
constexpr int mostRunningChecks = 4;

} // namespace

PresenceWatch::PresenceWatch(App& app, QWidget* window) : QObject(window), app_(app) {
    lookInTimer_.setInterval(20);
    connect(&lookInTimer_, &QTimer::timeout, this, &PresenceWatch::lookIn);
    window->installEventFilter(this);
    if (mounts_.handle() >= 0) {
        mountNotifier_ = new QSocketNotifier(mounts_.handle(), QSocketNotifier::Exception, this);
        connect(mountNotifier_, &QSocketNotifier::activated, this, [this] {
            if (mounts_.changed())
                refresh();
        });
    }
}

PresenceWatch::~PresenceWatch() = default;

bool PresenceWatch::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::WindowActivate)
        refresh();
    return QObject::eventFilter(watched, event);
}

void PresenceWatch::refresh() {
    if (check_) {
        again_ = true;
        return;
    }
    if (PresenceCheck::runningChecks() >= mostRunningChecks)
        return;
    check_ = std::make_unique<PresenceCheck>(placesOf(app_.catalogue));
    started_.start();
    lookInTimer_.start();
}

void PresenceWatch::lookIn() {
    if (!check_->done() && started_.elapsed() < presenceTimeLimit.count())
        return;
    app_.presence = check_->result();
    check_.reset();
    lookInTimer_.stop();
    emit changed();
    if (again_) {
        again_ = false;
        refresh();
    }
}

} // namespace kalvendo
