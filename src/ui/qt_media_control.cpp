#include "ui/qt_media_control.h"

#include <QFile>
#include <QUrl>

namespace kalvendo {

QtMediaControl::QtMediaControl(QObject* parent) : QObject(parent) {
    player_.setAudioOutput(&output_);
    connect(&player_, &QMediaPlayer::mediaStatusChanged, this, &QtMediaControl::onStatus);
    connect(&player_, &QMediaPlayer::playbackStateChanged, this, [this] {
        if (stateChanged)
            stateChanged();
    });
}

void QtMediaControl::setFileName(const std::string& path) {
    const QUrl source = QUrl::fromLocalFile(
        QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size()))));
    // Letting go of the old file stops it, and a stopped file reports itself loaded
    // again: that must not count as the new file being open. Once the player holds
    // no file, the next load is the new file's. This also makes the same file load
    // again, so that it starts from its beginning.
    awaitingLoad_ = false;
    player_.setSource(QUrl());
    awaitingLoad_ = true;
    player_.setSource(source);
    if (player_.mediaStatus() == QMediaPlayer::LoadedMedia)
        onStatus(QMediaPlayer::LoadedMedia);
}

void QtMediaControl::onStatus(QMediaPlayer::MediaStatus status) {
    if (status != QMediaPlayer::LoadedMedia || !awaitingLoad_)
        return;
    awaitingLoad_ = false;
    if (opened)
        opened();
}

void QtMediaControl::run() { player_.play(); }

void QtMediaControl::stop() {
    // A file still loading must not start once it is loaded.
    awaitingLoad_ = false;
    player_.stop();
}

int QtMediaControl::currentState() {
    switch (player_.playbackState()) {
    case QMediaPlayer::PlayingState:
        return playingState;
    case QMediaPlayer::PausedState:
        return 1;
    default:
        return 0;
    }
}

} // namespace kalvendo
