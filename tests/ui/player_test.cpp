#include "support/fakes.h"
#include "support/sound_files.h"
#include "support/temp_dir.h"
#include "ui/main_app.h"
#include "ui/main_dialog.h"

#include <QTest>

using namespace kalvendo;

// Playback with the real QMediaPlayer, offscreen and without a sound card, on
// short files made by the test.
class PlayerTest : public QObject {
    Q_OBJECT

    struct Session {
        test::TempDir dir;
        test::ScriptedDialogs dialogs;
        MainDialog window{&dialogs, nullptr};
        std::vector<std::string> opened;
        int maxPlaying = 0;

        explicit Session(const std::vector<std::pair<std::string, std::string>>& files) {
            for (const auto& [name, bytes] : files)
                dir.write("s/" + name, bytes);
            dialogs.scanFolder = ChosenPath{dir.file("s/all sound-files"), "all sound-files"};
            window.runCommand(command::scanHd);
            QtMediaControl* media = window.mediaControl();
            QObject::connect(media, &QtMediaControl::opened, [this, media] {
                opened.push_back(
                    QFile::encodeName(media->player().source().toLocalFile()).toStdString());
            });
        }
        PlaybackState& state() { return window.app().playback; }
        QMediaPlayer& player() { return window.mediaControl()->player(); }
    };

    static std::string tenthOfASecond() { return test::wavFile(44100, 1, 16, 8820); }

  private slots:
    void initTestCase() { MainApp::installFontSubstitutions(); }

    // A short AIFF file after a WAV file: Qt's GStreamer player can miss the end of
    // loading such a file, which the control notices and loads it again.
    void anAiffFilePlaysAfterAWavFile() {
        Session s({{"a.wav", tenthOfASecond()}, {"pad.aif", test::aiffFile(1, 4410, 16, 44100)}});
        for (int row : {0, 1}) {
            s.window.sampleList->clearSelection();
            s.window.sampleList->selectRow(row);
            s.window.runCommand(command::play);
            QTRY_COMPARE_WITH_TIMEOUT(s.opened.size(), std::size_t(row + 1), 20000);
            QTRY_COMPARE_WITH_TIMEOUT(s.player().mediaStatus(), QMediaPlayer::EndOfMedia, 20000);
        }
        QCOMPARE(s.opened.back(), s.dir.file("s/pad.aif"));
    }

    void playAllPlaysEachRowOnceAndEnds() {
        Session s({{"a.wav", tenthOfASecond()},
                   {"b.wav", tenthOfASecond()},
                   {"c.wav", tenthOfASecond()}});
        s.window.runCommand(command::playAll);
        QCOMPARE(s.state().playAllIndex, 0);
        QTRY_COMPARE_WITH_TIMEOUT(s.opened.size(), std::size_t{3}, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(s.state().playAllIndex, -1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(s.player().playbackState(), QMediaPlayer::StoppedState, 20000);
        QCOMPARE(s.opened, (std::vector<std::string>{s.dir.file("s/a.wav"), s.dir.file("s/b.wav"),
                                                     s.dir.file("s/c.wav")}));
        QTest::qWait(300);
        QCOMPARE(s.opened.size(), std::size_t{3});
        QCOMPARE(s.window.messageField->text(), QStringLiteral("Playing c.wav"));
    }

    void stopEndsPlayAll() {
        const std::string second = test::wavFile(44100, 1, 16, 88200);
        Session s({{"a.wav", second}, {"b.wav", second}});
        s.window.runCommand(command::playAll);
        QTRY_COMPARE_WITH_TIMEOUT(s.player().playbackState(), QMediaPlayer::PlayingState, 20000);
        s.window.runCommand(command::stop);
        QCOMPARE(s.state().playAllIndex, -1);
        QTRY_COMPARE_WITH_TIMEOUT(s.player().playbackState(), QMediaPlayer::StoppedState, 20000);
        QTest::qWait(1500);
        QCOMPARE(s.opened.size(), std::size_t{1});
    }

    void playAllAgainRestartsTheCurrentRow() {
        const std::string second = test::wavFile(44100, 1, 16, 88200);
        Session s({{"a.wav", second}, {"b.wav", tenthOfASecond()}});
        s.window.runCommand(command::playAll);
        QTRY_COMPARE_WITH_TIMEOUT(s.player().playbackState(), QMediaPlayer::PlayingState, 20000);
        s.window.runCommand(command::playAll);
        QCOMPARE(s.state().playAllIndex, 0);
        QTRY_COMPARE_WITH_TIMEOUT(s.opened.size(), std::size_t{2}, 20000);
        QCOMPARE(s.opened[1], s.dir.file("s/a.wav"));
        QTRY_COMPARE_WITH_TIMEOUT(s.state().playAllIndex, -1, 20000);
        QCOMPARE(s.opened.back(), s.dir.file("s/b.wav"));
    }
};

QTEST_MAIN(PlayerTest)
#include "player_test.moc"
