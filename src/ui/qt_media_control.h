#pragma once

#include "app/interfaces.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <functional>

namespace kalvendo {

// The player behind Play and Play all, over QMediaPlayer. It shows nothing.
// opened is called once a file handed over by setFileName is loaded, and only
// for the file handed over last; stateChanged on every change of the playing
// state.
class QtMediaControl : public QObject, public MediaControl {
    Q_OBJECT
public:
    explicit QtMediaControl(QObject* parent = nullptr);
    void setFileName(const std::string& path) override;
    void run() override;
    void stop() override;
    int currentState() override;

    std::function<void()> opened;
    std::function<void()> stateChanged;
    QMediaPlayer& player() { return player_; }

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
