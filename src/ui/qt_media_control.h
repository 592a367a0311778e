#pragma once

#include "app/interfaces.h"
#include "audio/sound_player.h"

#include <QObject>

#include <cstdint>
#include <string>

namespace kalvendo {

// The player behind Play and Play all. It shows nothing. opened is emitted once a
// file handed over by setFileName is open, and only for the file handed over last;
// failed, followed by stateChanged, when that file cannot be played; stateChanged
// on every change of the playing state. All of them come from the event loop.
class QtMediaControl : public QObject, public MediaControl {
    Q_OBJECT
  public:
    explicit QtMediaControl(QObject* parent = nullptr);
    void setFileName(const std::string& path) override;
    void run() override;
    void stop() override;
    bool isPlaying() override;
    // The file handed over last, and the file that the player reported open last.
    const std::string& fileName() const { return fileName_; }
    const std::string& openedFileName() const { return openedFileName_; }

  signals:
    void opened();
    void failed(const std::string& path);
    void stateChanged();

  private:
    void deliver(const SoundPlayer::Event& event);

    std::string fileName_;
    std::string openedFileName_;
    std::uint64_t ticket_ = 0;
    SoundPlayer player_; // last: it stops before the rest goes
};

} // namespace kalvendo
