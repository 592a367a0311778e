/*
 * Passes play commands to the player and turns the player's events into Qt signals. Each file
 * handed over gets a new ticket, by which late events and positions of an earlier file are told
 * apart and dropped. A play range and loudness facts must be set before setFileName, which uses
 * them up; loop and matched loudness stay set for later files.
 */
#include "ui/qt_media_control.h"

#include <QMetaObject>

#include <algorithm>
#include <utility>

namespace kalvendo {

QtMediaControl::QtMediaControl(QObject* parent)
    : QObject(parent), player_([this](const SoundPlayer::Event& event) {
          // From the player's thread to the window's, through the event loop.
          QMetaObject::invokeMethod(
              this, [this, event] { deliver(event); }, Qt::QueuedConnection);
      }) {}

void QtMediaControl::setFileName(const std::string& path) {
    fileName_ = path;
    // Taking the range out resets it, so the next file plays with the default options unless it is
    // given a range of its own.
    SoundPlayer::PlayOptions options = std::exchange(next_, {});
    options.loop = loop_;
    // The facts are taken even while matching is off; otherwise they could be applied to a later
    // file.
    if (const std::optional<LoudnessFacts> facts = std::exchange(loudness_, std::nullopt);
        matched_ && facts)
        options.gainDb = matchedGainDb(*facts);
    player_.open(path, ++ticket_, options);
}

void QtMediaControl::setPlayRange(std::int64_t start, std::optional<std::int64_t> end) {
    next_.startFrame = start;
    next_.endFrame = end;
}

bool QtMediaControl::isBusy() {
    return player_.isBusy();
}

void QtMediaControl::setVolumeDb(double db) {
    // Everything below the range ends at -61, which stands for mute: -75 becomes -61 and a gain of
    // 0, while -60 still gets its real gain.
    volumeDb_ = std::clamp(db, minVolumeDb - 1, 0.0);
    player_.setVolume(volumeDb_ < minVolumeDb ? 0.0F : gainOfDb(volumeDb_));
}

void QtMediaControl::setLoop(bool loop) {
    loop_ = loop;
    player_.setLoop(loop);
}

// The gain is worked out in setFileName, so a change here counts from the next file on.
void QtMediaControl::setMatchedLoudness(bool matched) {
    matched_ = matched;
}

std::optional<std::int64_t> QtMediaControl::heardFrame() const {
    const std::optional<SoundPlayer::Position> at = player_.position();
    // The player may still report the position of the file before this one.
    if (!at || at->ticket != ticket_)
        return std::nullopt;
    return at->frame;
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
    // No ticket is compared here: the playing state is the player's own, whichever file caused the
    // change.
    case SoundPlayer::EventKind::StateChanged:
        emit stateChanged();
        break;
    case SoundPlayer::EventKind::OutputLost:
        emit notice(tr("Sound output lost"));
        break;
    case SoundPlayer::EventKind::OutputBack:
        emit notice(tr("Sound output connected"));
        break;
    }
}

} // namespace kalvendo
