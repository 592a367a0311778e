#pragma once

#include "app/interfaces.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QObject>
#include <QTimer>
#include <QUrl>

namespace kalvendo {

// The player behind Play and Play all, over QMediaPlayer. It shows nothing.
// opened is emitted once a file handed over by setFileName is loaded, and only
// for the file handed over last; stateChanged on every change of the playing
// state, from the event loop.
class QtMediaControl : public QObject, public MediaControl {
    Q_OBJECT
  public:
    explicit QtMediaControl(QObject* parent = nullptr);
    void setFileName(const std::string& path) override;
    void run() override;
    void stop() override;
    bool isPlaying() override;
    QMediaPlayer& player() { return player_; }

  signals:
    void opened();
    void stateChanged();

  private:
    void onStatus(QMediaPlayer::MediaStatus status);
    void load(const QUrl& source);
    void retryLoad();

    QMediaPlayer player_;
    QAudioOutput output_;
    QTimer loadWatch_;
    QUrl loading_;
    int retries_ = 0;
    bool awaitingLoad_ = false;
};

} // namespace kalvendo
