#include "support/fakes.h"
#include "support/pulse_server.h"
#include "support/sound_files.h"
#include "support/temp_dir.h"
#include "support/tone_files.h"
#include "ui/main_app.h"
#include "ui/main_dialog.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <functional>
#include <memory>

using namespace kalvendo;
using namespace std::chrono_literals;
using test::Heard;
using test::Tone;

namespace {

constexpr int monitorRate = test::PulseServer::rate;

std::string describe(const std::vector<Heard>& heard) {
    std::string out;
    for (const Heard& h : heard)
        out += " [" + std::to_string(h.startMs) + " ms, " + std::to_string(h.lengthMs) + " ms]";
    return out.empty() ? " nothing" : out;
}

} // namespace

// Playback with the real player, through a private sound server whose null sink's
// monitor is recorded and measured.
class PlayerTest : public QObject {
    Q_OBJECT

    struct Session {
        test::TempDir dir;
        test::ScriptedDialogs dialogs;
        MainDialog window{&dialogs, nullptr};
        std::vector<std::string> opened;
        bool started = false;

        explicit Session(const std::vector<std::pair<std::string, std::string>>& files) {
            for (const auto& [name, bytes] : files)
                dir.write("s/" + name, bytes);
            dialogs.scanFolder = ChosenPath{dir.file("s/all sound-files"), "all sound-files"};
            window.runCommand(command::scanHd);
            QObject::connect(&media(), &QtMediaControl::opened,
                             [this] { opened.push_back(media().openedFileName()); });
            QObject::connect(&media(), &QtMediaControl::stateChanged,
                             [this] { started = started || media().isPlaying(); });
        }
        QtMediaControl& media() { return *window.mediaControl(); }
        PlaybackState& state() { return window.app().playback; }
        void play(int row) {
            window.sampleList->clearSelection();
            window.sampleList->selectRow(row);
            window.runCommand(command::play);
        }
        bool oneFileDone() { return started && !media().isPlaying(); }
        bool sequenceDone() {
            return started && state().playAllIndex == -1 && !media().isPlaying();
        }
    };

    std::unique_ptr<test::PulseServer> server_;
    std::unique_ptr<test::MonitorRecorder> recorder_;

    bool soundCanBeHeard() const { return recorder_ && recorder_->recording(); }

    // What the sink played from the press until the player is done and some more.
    std::vector<float> heardAfter(const std::function<void()>& press,
                                  const std::function<bool()>& done) {
        const std::int64_t from = recorder_->frames();
        press();
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < 30000)
            QTest::qWait(5);
        const auto quietUntil = test::MonitorRecorder::Clock::now() + 200ms;
        while (!recorder_->reached(quietUntil) && clock.elapsed() < 35000)
            QTest::qWait(5);
        return recorder_->samplesFrom(from);
    }

    static std::vector<std::pair<std::string, std::string>> one(const std::string& bytes) {
        return {{"a.wav", bytes}};
    }

  private slots:
    void initTestCase() {
        MainApp::installFontSubstitutions();
        server_ = std::make_unique<test::PulseServer>();
        if (server_->running()) {
            server_->useForThisProcess();
            recorder_ = std::make_unique<test::MonitorRecorder>(*server_);
        }
        if (!soundCanBeHeard())
            qInfo("no sound server for the listening cases: %s", server_->whyNot().c_str());
    }

    void cleanupTestCase() {
        recorder_.reset();
        server_.reset();
    }

    void init() {
        const char* test = QTest::currentTestFunction();
        if (QByteArray(test).startsWith("heard") && !soundCanBeHeard()) {
            // CI installs and starts the server; there a missing server is a failure.
            if (qEnvironmentVariableIsSet("CI"))
                QFAIL(("no sound server: " + server_->whyNot()).c_str());
            QSKIP(("no sound server: " + server_->whyNot()).c_str());
        }
    }

    void heardSweepIsWholeAndEndsAtItsLastPitch() {
        Session s(one(test::toneWav({200, 1950, 500, 44100, 1})));
        const std::vector<float> sound =
            heardAfter([&] { s.play(0); }, [&] { return s.oneFileDone(); });
        const std::vector<Heard> heard = test::soundsIn(sound, monitorRate);
        QVERIFY2(heard.size() == 1, describe(heard).c_str());
        QVERIFY2(std::abs(heard[0].lengthMs - 500) <= 2, describe(heard).c_str());
        const double start = heard[0].startMs, end = start + heard[0].lengthMs;
        const double first = test::frequencyIn(sound, monitorRate, start, start + 20);
        const double last = test::frequencyIn(sound, monitorRate, end - 10, end);
        QVERIFY2(std::abs(first - 235) < 20, std::to_string(first).c_str());
        QVERIFY2(std::abs(last - 1932) < 25, std::to_string(last).c_str());
    }

    void heardShortAndUnusualFilesWhole_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<double>("ms");
        QTest::addColumn<double>("hz");
        const auto row = [](const char* name, const std::string& bytes, const Tone& tone) {
            QTest::newRow(name) << QByteArray::fromStdString(bytes) << tone.ms << tone.startHz;
        };
        const Tone click{1000, 1000, 20, 44100, 1};
        const Tone odd8{1000, 1000, 100.125, 8000, 1}; // 801 frames: odd chunk, pad byte
        const Tone stereo96{2000, 2000, 100, 96000, 2};
        const Tone six192{3000, 3000, 100, 192000, 6};
        const Tone aifc{500, 500, 100, 22050, 2};
        row("20 ms click", test::toneWav(click), click);
        row("8-bit mono 8 kHz, odd data chunk",
            test::toneWav(odd8, {test::SampleCoding::Unsigned8}), odd8);
        row("24-bit stereo 96 kHz extensible",
            test::toneWav(stereo96, {test::SampleCoding::Pcm24, true, true}), stereo96);
        row("float 6 channels 192 kHz", test::toneWav(six192, {test::SampleCoding::Float32, true}),
            six192);
        row("AIFF-C sowt stereo 22.05 kHz, COMM last",
            test::toneAiff(aifc, test::AiffCoding::AifcSowt16, true), aifc);
    }

    void heardShortAndUnusualFilesWhole() {
        QFETCH(QByteArray, bytes);
        QFETCH(double, ms);
        QFETCH(double, hz);
        Session s(one(bytes.toStdString()));
        const std::vector<float> sound =
            heardAfter([&] { s.play(0); }, [&] { return s.oneFileDone(); });
        const std::vector<Heard> heard = test::soundsIn(sound, monitorRate);
        QVERIFY2(heard.size() == 1, describe(heard).c_str());
        QVERIFY2(std::abs(heard[0].lengthMs - ms) <= 2, describe(heard).c_str());
        const double pitch = test::frequencyIn(sound, monitorRate, heard[0].startMs,
                                               heard[0].startMs + heard[0].lengthMs);
        QVERIFY2(std::abs(pitch - hz) < hz * 0.01, std::to_string(pitch).c_str());
    }

    void heardPlayAllInListOrderWithoutGaps() {
        Session s({{"c.wav", test::toneWav({1760, 1760, 150, 44100, 1})},
                   {"a.wav", test::toneWav({440, 440, 150, 48000, 2})},
                   {"b.wav", test::toneWav({880, 880, 150, 22050, 1})}});
        const std::vector<float> sound = heardAfter([&] { s.window.runCommand(command::playAll); },
                                                    [&] { return s.sequenceDone(); });
        const std::vector<Heard> heard = test::soundsIn(sound, monitorRate);
        QVERIFY2(heard.size() == 3, describe(heard).c_str());
        const double pitches[] = {440, 880, 1760};
        for (int i = 0; i < 3; ++i) {
            const Heard& h = heard[static_cast<std::size_t>(i)];
            QVERIFY2(std::abs(h.lengthMs - 150) <= 2, describe(heard).c_str());
            const double pitch =
                test::frequencyIn(sound, monitorRate, h.startMs, h.startMs + h.lengthMs);
            QVERIFY2(std::abs(pitch - pitches[i]) < pitches[i] * 0.01,
                     std::to_string(pitch).c_str());
            // Far above the benchmark's target, for a loaded machine; far below the
            // pauses of a player that takes its time between files.
            if (i > 0)
                QVERIFY2(h.startMs - (heard[i - 1].startMs + heard[i - 1].lengthMs) < 100,
                         describe(heard).c_str());
        }
        QCOMPARE(s.window.messageField->text(), QStringLiteral("Playing c.wav"));
    }

    void heardNothingAfterStop() {
        const std::string threeSeconds = test::toneWav({440, 440, 3000, 44100, 1});
        Session s({{"a.wav", threeSeconds}, {"b.wav", threeSeconds}});
        const std::int64_t from = recorder_->frames();
        s.window.runCommand(command::playAll);
        QTRY_VERIFY_WITH_TIMEOUT(!test::soundsIn(recorder_->samplesFrom(from), monitorRate).empty(),
                                 20000);
        QTest::qWait(200);
        const auto pressed = test::MonitorRecorder::Clock::now();
        s.window.runCommand(command::stop);
        QCOMPARE(s.state().playAllIndex, -1);
        QTRY_VERIFY_WITH_TIMEOUT(!s.media().isPlaying(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(recorder_->reached(pressed + 1500ms), 10000);
        // What had arrived when Stop was pressed, and 100 ms for a loaded machine.
        const std::int64_t allowed = recorder_->framesAt(pressed) + monitorRate / 10;
        const std::vector<Heard> after =
            test::soundsIn(recorder_->samplesFrom(allowed), monitorRate);
        QVERIFY2(after.empty(), describe(after).c_str());
        QCOMPARE(s.opened.size(), std::size_t{1});
    }

    void aFileThatCannotBePlayedIsNamedAndPlayAllGoesOn() {
        const std::string tone = test::toneWav({440, 440, 60, 44100, 1});
        Session s(
            {{"a.wav", tone}, {"b.wav", "RIFF, but nothing that can be played"}, {"c.wav", tone}});
        std::vector<QString> messagesAtFailure;
        QObject::connect(&s.media(), &QtMediaControl::failed,
                         [&] { messagesAtFailure.push_back(s.window.messageField->text()); });
        s.window.runCommand(command::playAll);
        QTRY_VERIFY_WITH_TIMEOUT(s.sequenceDone(), 20000);
        QCOMPARE(s.opened,
                 (std::vector<std::string>{s.dir.file("s/a.wav"), s.dir.file("s/c.wav")}));
        QCOMPARE(messagesAtFailure, (std::vector<QString>{QStringLiteral("Cannot play b.wav")}));

        s.play(1);
        QTRY_COMPARE_WITH_TIMEOUT(s.window.messageField->text(),
                                  QStringLiteral("Cannot play b.wav"), 10000);
        QTest::qWait(200);
        QVERIFY(!s.media().isPlaying());
        QCOMPARE(s.opened.size(), std::size_t{2});
    }

    void playAllAgainRestartsTheCurrentRow() {
        Session s({{"a.wav", test::toneWav({440, 440, 2000, 44100, 1})},
                   {"b.wav", test::toneWav({440, 440, 50, 44100, 1})}});
        s.window.runCommand(command::playAll);
        QTRY_VERIFY_WITH_TIMEOUT(s.media().isPlaying(), 20000);
        s.window.runCommand(command::playAll);
        QCOMPARE(s.state().playAllIndex, 0);
        QTRY_COMPARE_WITH_TIMEOUT(s.opened.size(), std::size_t{2}, 20000);
        QCOMPARE(s.opened[1], s.dir.file("s/a.wav"));
        QTRY_VERIFY_WITH_TIMEOUT(s.sequenceDone(), 20000);
        QCOMPARE(s.opened.back(), s.dir.file("s/b.wav"));
    }

    // Without a server every file plays silently for its length, so Play all walks the
    // rows as it would with sound.
    void withoutAServerPlayAllStillWalksTheRows() {
        const QByteArray address = qgetenv("PULSE_SERVER");
        qputenv("PULSE_SERVER", "unix:/nonexistent/kalvendo/native");
        {
            const std::string tone = test::toneWav({440, 440, 100, 44100, 1});
            Session s({{"a.wav", tone}, {"b.wav", tone}, {"c.wav", tone}});
            QElapsedTimer clock;
            clock.start();
            s.window.runCommand(command::playAll);
            QTRY_VERIFY_WITH_TIMEOUT(s.sequenceDone(), 20000);
            QVERIFY2(clock.elapsed() >= 290, std::to_string(clock.elapsed()).c_str());
            QCOMPARE(s.opened.size(), std::size_t{3});
            QCOMPARE(s.window.messageField->text(), QStringLiteral("Playing c.wav"));
        }
        if (address.isNull())
            qunsetenv("PULSE_SERVER");
        else
            qputenv("PULSE_SERVER", address);
    }

    void withoutAServerTheWindowStartsAndSaysSoOnce() {
        QProcess app;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PULSE_SERVER"),
                           QStringLiteral("unix:/nonexistent/kalvendo/native"));
        app.setProcessEnvironment(environment);
        app.start(QStringLiteral(KALVENDO_APP), {});
        QVERIFY(app.waitForStarted(10000));
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((said += app.readAllStandardError()).contains("no sound output") ||
                                     app.state() != QProcess::Running,
                                 10000);
        QTest::qWait(500);
        QCOMPARE(app.state(), QProcess::Running);
        said += app.readAllStandardError();
        QCOMPARE(said.count("no sound output"), 1);
        app.terminate();
        QVERIFY(app.waitForFinished(10000));
    }
};

QTEST_MAIN(PlayerTest)
#include "player_test.moc"
