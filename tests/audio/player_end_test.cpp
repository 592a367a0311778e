// The end of a file through the real player, a private sound server and a recording
// of its null sink, each a process of its own: the player plays here, pulseaudio
// mixes, parec records the sink's monitor and pactl reports the server's streams.
#include "audio/sound_player.h"
#include "support/commands.h"
#include "support/pulse_server.h"
#include "support/temp_dir.h"
#include "support/tone_files.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kalvendo {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int rate = test::PulseServer::rate;
constexpr double burstHz = 3000, burstMs = 20;

// A body of 440 Hz at a quarter of full scale, then a last 20 ms of 3 kHz at 0.8:
// only the last 20 ms reach above 0.5.
std::string fileEndingInABurst(int fileRate, int channels, test::SampleCoding coding) {
    std::vector<float> body = test::toneSamples({440, 440, 300, fileRate, channels, 0.25});
    const std::vector<float> burst =
        test::toneSamples({burstHz, burstHz, burstMs, fileRate, channels, 0.8});
    body.insert(body.end(), burst.begin(), burst.end());
    return test::samplesWav(body, fileRate, channels, {coding});
}

// A program of the sound tools, on the private server.
QProcess* started(QProcess& process, const test::PulseServer& server, const char* program,
                  QStringList arguments) {
    arguments.prepend(QString::fromStdString("--server=" + server.address()));
    process.start(QString::fromLatin1(program), arguments);
    return process.waitForStarted(10000) ? &process : nullptr;
}

struct Case {
    const char* name;
    int fileRate, channels;
    test::SampleCoding coding;
};

class PlayerEnd : public ::testing::TestWithParam<Case> {};

// The last 20 ms are heard whole and at their pitch, and the server keeps the
// player's stream until well after the sink has played them: a stream let go as
// soon as it has drained takes with it what a sound card had not played yet.
TEST_P(PlayerEnd, TheLastTwentyMillisecondsAreHeardBeforeTheStreamGoes) {
    REQUIRE_PROGRAM("pulseaudio");
    REQUIRE_PROGRAM("parec");
    REQUIRE_PROGRAM("pactl");
    const test::PulseServer server;
    if (!server.running()) {
        if (test::underCi())
            FAIL() << server.whyNot();
        GTEST_SKIP() << server.whyNot();
    }
    server.useForThisProcess();
    const test::TempDir dir;
    const Case& c = GetParam();
    const std::string file =
        dir.write("end.wav", fileEndingInABurst(c.fileRate, c.channels, c.coding));
    const std::string recording = dir.file("monitor.raw");

    QProcess recorder, events;
    recorder.setStandardOutputFile(QString::fromStdString(recording));
    ASSERT_TRUE(started(recorder, server, "parec",
                        {QStringLiteral("--device=%1.monitor").arg(test::PulseServer::sinkName),
                         QStringLiteral("--raw"), QStringLiteral("--format=float32le"),
                         QStringLiteral("--channels=1"), QStringLiteral("--rate=%1").arg(rate),
                         QStringLiteral("--latency-msec=5")}));
    ASSERT_TRUE(started(events, server, "pactl", {QStringLiteral("subscribe")}));
    auto recorded = [&] {
        std::error_code error;
        const auto bytes = std::filesystem::file_size(recording, error);
        return error ? 0 : static_cast<std::int64_t>(bytes / sizeof(float));
    };
    // The frames of the recording as they arrive, and when the server let go of a
    // playing stream, each with how long this process had not looked before.
    struct Seen {
        Clock::time_point at;
        std::chrono::milliseconds late;
        std::int64_t frames;
    };
    std::vector<Seen> arrivals, streamsGone;
    Clock::time_point looked = Clock::now();
    auto watch = [&](std::chrono::milliseconds length) {
        const auto until = Clock::now() + length;
        while (Clock::now() < until) {
            events.waitForReadyRead(2);
            const Clock::time_point now = Clock::now();
            const auto late = std::chrono::duration_cast<std::chrono::milliseconds>(now - looked);
            looked = now;
            while (events.canReadLine())
                if (events.readLine().contains("'remove' on sink-input"))
                    streamsGone.push_back({now, late, 0});
            arrivals.push_back({now, late, recorded()});
        }
    };
    const auto waitFor = [&](auto ready, std::chrono::seconds most) {
        const auto until = Clock::now() + most;
        while (!ready() && Clock::now() < until)
            watch(5ms);
        return ready();
    };
    ASSERT_TRUE(waitFor([&] { return recorded() > rate / 10; }, 15s)) << "parec records nothing";

    SoundPlayer player([](const SoundPlayer::Event&) {});
    // The stream's time is taken from three plays and the middle one counts: a loaded
    // machine can hold up parec or pactl, which makes one play's time too long or too
    // short, but rarely two of three the same way. A play during which this process
    // was held up for long around the end tells nothing and is played again.
    std::vector<std::int64_t> keptFor;
    for (int attempt = 1; keptFor.size() < 3; ++attempt) {
        watch(100ms);
        const std::int64_t from = recorded();
        arrivals.clear();
        streamsGone.clear();
        player.open(file, static_cast<std::uint64_t>(attempt));
        player.run();
        ASSERT_TRUE(waitFor([&] { return !player.isBusy(); }, 20s));
        ASSERT_TRUE(waitFor([&] { return !streamsGone.empty(); }, 10s)) << "the stream never went";
        watch(300ms);

        std::ifstream in(recording, std::ios::binary);
        std::vector<float> mono(static_cast<std::size_t>(recorded()));
        in.read(reinterpret_cast<char*>(mono.data()),
                static_cast<std::streamsize>(mono.size() * sizeof(float)));
        mono.erase(mono.begin(), mono.begin() + std::min<std::int64_t>(from, mono.size()));
        const std::vector<test::Heard> bursts = test::soundsIn(mono, rate, 0.5, 2);
        ASSERT_EQ(bursts.size(), 1u) << "bursts heard: " << bursts.size();
        const test::Heard& burst = bursts[0];
        EXPECT_NEAR(burst.lengthMs, burstMs, 1.0);
        EXPECT_NEAR(test::frequencyIn(mono, rate, burst.startMs, burst.startMs + burst.lengthMs),
                    burstHz, burstHz * 0.02);

        // When the recording held the burst's last frame: the server's null sink hands
        // each frame to its monitor as it mixes it, ahead of playing it.
        const auto lastFrame =
            from + static_cast<std::int64_t>((burst.startMs + burst.lengthMs) * rate / 1000);
        const auto heard = std::find_if(arrivals.begin(), arrivals.end(),
                                        [&](const Seen& a) { return a.frames >= lastFrame; });
        ASSERT_NE(heard, arrivals.end());
        const Seen& gone = streamsGone.back();
        if ((heard->late > 10ms || gone.late > 10ms) && attempt < 12)
            continue;
        keptFor.push_back(
            std::chrono::duration_cast<std::chrono::milliseconds>(gone.at - heard->at).count());
    }
    std::vector<std::int64_t> sorted = keptFor;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_GE(sorted[1], 20) << "the stream went " << keptFor[0] << ", " << keptFor[1] << " and "
                             << keptFor[2] << " ms after the sink had mixed the last frame";
    recorder.terminate();
    events.terminate();
    recorder.waitForFinished(5000);
    events.waitForFinished(5000);
}

INSTANTIATE_TEST_SUITE_P(
    Files, PlayerEnd,
    ::testing::Values(Case{"float_mono_48k", 48000, 1, test::SampleCoding::Float32},
                      Case{"pcm16_stereo_44k", 44100, 2, test::SampleCoding::Pcm16}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
} // namespace kalvendo
