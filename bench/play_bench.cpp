// What a listener hears, recorded from a private sound server's null sink: the time
// from a press to the first frame heard, the end of a file lost, the pause between
// rows of Play all, and the time from Stop to silence. Our player beside a bare
// QMediaPlayer (where Qt Multimedia is installed) and paplay, on the same files.
#include "support/fakes.h"
#include "support/pulse_server.h"
#include "support/temp_dir.h"
#include "support/tone_files.h"
#include "ui/main_dialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#ifdef KALVENDO_BENCH_QMEDIAPLAYER
#include <QAudioOutput>
#include <QMediaPlayer>
#endif

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

using namespace kalvendo;
using namespace std::chrono_literals;
using Clock = test::MonitorRecorder::Clock;

namespace {

// Five rounds give latency, tail and stop at most five values each, so a full set has one true
// middle; Play all gives two gaps a round, so up to ten.
constexpr int rounds = 5;
constexpr int rate = test::PulseServer::rate;

// Takes its own copy, so sorting leaves the caller's order alone. An even count yields the upper
// of the two middle values: ten gaps give v[5], the sixth smallest. No values give -1, which the
// printed heading explains as never heard.
double median(std::vector<double> v) {
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double msBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Polls done while running the Qt event loop, since the players' signals and queued starts are
// delivered there; a plain sleep would stall them. False means the time ran out.
bool waitFor(const std::function<bool()>& done, int timeoutMs = 20000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QApplication::processEvents(QEventLoop::AllEvents, 2);
    // Asked once more, so that a condition met during the last round of events still counts.
    return done();
}

// One way of playing files: a single file, files one after another, a stop, and
// whether it has finished.
struct Contender {
    std::string name;
    // Must return without waiting for the end of the sound, as hear does the waiting.
    std::function<void(const std::string&)> play;
    std::function<void(const std::vector<std::string>&)> playAll;
    std::function<void()> stop;
    // Can be true before anything has started, so it tells something only once a sound was heard
    // or waited for.
    std::function<bool()> done;
};

// All in milliseconds. A round that was not heard as expected adds no value, so the lists can
// differ in length.
struct Figures {
    std::vector<double> latency, tailLost, gap, stopToSilence;
};

class Listener {
  public:
    explicit Listener(test::MonitorRecorder& recorder) : recorder_(recorder) {}

    // What was heard from the start of action until the contender was done.
    std::vector<test::Heard> hear(const std::function<void()>& action, const Contender& c,
                                  Clock::time_point* pressed = nullptr) {
        // Lets the tail of the previous sound be recorded before from_ is set, or it would count
        // as the first sound of this hearing.
        settle();
        from_ = recorder_.frames();
        // Taken just before the action, so the latency includes the time the action itself needs
        // to return.
        const Clock::time_point start = Clock::now();
        if (pressed != nullptr)
            *pressed = start;
        action();
        // Waits for the first sound before asking c.done, which an idle player would already
        // answer with true. After 5 s of silence it goes on, and the result may be empty.
        waitFor([&] { return !test::soundsIn(recorder_.samplesFrom(from_), rate).empty(); }, 5000);
        waitFor(c.done);
        // A player can be done before its last frames are in the recording.
        settle();
        samples_ = recorder_.samplesFrom(from_);
        // Split at any silence longer than a sample or so: the tones have no such pause.
        return test::soundsIn(samples_, rate, 0.02, 0.5);
    }
    // When the frame at ms into the last hearing was played.
    Clock::time_point playedAt(double ms) const {
        // Positions count from from_, which each call of hear moves, so a time must be looked up
        // before the next hearing. The frame is ms * rate / 1000, cut to a whole number: 10 ms is
        // rate / 100 frames on.
        return recorder_.playedAt(from_ + static_cast<std::int64_t>(ms * rate / 1000))
            .value_or(Clock::now());
    }

  private:
    // Lets what is under way reach the recording.
    void settle() {
        // Waits for the recording itself to pass a moment 250 ms ahead, not just for the clock, as
        // the recording may lag behind.
        const Clock::time_point until = Clock::now() + 250ms;
        waitFor([&] { return recorder_.reached(until); }, 5000);
    }

    test::MonitorRecorder& recorder_;
    std::int64_t from_ = 0;
    std::vector<float> samples_;
};

Figures measure(const Contender& c, Listener& listener, const std::string& click,
                const std::string& sweep, const std::vector<std::string>& three,
                const std::string& long_) {
    Figures f;
    for (int round = 0; round < rounds; ++round) {
        Clock::time_point pressed;
        auto heard = listener.hear([&] { c.play(click); }, c, &pressed);
        if (!heard.empty())
            f.latency.push_back(msBetween(pressed, listener.playedAt(heard[0].startMs)));
        heard = listener.hear([&] { c.play(sweep); }, c);
        // Only a sweep heard in one piece has a usable length. The 500 is the sweep's length as
        // main writes it: heard for 480 ms, it lost 20.
        if (heard.size() == 1)
            f.tailLost.push_back(500 - heard[0].lengthMs);
        heard = listener.hear([&] { c.playAll(three); }, c);
        // Start to start, less the length of the earlier sound: starts at 0 and 170 ms with a 150
        // ms tone leave a gap of 20 ms. Fewer than two sounds add nothing.
        for (std::size_t i = 1; i < heard.size(); ++i)
            f.gap.push_back(heard[i].startMs - heard[i - 1].startMs - heard[i - 1].lengthMs);
        // Only a warning: the gaps found above stay in the figures.
        if (heard.size() != 3)
            std::fprintf(stderr, "%s: Play all over three files was heard as %zu sounds\n",
                         c.name.c_str(), heard.size());
        Clock::time_point stopped;
        heard = listener.hear(
            [&] {
                c.play(long_);
                // A condition that is never true makes this a 400 ms pause with events still
                // running, so the player can start. The file lasts 2000 ms, so Stop falls well
                // within it.
                waitFor([] { return false; }, 400);
                stopped = Clock::now();
                c.stop();
            },
            c);
        // The end of the last sound counts, so a break in the tone before Stop does not pass for
        // the silence after it.
        if (!heard.empty())
            f.stopToSilence.push_back(msBetween(
                stopped, listener.playedAt(heard.back().startMs + heard.back().lengthMs)));
    }
    return f;
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    test::PulseServer server;
    if (!server.running()) {
        std::fprintf(stderr, "playback benchmark: %s\n", server.whyNot().c_str());
        return 1;
    }
    // Comes before any player below is made, as one connected elsewhere would not reach the
    // recorder.
    server.useForThisProcess();
    test::MonitorRecorder recorder(server);
    Listener listener(recorder);

    test::TempDir dir;
    const std::string click = dir.write("one/click.wav", test::toneWav({1000, 1000, 50, 44100, 1}));
    // The third number is the length in milliseconds; measure relies on the 500 here.
    const std::string sweep = dir.write("one/sweep.wav", test::toneWav({200, 1950, 500, 44100, 1}));
    const std::string long_ = dir.write("one/long.wav", test::toneWav({440, 440, 2000, 44100, 2}));
    const std::vector<std::string> three{
        dir.write("three/a.wav", test::toneWav({440, 440, 150, 44100, 1})),
        dir.write("three/b.wav", test::toneWav({880, 880, 150, 44100, 1})),
        dir.write("three/c.wav", test::toneWav({1760, 1760, 150, 44100, 1}))};

    std::vector<Contender> contenders;

    test::ScriptedDialogs oneDialogs, threeDialogs;
    // Play all takes the rows of its window and no list of files, so the three tones get a window
    // of their own, apart from the single files.
    MainDialog one(&oneDialogs, nullptr), all(&threeDialogs, nullptr);
    oneDialogs.scanFolder = ChosenPath{dir.file("one/x"), "x"};
    one.runCommand(command::scanHd);
    // The rows must be there before rowOf looks for them.
    one.scanRunner()->waitUntilEnded();
    threeDialogs.scanFolder = ChosenPath{dir.file("three/x"), "x"};
    all.runCommand(command::scanHd);
    all.scanRunner()->waitUntilEnded();
    // Finds the row by comparing paths, so a file must be named just as dir.write returned it; -1
    // when no row matches.
    const auto rowOf = [&](const std::string& path) {
        for (int row = 0; row < one.sampleList->model()->rowCount(); ++row)
            if (rowFilePath(one.app().rows().at(row)) == path)
                return row;
        return -1;
    };
    contenders.push_back(
        {"Kalvendo",
         [&](const std::string& path) {
             one.sampleList->clearSelection();
             one.sampleList->selectRow(rowOf(path));
             one.runCommand(command::play);
         },
         [&](const std::vector<std::string>&) { all.runCommand(command::playAll); },
         [&] { one.runCommand(command::stop); },
         [&] {
             // One contender drives both windows, so both must be quiet. The index covers the
             // moments between two rows, when nothing plays but Play all is still under way.
             return !one.mediaControl()->isPlaying() && !all.mediaControl()->isPlaying() &&
                    all.app().playback.playAllIndex == -1;
         }});

#ifdef KALVENDO_BENCH_QMEDIAPLAYER
    QMediaPlayer bare;
    QAudioOutput output;
    bare.setAudioOutput(&output);
    std::vector<std::string> queue;
    bool toPlay = false;
    const auto bareStart = [&](const std::string& path) {
        toPlay = true;
        // Qt ignores a source equal to the present one; emptying it first makes the same file load
        // again.
        bare.setSource(QUrl());
        bare.setSource(QUrl::fromLocalFile(QString::fromStdString(path)));
    };
    QObject::connect(&bare, &QMediaPlayer::mediaStatusChanged, [&](QMediaPlayer::MediaStatus s) {
        // Loading is asynchronous, so play waits for this status. The flag allows one play for
        // each bareStart, should the status be reported again, as after a stop.
        if (s == QMediaPlayer::LoadedMedia && toPlay) {
            toPlay = false;
            bare.play();
        }
        if (s == QMediaPlayer::EndOfMedia && !queue.empty()) {
            // bareStart gets a reference into the queue, so the entry may be erased only
            // afterwards.
            bareStart(queue.front());
            queue.erase(queue.begin());
        }
    });
    contenders.push_back({"QMediaPlayer", bareStart,
                          [&](const std::vector<std::string>& files) {
                              // Needs at least one file: the first starts at once and the rest
                              // wait for EndOfMedia.
                              queue.assign(files.begin() + 1, files.end());
                              bareStart(files.front());
                          },
                          [&] { bare.stop(); },
                          [&] {
                              return queue.empty() &&
                                     (bare.mediaStatus() == QMediaPlayer::EndOfMedia ||
                                      bare.playbackState() == QMediaPlayer::StoppedState);
                          }});
#endif

    QProcess paplay;
    std::vector<std::string> paQueue;
    // Each file gets a new process, so paplay's gaps include its start. A killed process ends up
    // here too, but stop follows a single play, when the queue is empty.
    QObject::connect(&paplay, &QProcess::finished, [&] {
        if (paQueue.empty())
            return;
        const std::string next = paQueue.front();
        paQueue.erase(paQueue.begin());
        paplay.start(QStringLiteral("paplay"), {QString::fromStdString(next)});
    });
    contenders.push_back(
        {"paplay",
         [&](const std::string& path) {
             // QProcess does not start while it is still running; hear has waited for the previous
             // one to end.
             paplay.start(QStringLiteral("paplay"), {QString::fromStdString(path)});
         },
         [&](const std::vector<std::string>& files) {
             paQueue.assign(files.begin() + 1, files.end());
             paplay.start(QStringLiteral("paplay"), {QString::fromStdString(files.front())});
         },
         [&] { paplay.kill(); },
         [&] { return paQueue.empty() && paplay.state() == QProcess::NotRunning; }});

    // Stands in the order of contenders; the table below pairs the two by index.
    std::vector<Figures> figures;
    for (const Contender& c : contenders)
        figures.push_back(measure(c, listener, click, sweep, three, long_));

    // The member pointer picks the list to print, so one row shows the same figure for every
    // contender.
    const auto line = [&](const char* what, std::vector<double> Figures::*field,
                          const char* target) {
        std::printf("%-44s", what);
        for (std::size_t i = 0; i < contenders.size(); ++i)
            std::printf("  %s %7.1f ms", contenders[i].name.c_str(), median(figures[i].*field));
        std::printf("   target %s\n", target);
    };
    std::printf("playback, median of %d, heard on a null sink's monitor (-1: never heard)\n",
                rounds);
    line("Play pressed to first frame heard", &Figures::latency, "30 ms");
    line("end of a 500 ms sweep lost", &Figures::tailLost, "0 ms");
    line("Play all: silence between rows", &Figures::gap, "30 ms");
    line("Stop pressed to silence", &Figures::stopToSilence, "20 ms");
    return 0;
}
