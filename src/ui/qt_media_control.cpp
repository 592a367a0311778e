#include "ui/qt_media_control.h"

#include "ui/text_bytes.h"

#include <QUrl>

namespace kalvendo {

namespace {
// A file that has not loaded after this long is handed to the player once more.
constexpr int loadWatchMs = 1500;
constexpr int maxRetries = 2;
} // namespace

QtMediaControl::QtMediaControl(QObject* parent) : QObject(parent) {
    player_.setAudioOutput(&output_);
    loadWatch_.setSingleShot(true);
    loadWatch_.setInterval(loadWatchMs);
    connect(&loadWatch_, &QTimer::timeout, this, &QtMediaControl::retryLoad);
    connect(&player_, &QMediaPlayer::mediaStatusChanged, this, &QtMediaControl::onStatus);
    // A change of state reaches the program from the event loop, once the player has
    // finished handling it: handing the player the next file from inside its own
    // end-of-stream handling can leave that file loading for ever.
    connect(&player_, &QMediaPlayer::playbackStateChanged, this, &QtMediaControl::stateChanged,
            Qt::QueuedConnection);
}

void QtMediaControl::setFileName(const std::string& path) {
    retries_ = 0;
    load(QUrl::fromLocalFile(fromBytes(path)));
}

void QtMediaControl::load(const QUrl& source) {
    // Letting go of the old file stops it, and a stopped file reports itself loaded
    // again: that must not count as the new file being open. Once the player holds
    // no file, the next load is the new file's. This also makes the same file load
    // again, so that it starts from its beginning.
    awaitingLoad_ = false;
    player_.setSource(QUrl());
    loading_ = source;
    awaitingLoad_ = true;
    loadWatch_.start();
    player_.setSource(source);
}

void QtMediaControl::retryLoad() {
    // Qt's GStreamer player can miss the end of loading when a very short file is
    // read to its end before the pipeline is ready; loading it again succeeds.
    const bool stuck = awaitingLoad_ && (player_.mediaStatus() == QMediaPlayer::LoadingMedia ||
                                         player_.mediaStatus() == QMediaPlayer::NoMedia);
    if (stuck && retries_++ < maxRetries)
        load(loading_);
}

void QtMediaControl::onStatus(QMediaPlayer::MediaStatus status) {
    if (status != QMediaPlayer::LoadedMedia || !awaitingLoad_)
        return;
    awaitingLoad_ = false;
    loadWatch_.stop();
    emit opened();
}

void QtMediaControl::run() {
    player_.play();
}

void QtMediaControl::stop() {
    // A file still loading must not start once it is loaded.
    awaitingLoad_ = false;
    loadWatch_.stop();
    player_.stop();
}

bool QtMediaControl::isPlaying() {
    return player_.playbackState() == QMediaPlayer::PlayingState;
}

} // namespace kalvendo
