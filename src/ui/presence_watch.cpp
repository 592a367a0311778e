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

PresenceWatch::~PresenceWatch() {
    stopWalk();
}

void PresenceWatch::stopWalk() {
    if (!walk_.joinable())
        return;
    walkCancel_.store(true);
    walk_.join();
    walked_.clear();
    app_.catalogue.endLending(lendTicket_);
}

bool PresenceWatch::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::WindowActivate)
        refresh();
    return QObject::eventFilter(watched, event);
}

void PresenceWatch::refresh() {
    if (check_ || walk_.joinable()) {
        again_ = true;
        return;
    }
    if (PresenceCheck::runningChecks() >= mostRunningChecks)
        return;
    if (app_.catalogue.count() < walkAsideFrom_) {
        startCheck(placesOf(app_.catalogue));
        return;
    }
    // The catalogue stays as it is while the thread reads it: a change first ends
    // the walk, which is then made again a little later (not at once, as a scan
    // changes the catalogue many times a second).
    walkDone_.store(false);
    walkCancel_.store(false);
    walk_ = std::thread([this] {
        walked_ = placesOf(app_.catalogue, &walkCancel_);
        walkDone_.store(true, std::memory_order_release);
    });
    lendTicket_ = app_.catalogue.lendForReading([this] {
        stopWalk();
        QTimer::singleShot(500, this, [this] { refresh(); });
    });
    lookInTimer_.start();
}

void PresenceWatch::startCheck(std::vector<PlaceOfEntries> places) {
    check_ = std::make_unique<PresenceCheck>(std::move(places));
    started_.start();
    lookInTimer_.start();
}

void PresenceWatch::lookIn() {
    if (walk_.joinable()) {
        if (!walkDone_.load(std::memory_order_acquire))
            return;
        walk_.join();
        app_.catalogue.endLending(lendTicket_);
        startCheck(std::move(walked_));
        walked_ = {};
        return;
    }
    if (!check_) {
        // The walk was stopped by a change; it is made again later.
        lookInTimer_.stop();
        return;
    }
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
