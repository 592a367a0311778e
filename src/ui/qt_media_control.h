#pragma once

#include "app/interfaces.h"
#include "audio/play_signal.h"
#include "audio/sound_player.h"

#include <QObject>

#include <cstdint>
#include <string>

namespace kalvendo {

// The lowest preview volume above mute.
inline constexpr double minVolumeDb = -60;

// The player behind Play and Play all. It shows nothing. opened is emitted once a
// file handed over by setFileName is open, and only for the file handed over last;
// failed, followed by stateChanged, when that file cannot be played; stateChanged
// on every change of the playing state. All of them come from the event loop.
class QtMediaControl : public QObject, public MediaControl {
    Q_OBJECT
  public:
    explicit QtMediaControl(QObject* parent = nullptr);
    void setFileName(const std::string& path) override;
    void setPlayRange(std::int64_t start, std::optional<std::int64_t> end) override;
    void run() override;
    void stop() override;
    bool isPlaying() override;
    bool isBusy() override;

    // The preview volume in dB, -60 to 0; below -60 is mute.
    void setVolumeDb(double db);
    double volumeDb() const { return volumeDb_; }
    // Every file repeats its loop region, the one playing from now on too.
    void setLoop(bool loop);
    bool loops() const { return loop_; }
    void setLoudness(std::optional<LoudnessFacts> facts) override { loudness_ = facts; }
    // Files with loudness facts play at matched loudness.
    void setMatchedLoudness(bool matched);
    bool matchedLoudness() const { return matched_; }
    // The frame of the file handed over last that is heard now, if it plays.
    std::optional<std::int64_t> heardFrame() const;
    // The file handed over last, and the file that the player reported open last.
    const std::string& fileName() const { return fileName_; }
    const std::string& openedFileName() const { return openedFileName_; }

  signals:
    void opened();
    void failed(const std::string& path);
    void stateChanged();
    // A line for the message field about the sound output.
    void notice(const QString& text);

  private:
    void deliver(const SoundPlayer::Event& event);

    std::string fileName_;
    std::string openedFileName_;
    std::uint64_t ticket_ = 0;
    SoundPlayer::PlayOptions next_;
    double volumeDb_ = 0;
    bool loop_ = false, matched_ = false;
    std::optional<LoudnessFacts> loudness_;
    SoundPlayer player_; // last: it stops before the rest goes
};

} // namespace kalvendo
