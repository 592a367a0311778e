/*
 * Plays generated sound files through the real window and player and measures what comes out. A
 * Session scans its files into a window of its own; a private sound server records what its sink
 * plays, and heardAfter() cuts out the part belonging to one press. soundsIn() then finds the
 * sounds, whose number, length, pitch and level are compared with the file's. Cases whose names
 * start with "heard" need the server and are skipped, or fail on CI, without it. Server and
 * recorder are shared by the cases, so the case that replaces them stands after the other
 * listening cases.
 */
#include "playback/playback.h"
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

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <thread>

using namespace kalvendo;
using namespace std::chrono_literals;
using test::Heard;
using test::Tone;

namespace {

constexpr int monitorRate = test::PulseServer::rate;

// A constant level: what the sink plays of it shows every change of gain directly.
std::string levelWav(float level, double ms) {
    // Written at the monitor's rate and as floats, so that one frame of the file answers to one
    // recorded frame and the level is not rounded to integer steps.
    return test::samplesWav(
        std::vector<float>(static_cast<std::size_t>(ms * monitorRate / 1000), level), monitorRate,
        1, {test::SampleCoding::Float32});
}

// Ten times the logarithm of the mean square. A sine of amplitude 0.05 has a mean square of
// 0.00125, which gives -29.03 dB. The start must not lie beyond the end of the recording, as the
// frame count is unsigned; an empty range gives minus infinity.
double rmsDb(const std::vector<float>& mono, double fromMs, double toMs) {
    const auto from = static_cast<std::size_t>(fromMs * monitorRate / 1000);
    const auto to = std::min(mono.size(), static_cast<std::size_t>(toMs * monitorRate / 1000));
    double sum = 0;
    for (std::size_t i = from; i < to; ++i)
        sum += double{mono[i]} * mono[i];
    return 10 * std::log10(sum / static_cast<double>(std::max<std::size_t>(1, to - from)));
}

// The largest difference between neighbouring frames, which is how a click or a cut shows. The end
// is clipped to the recording, so callers may pass a little more.
float largestStep(const std::vector<float>& mono, std::size_t from, std::size_t to) {
    float step = 0;
    for (std::size_t i = from + 1; i < std::min(to, mono.size()); ++i)
        step = std::max(step, std::fabs(mono[i] - mono[i - 1]));
    return step;
}

// Threads that keep the cores of this thread busy while they live. Threads started
// meanwhile by this thread run on those cores too.
class BusyCores {
  public:
    // Narrows the calling thread to the first few cores it may use, then starts the spinning
    // threads, which inherit that set on Linux. This is also how threads of a player created later
    // come to compete for the same cores.
    explicit BusyCores(int cores) {
        sched_getaffinity(0, sizeof before_, &before_);
        cpu_set_t few;
        CPU_ZERO(&few);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < cores; ++cpu) {
            if (CPU_ISSET(cpu, &before_)) {
                CPU_SET(cpu, &few);
                ++taken;
            }
        }
        sched_setaffinity(0, sizeof few, &few);
        // Two spinning threads for each core, so that one of them is still waiting to run whenever
        // the player's thread gives the core up.
        for (int i = 0; i < 2 * cores; ++i)
            threads_.emplace_back([this] {
                // volatile makes every count a real memory access, so the loop cannot be reduced
                // to nothing.
                volatile std::uint64_t n = 0;
                while (!done_)
                    n = n + 1;
            });
    }
    // The flag has to be set before joining, as the threads run until they see it. Only the
    // calling thread gets its old cores back here.
    ~BusyCores() {
        done_ = true;
        for (std::thread& t : threads_)
            t.join();
        sched_setaffinity(0, sizeof before_, &before_);
    }

  private:
    cpu_set_t before_{};
    std::atomic<bool> done_{false};
    std::vector<std::thread> threads_;
};

// Puts the measured starts and lengths into failure messages, and says "nothing" for an empty list
// so that silence is recognisable there.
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
        // The window holds a pointer to dialogs and scans files inside dir, so both are declared
        // before it and outlive it.
        test::TempDir dir;
        test::ScriptedDialogs dialogs;
        MainDialog window{&dialogs, nullptr};
        std::vector<std::string> opened;
        bool started = false;

        // Files are written before the scan, and the scan is waited for, so the rows are complete
        // when the constructor returns. Rows come in the order of the names, not in the order
        // given.
        explicit Session(const std::vector<std::pair<std::string, std::string>>& files) {
            for (const auto& [name, bytes] : files)
                dir.write("s/" + name, bytes);
            dialogs.scanFolder = ChosenPath{dir.file("s/all sound-files"), "all sound-files"};
            window.runCommand(command::scanHd);
            window.scanRunner()->waitUntilEnded();
            QObject::connect(&media(), &QtMediaControl::opened,
                             [this] { opened.push_back(media().openedFileName()); });
            // Remembers that playing has begun at some time. Before the first sound the player is
            // also "not playing", and a short file may start and end between two polls.
            QObject::connect(&media(), &QtMediaControl::stateChanged,
                             [this] { started = started || media().isPlaying(); });
        }
        QtMediaControl& media() { return *window.mediaControl(); }
        PlaybackState& state() { return window.app().playback; }
        // The old selection is cleared first, so that Play acts on this row alone.
        void play(int row) {
            window.sampleList->clearSelection();
            window.sampleList->selectRow(row);
            window.runCommand(command::play);
        }
        bool oneFileDone() { return started && !media().isPlaying(); }
        // Between two files of a sequence the player may be idle for a moment, so the end also
        // needs playAllIndex back at -1.
        bool sequenceDone() {
            return started && state().playAllIndex == -1 && !media().isPlaying();
        }
    };

    // The recorder is built on the server, so it is declared after it and has to go first.
    std::unique_ptr<test::PulseServer> server_;
    std::unique_ptr<test::MonitorRecorder> recorder_;

    bool soundCanBeHeard() const { return recorder_ && recorder_->recording(); }

    // What the sink played from the press until the player is done and some more.
    std::vector<float> heardAfter(const std::function<void()>& press,
                                  const std::function<bool()>& done) {
        // The position is taken before the press, so sound that starts at once is not lost. The
        // waiting runs the event loop, which the player needs. On a timeout whatever was recorded
        // is returned and the caller's checks have to judge it.
        const std::int64_t from = recorder_->frames();
        press();
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < 30000)
            QTest::qWait(5);
        // Another 200 ms are recorded after the player is done, so that the end of the sound has
        // arrived and an unwanted remainder would be noticed.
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
            // The process is pointed at the private server before any Session exists, so that
            // their players use it and not the desktop's sound.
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
        // The name decides whether a case needs sound, so a new listening case has to start with
        // "heard" to be skipped where there is no server.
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
        // The pitch climbs by 1750 Hz in 500 ms, or 3.5 Hz each ms. The mean over the first 20 ms
        // is the pitch at 10 ms, 235 Hz; over the last 10 ms it is that at 495 ms, about 1932 Hz.
        // A sound cut short would miss the second value.
        const double first = test::frequencyIn(sound, monitorRate, start, start + 20);
        const double last = test::frequencyIn(sound, monitorRate, end - 10, end);
        QVERIFY2(std::abs(first - 235) < 20, std::to_string(first).c_str());
        QVERIFY2(std::abs(last - 1932) < 25, std::to_string(last).c_str());
    }

    void heardShortAndUnusualFilesWhole_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<double>("ms");
        QTest::addColumn<double>("hz");
        // Takes the expected length and pitch from the same Tone the bytes were made from, so the
        // two cannot drift apart.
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
        // This one too is stored as a.wav, so the player has to go by the content and not by the
        // ending of the name.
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
        // A lost first or last buffer would show as a length more than 2 ms off.
        QVERIFY2(std::abs(heard[0].lengthMs - ms) <= 2, describe(heard).c_str());
        const double pitch = test::frequencyIn(sound, monitorRate, heard[0].startMs,
                                               heard[0].startMs + heard[0].lengthMs);
        QVERIFY2(std::abs(pitch - hz) < hz * 0.01, std::to_string(pitch).c_str());
    }

    void heardPlayAllInListOrderWithoutGaps() {
        // The three files differ in rate and two of them in channels, so the output meets a new
        // format at each change. They are given as c, a, b but have to be heard as a, b, c.
        Session s({{"c.wav", test::toneWav({1760, 1760, 150, 44100, 1})},
                   {"a.wav", test::toneWav({440, 440, 150, 48000, 2})},
                   {"b.wav", test::toneWav({880, 880, 150, 22050, 1})}});
        const std::vector<float> sound = heardAfter([&] { s.window.runCommand(command::playAll); },
                                                    [&] { return s.sequenceDone(); });
        // A loaded server renders a short pause between files in a burst, so that it
        // can come out at a few milliseconds.
        const std::vector<Heard> heard = test::soundsIn(sound, monitorRate, 0.02, 1);
        // Three separate sounds are needed; two files running into each other would be counted as
        // one.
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
        // The last sound has ended: its "Playing" has gone.
        QCOMPARE(s.window.messageField->text(), QString());
    }

    void heardNothingAfterStop() {
        const std::string threeSeconds = test::toneWav({440, 440, 3000, 44100, 1});
        Session s({{"a.wav", threeSeconds}, {"b.wav", threeSeconds}});
        const std::int64_t from = recorder_->frames();
        s.window.runCommand(command::playAll);
        // Stop is pressed only once sound has really been recorded; otherwise the silence
        // afterwards would prove nothing.
        QTRY_VERIFY_WITH_TIMEOUT(!test::soundsIn(recorder_->samplesFrom(from), monitorRate).empty(),
                                 20000);
        QTest::qWait(200);
        const auto pressed = test::MonitorRecorder::Clock::now();
        s.window.runCommand(command::stop);
        // The sequence ends within the command itself, while the player may need a moment longer
        // to fall silent.
        QCOMPARE(s.state().playAllIndex, -1);
        QTRY_VERIFY_WITH_TIMEOUT(!s.media().isPlaying(), 5000);
        // The recording has to run 1.5 s past the press before silence can be claimed for that
        // time. The files last 3 s, so a Stop without effect would still be sounding.
        QTRY_VERIFY_WITH_TIMEOUT(recorder_->reached(pressed + 1500ms), 10000);
        // What had arrived when Stop was pressed, and 100 ms for a loaded machine.
        const std::int64_t allowed = recorder_->framesAt(pressed) + monitorRate / 10;
        const std::vector<Heard> after =
            test::soundsIn(recorder_->samplesFrom(allowed), monitorRate);
        QVERIFY2(after.empty(), describe(after).c_str());
        // b.wav must never have been opened: Stop ends the sequence and does not skip to the next
        // row.
        QCOMPARE(s.opened.size(), std::size_t{1});
    }

    void heardStopFadesOutOverFourMilliseconds() {
        Session s(one(levelWav(0.5F, 3000)));
        const std::int64_t from = recorder_->frames();
        s.play(0);
        QTRY_VERIFY_WITH_TIMEOUT(!test::soundsIn(recorder_->samplesFrom(from), monitorRate).empty(),
                                 20000);
        QTest::qWait(300);
        s.window.runCommand(command::stop);
        QTRY_VERIFY_WITH_TIMEOUT(!s.media().isPlaying(), 5000);
        const auto stopped = test::MonitorRecorder::Clock::now();
        QTRY_VERIFY_WITH_TIMEOUT(recorder_->reached(stopped + 500ms), 10000);
        const std::vector<float> sound = recorder_->samplesFrom(from);
        const std::vector<Heard> heard = test::soundsIn(sound, monitorRate);
        QVERIFY2(heard.size() == 1, describe(heard).c_str());
        std::size_t falls = 0;
        // Passes over the silence before the sound until the level is reached; the next loop
        // follows it to the frame where it first drops. 0.4995 is 99.9 % of the level.
        while (falls < sound.size() && !(sound[falls] > 0.4995F))
            ++falls;
        while (falls < sound.size() && sound[falls] > 0.4995F)
            ++falls;
        // From there to 0.0005, a thousandth of the level, counts as the fade.
        std::size_t silent = falls;
        while (silent < sound.size() && sound[silent] > 0.0005F)
            ++silent;
        // At 48000 frames a second, 4 ms are 192 frames; 3 to 5 ms allow 144 to 240.
        const double fadeMs = 1000.0 * static_cast<double>(silent - falls) / monitorRate;
        QVERIFY2(fadeMs >= 3 && fadeMs <= 5, std::to_string(fadeMs).c_str());
        // A cut would drop by 0.5 from one frame to the next.
        const float step = largestStep(sound, falls - 10, silent + 10);
        QVERIFY2(step < 0.01F, std::to_string(step).c_str());
        // After the fade, silence: nothing of the cut sound follows.
        const std::size_t after = silent + monitorRate / 1000;
        QVERIFY(after < sound.size());
        QVERIFY(std::all_of(sound.begin() + static_cast<std::ptrdiff_t>(after), sound.end(),
                            [](float x) { return x == 0; }));
    }

    void heardFromTheClickedFrame() {
        // 1 s of tone, 100 ms of silence, 400 ms of tone; played from 700 ms on.
        std::vector<float> samples = test::toneSamples({1000, 1000, 1000, monitorRate, 1});
        samples.resize(samples.size() + monitorRate / 10, 0.0F);
        const std::vector<float> rest = test::toneSamples({1000, 1000, 400, monitorRate, 1});
        samples.insert(samples.end(), rest.begin(), rest.end());
        Session s(one(test::samplesWav(samples, monitorRate, 1)));
        // Seven tenths of the rate is frame 33600, or 700 ms. That leaves 300 ms of the first
        // tone, the pause of 100 ms and the whole second tone, which therefore starts 400 ms after
        // the first.
        const std::vector<float> sound = heardAfter(
            [&] { playRowFrames(s.window.app(), 0, monitorRate * 7 / 10, std::nullopt); },
            [&] { return s.oneFileDone(); });
        const std::vector<Heard> heard = test::soundsIn(sound, monitorRate);
        QVERIFY2(heard.size() == 2, describe(heard).c_str());
        QVERIFY2(std::abs(heard[0].lengthMs - 300) <= 5, describe(heard).c_str());
        QVERIFY2(std::abs(heard[1].startMs - heard[0].startMs - 400) <= 5, describe(heard).c_str());
        QVERIFY2(std::abs(heard[1].lengthMs - 400) <= 2, describe(heard).c_str());
    }

    void heardAtThePreviewVolume_data() {
        QTest::addColumn<double>("db");
        QTest::addColumn<double>("level");
        QTest::newRow("0 dB") << 0.0 << 0.5;
        QTest::newRow("-20 dB") << -20.0 << 0.05;
        // A gain of -6 dB is 10 to the power of -6/20, about 0.501, so the level of 0.5 comes out
        // near 0.25.
        QTest::newRow("-6 dB") << -6.0 << 0.5 * std::pow(10, -0.3);
        // At -61 the output has to be silent altogether. As a plain gain it would still leave
        // about 0.0004, which the check would refuse.
        QTest::newRow("mute") << -61.0 << 0.0;
    }

    void heardAtThePreviewVolume() {
        QFETCH(double, db);
        QFETCH(double, level);
        Session s(one(levelWav(0.5F, 400)));
        s.media().setVolumeDb(db);
        const std::vector<float> sound =
            heardAfter([&] { s.play(0); }, [&] { return s.oneFileDone(); });
        const float loudest = sound.empty() ? 0.0F : *std::max_element(sound.begin(), sound.end());
        // The margin is 1 % of the level; for the muted case only the 1e-6 remains.
        QVERIFY2(std::abs(loudest - level) <= level * 0.01 + 1e-6, std::to_string(loudest).c_str());
        if (level > 0) {
            // Half the expected level serves as the threshold, so the length is measured alike at
            // each volume.
            const std::vector<Heard> heard = test::soundsIn(sound, monitorRate, level / 2);
            QVERIFY2(heard.size() == 1 && std::abs(heard[0].lengthMs - 400) <= 2,
                     describe(heard).c_str());
        }
    }

    void heardAtMatchedLoudness() {
        // The amplitudes differ by a factor of ten: -9.03 dB against -29.03 dB, which is 20 dB
        // apart.
        const std::string loud = test::toneWav({1000, 1000, 500, monitorRate, 1, 0.5});
        const std::string quiet = test::toneWav({1000, 1000, 500, monitorRate, 1, 0.05});
        Session s({{"a.wav", loud}, {"b.wav", quiet}, {"c.wav", quiet}});
        // The window analyses what it scanned: a and b keep the facts it found, c's
        // are taken away again.
        FactsTable& facts = s.window.app().facts;
        // The analysis runs on after the scan has ended, so all three facts are waited for before
        // one is removed; otherwise it could be added later.
        QTRY_COMPARE_WITH_TIMEOUT(facts.size(), std::size_t{3}, 30000);
        QTest::qWait(100);
        facts.erase(FactsKey{"HDD", s.dir.file("s"), "c.wav"});
        // Shows that the key really matched c.wav. If it did not, c would be matched in loudness
        // like the others.
        QCOMPARE(facts.size(), std::size_t{2});
        s.media().setMatchedLoudness(true);
        const std::vector<float> sound = heardAfter([&] { s.window.runCommand(command::playAll); },
                                                    [&] { return s.sequenceDone(); });
        const std::vector<Heard> heard = test::soundsIn(sound, monitorRate, 0.01);
        QVERIFY2(heard.size() == 3, describe(heard).c_str());
        double levels[3];
        // 50 ms at each end are left out, so that starts and ends do not pull the mean down; 400
        // ms remain.
        for (int i = 0; i < 3; ++i)
            levels[i] =
                rmsDb(sound, heard[i].startMs + 50, heard[i].startMs + heard[i].lengthMs - 50);
        const std::string said = std::to_string(levels[0]) + " " + std::to_string(levels[1]) + " " +
                                 std::to_string(levels[2]);
        // Both end near -20 dB: a is lowered by about 11 dB and b raised by about 9 dB. c has no
        // facts and must keep its own level.
        QVERIFY2(std::abs(levels[0] - levels[1]) <= 0.5, said.c_str());
        QVERIFY2(std::abs(levels[0] - (-20 - 0.01)) <= 0.5, said.c_str());
        // As it is: a 0.05 sine is 29 dB down.
        QVERIFY2(std::abs(levels[2] - (-29.03)) <= 0.5, said.c_str());
    }

    void heardLoopSeamsWithoutGapsOrSteps() {
        // 480 Hz: 100 frames a period; the sampler loop holds five periods.
        const test::Tone tone{480, 480, 1000.0 * 1000 / monitorRate, monitorRate, 1};
        // Frames 200 to 699 are 500 frames, exactly five periods, so the jump from the last frame
        // back to the first continues the wave in phase. A correct player then makes no audible
        // seam.
        Session s(one(
            test::withSamplerLoop(test::toneWav(tone, {test::SampleCoding::Float32}), 200, 699)));
        s.media().setLoop(true);
        const std::int64_t from = recorder_->frames();
        s.play(0);
        QTRY_VERIFY_WITH_TIMEOUT(!test::soundsIn(recorder_->samplesFrom(from), monitorRate).empty(),
                                 20000);
        // One pass of the loop lasts 10.4 ms, so this time covers more than a hundred seams.
        QTest::qWait(1200);
        QVERIFY(s.media().isPlaying());
        s.window.runCommand(command::stop);
        const auto stopped = test::MonitorRecorder::Clock::now();
        QTRY_VERIFY_WITH_TIMEOUT(recorder_->reached(stopped + 300ms), 10000);
        const std::vector<float> sound = recorder_->samplesFrom(from);
        const std::vector<Heard> heard = test::soundsIn(sound, monitorRate);
        QVERIFY2(heard.size() == 1 && heard[0].lengthMs > 1000, describe(heard).c_str());
        const auto start = static_cast<std::size_t>(heard[0].startMs * monitorRate / 1000);
        // The last 50 ms are left out, as the fade made by Stop falls there.
        const auto end =
            start + static_cast<std::size_t>((heard[0].lengthMs - 50) * monitorRate / 1000);
        // The steepest step the sine itself takes at amplitude 0.5, about 0.031 from frame to
        // frame. A seam that jumps would exceed it.
        const double ownStep = 2 * std::numbers::pi * 480 / monitorRate * 0.5;
        const float step = largestStep(sound, start, end);
        QVERIFY2(step <= ownStep * 1.02,
                 (std::to_string(step) + " > " + std::to_string(ownStep)).c_str());
        // A single frame too many in each pass would stretch five periods to 501 frames and lower
        // the pitch to 479.04 Hz, outside the margin of 0.5 Hz.
        const double pitch = test::frequencyIn(sound, monitorRate, heard[0].startMs + 100,
                                               heard[0].startMs + heard[0].lengthMs - 100);
        QVERIFY2(std::abs(pitch - 480) < 0.5, std::to_string(pitch).c_str());
    }

    void heardWholeUnderLoadOnThePlayersCores() {
        // Held outside the block so that the Session can be created under load, with its threads
        // on the busy cores, and still outlive the load.
        std::optional<Session> s;
        std::vector<float> sound;
        {
            BusyCores busy(2);
            s.emplace(one(test::toneWav({440, 440, 20000, monitorRate, 1})));
            sound = heardAfter([&] { s->play(0); }, [&] { return s->oneFileDone(); });
        }
        // Measured once the busy threads are gone. The 20 s have to be a single sound of full
        // length, so a dropout that breaks the sound shows in the count, and lost or added time in
        // the length.
        const std::vector<Heard> heard = test::soundsIn(sound, monitorRate, 0.02, 2);
        QVERIFY2(heard.size() == 1, describe(heard).c_str());
        QVERIFY2(std::abs(heard[0].lengthMs - 20000) <= 2, describe(heard).c_str());
    }

    // Last: it replaces the test's sound server by a new one.
    void heardAgainAfterTheServerIsStoppedAndStarted() {
        Session s({{"a.wav", test::toneWav({440, 440, 300, monitorRate, 1})},
                   {"b.wav", test::toneWav({440, 440, 300, monitorRate, 1})}});
        std::vector<QString> notices;
        QObject::connect(&s.media(), &QtMediaControl::notice,
                         [&](const QString& text) { notices.push_back(text); });
        // Looping keeps the file playing for as long as the server is away, so there is something
        // left to resume.
        s.media().setLoop(true);
        s.play(0);
        QTRY_VERIFY_WITH_TIMEOUT(s.media().isPlaying(), 20000);
        // The recorder goes first, as it was made from the server that is stopped next.
        recorder_.reset();
        server_.reset();
        QTRY_COMPARE_WITH_TIMEOUT(notices.size(), std::size_t{1}, 10000);
        QCOMPARE(notices[0], QStringLiteral("Sound output lost"));
        QCOMPARE(s.window.messageField->text(), QStringLiteral("Sound output lost"));
        // Losing the output must not stop the player: it goes on in silence.
        QVERIFY(s.media().isPlaying());
        QTest::qWait(500);

        server_ = std::make_unique<test::PulseServer>();
        QVERIFY2(server_->running(), server_->whyNot().c_str());
        // The new server has to be made known to the process again before the player can be
        // expected to find it.
        server_->useForThisProcess();
        recorder_ = std::make_unique<test::MonitorRecorder>(*server_);
        QVERIFY(recorder_->recording());
        // The looping file goes on with sound by itself.
        QTRY_VERIFY_WITH_TIMEOUT(!test::soundsIn(recorder_->samplesFrom(0), monitorRate).empty(),
                                 3000);
        QTRY_COMPARE_WITH_TIMEOUT(notices,
                                  (std::vector<QString>{QStringLiteral("Sound output lost"),
                                                        QStringLiteral("Sound output connected")}),
                                  3000);
        s.window.runCommand(command::stop);
        s.media().setLoop(false);
        QTest::qWait(300);

        // A flag of its own is needed here. The one in Session was already set by the looping
        // file, so oneFileDone() could report the end before b.wav has begun.
        bool started = false;
        const std::vector<float> sound = heardAfter([&] { s.play(1); },
                                                    [&] {
                                                        started = started || s.media().isPlaying();
                                                        return started && !s.media().isPlaying();
                                                    });
        const std::vector<Heard> heard = test::soundsIn(sound, monitorRate);
        QVERIFY2(heard.size() == 1 && std::abs(heard[0].lengthMs - 300) <= 2,
                 describe(heard).c_str());
        // Still the two notices from before: playing on after the reconnection must not announce
        // anything again.
        QCOMPARE(notices.size(), std::size_t{2});
    }

    void aFileThatCannotBePlayedIsNamedAndPlayAllGoesOn() {
        const std::string tone = test::toneWav({440, 440, 60, 44100, 1});
        Session s(
            {{"a.wav", tone}, {"b.wav", "RIFF, but nothing that can be played"}, {"c.wav", tone}});
        std::vector<QString> messagesAtFailure;
        // The text is taken at the moment of failure, because the sequence moves on to c.wav and
        // the field has changed by the end.
        QObject::connect(&s.media(), &QtMediaControl::failed,
                         [&] { messagesAtFailure.push_back(s.window.messageField->text()); });
        s.window.runCommand(command::playAll);
        QTRY_VERIFY_WITH_TIMEOUT(s.sequenceDone(), 20000);
        // A file that cannot be played is never reported as opened, so only a and c appear.
        QCOMPARE(s.opened,
                 (std::vector<std::string>{s.dir.file("s/a.wav"), s.dir.file("s/c.wav")}));
        QCOMPARE(messagesAtFailure, (std::vector<QString>{QStringLiteral("Cannot play b.wav")}));

        s.play(1);
        QTRY_COMPARE_WITH_TIMEOUT(s.window.messageField->text(),
                                  QStringLiteral("Cannot play b.wav"), 10000);
        // Leaves time for a late start, which the next two checks would notice.
        QTest::qWait(200);
        QVERIFY(!s.media().isPlaying());
        QCOMPARE(s.opened.size(), std::size_t{2});
    }

    void playAllAgainRestartsTheCurrentRow() {
        // a.wav lasts 2 s, so that the second press comes while it is still playing.
        Session s({{"a.wav", test::toneWav({440, 440, 2000, 44100, 1})},
                   {"b.wav", test::toneWav({440, 440, 50, 44100, 1})}});
        s.window.runCommand(command::playAll);
        QTRY_VERIFY_WITH_TIMEOUT(s.media().isPlaying(), 20000);
        s.window.runCommand(command::playAll);
        // The second press keeps the sequence at row 0 instead of moving on or stopping. That the
        // file really starts afresh shows in its second opening below.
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
        // Nothing listens at this address. It has to be set before the Session is made, and the
        // block ends the Session before the old value is put back for later cases.
        qputenv("PULSE_SERVER", "unix:/nonexistent/kalvendo/native");
        {
            const std::string tone = test::toneWav({440, 440, 100, 44100, 1});
            Session s({{"a.wav", tone}, {"b.wav", tone}, {"c.wav", tone}});
            QElapsedTimer clock;
            clock.start();
            s.window.runCommand(command::playAll);
            QTRY_VERIFY_WITH_TIMEOUT(s.sequenceDone(), 20000);
            // Three files of 100 ms need 300 ms in real time; 10 ms are allowed for timer
            // differences. A player that skipped through silent files would be far quicker.
            QVERIFY2(clock.elapsed() >= 290, std::to_string(clock.elapsed()).c_str());
            QCOMPARE(s.opened.size(), std::size_t{3});
            QCOMPARE(s.window.messageField->text(), QString());
        }
        // A null value means that the variable was not set at all. Writing it back as empty would
        // not restore that state.
        if (address.isNull())
            qunsetenv("PULSE_SERVER");
        else
            qputenv("PULSE_SERVER", address);
    }

    void withoutAServerTheWindowStartsAndSaysSoOnce() {
        // A process of its own is used so that its error output can be read, and so that the
        // changed environment touches only the child.
        QProcess app;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PULSE_SERVER"),
                           QStringLiteral("unix:/nonexistent/kalvendo/native"));
        app.setProcessEnvironment(environment);
        app.start(QStringLiteral(KALVENDO_APP), {});
        QVERIFY(app.waitForStarted(10000));
        QByteArray said;
        // Each read empties the channel, so the pieces are added up across the polls. An early end
        // of the program also ends the wait, and the check of the state below then reports it.
        QTRY_VERIFY_WITH_TIMEOUT((said += app.readAllStandardError()).contains("no sound output") ||
                                     app.state() != QProcess::Running,
                                 10000);
        // Half a second more gives a repeated message time to appear before the occurrences are
        // counted.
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
