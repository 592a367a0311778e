// The time from a press of Play until the player is told to run, beside the time
// a bare QMediaPlayer takes from setSource to loaded media, for the same file.
#include "support/fakes.h"
#include "support/sound_files.h"
#include "support/temp_dir.h"
#include "ui/main_dialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMediaPlayer>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace kalvendo;

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Runs the event loop until done() holds or 10 s have passed.
bool waitFor(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    test::TempDir dir;
    dir.write("s/kick.wav", test::wavFile(44100, 2, 16, 17640));
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(dir.file("s/kick.wav")));

    test::ScriptedDialogs dialogs;
    MainDialog window(&dialogs, nullptr);
    dialogs.scanFolder = ChosenPath{dir.file("s/all sound-files"), "all sound-files"};
    window.runCommand(command::scanHd);
    window.sampleList->selectRow(0);
    QtMediaControl* media = window.mediaControl();
    bool ran = false;
    QObject::connect(media, &QtMediaControl::opened, [&] { ran = true; });

    QMediaPlayer bare;
    QAudioOutput output;
    bare.setAudioOutput(&output);

    std::vector<double> pressToRun, sourceToLoaded;
    for (int round = 0; round < 15; ++round) {
        bare.setSource(QUrl());
        QElapsedTimer clock;
        clock.start();
        bare.setSource(url);
        if (!waitFor([&] { return bare.mediaStatus() == QMediaPlayer::LoadedMedia; }))
            return 1;
        sourceToLoaded.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);

        window.runCommand(command::stop);
        waitFor([&] { return media->player().playbackState() == QMediaPlayer::StoppedState; });
        ran = false;
        clock.restart();
        window.runCommand(command::play);
        if (!waitFor([&] { return ran; }))
            return 1;
        pressToRun.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    }
    const double a = median(pressToRun), b = median(sourceToLoaded);
    std::printf("%-58s %10.2f ms   baseline %-24s %8.2f ms   ratio %5.2fx   target 1.5x\n",
                "Play pressed until Run (median of 15)", a, "QMediaPlayer loaded", b,
                b > 0 ? a / b : 0);
    return 0;
}
