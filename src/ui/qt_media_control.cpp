#include "ui/qt_media_control.h"

#include <QMetaObject>

namespace kalvendo {

QtMediaControl::QtMediaControl(QObject* parent)
    : QObject(parent), player_([this](const SoundPlayer::Event& event) {
          // From the player's thread to the window's, through the event loop.
          QMetaObject::invokeMethod(
              this, [this, event] { deliver(event); }, Qt::QueuedConnection);
      }) {}

void QtMediaControl::setFileName(const std::string& path) {
    fileName_ = path;
    player_.open(path, ++ticket_);
}

void QtMediaControl::run() {
    player_.run();
}

void QtMediaControl::stop() {
    player_.stop();
}

bool QtMediaControl::isPlaying() {
    return player_.isPlaying();
}

void QtMediaControl::deliver(const SoundPlayer::Event& event) {
    switch (event.kind) {
    case SoundPlayer::EventKind::Opened:
        // The open of a file that has been replaced since is no news.
        if (event.ticket != ticket_)
            return;
        openedFileName_ = event.path;
        emit opened();
        break;
    case SoundPlayer::EventKind::CannotPlay:
        if (event.ticket != ticket_)
            return;
        emit failed(event.path);
        emit stateChanged();
        break;
    case SoundPlayer::EventKind::StateChanged:
        emit stateChanged();
        break;
    }
}

} // namespace kalvendo
