#pragma once

#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kalvendo::test {

// A private PulseAudio server for one test run: its own runtime folder under
// /tmp/kalvendo-pa-*, no system or user configuration, one null sink of 48 kHz
// stereo. The sink never rewinds: a rewind takes back sound that the monitor has
// already passed on, so the recording would miss pieces that a loudspeaker plays.
// The server is stopped when the object goes, and ends by itself a few seconds
// after its last client when the test dies first.
class PulseServer {
  public:
    static constexpr int rate = 48000;
    static constexpr const char* sinkName = "kalvendo_null";

    PulseServer();
    ~PulseServer();
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    bool running() const { return whyNot_.empty(); }
    // Why the server could not be started.
    const std::string& whyNot() const { return whyNot_; }
    // The address that clients connect to.
    std::string address() const;
    // Sends the sound clients made in this process from now on to this server.
    void useForThisProcess() const;

  private:
    QTemporaryDir dir_;
    QProcess process_;
    std::string whyNot_;
};

// Records what the null sink plays, from its monitor, on a thread of its own, mixed
// to mono, with the moment each piece arrived.
class MonitorRecorder {
  public:
    using Clock = std::chrono::steady_clock;

    explicit MonitorRecorder(const PulseServer& server);
    ~MonitorRecorder();
    MonitorRecorder(const MonitorRecorder&) = delete;
    MonitorRecorder& operator=(const MonitorRecorder&) = delete;

    bool recording() const { return recording_; }
    std::int64_t frames() const;
    // The mono samples from frame from to the end of what has arrived.
    std::vector<float> samplesFrom(std::int64_t from) const;
    // The frames that had arrived at the given moment.
    std::int64_t framesAt(Clock::time_point when) const;
    // When the frame was played, from the moment its piece arrived; nullopt if it has
    // not arrived yet.
    std::optional<Clock::time_point> playedAt(std::int64_t frame) const;
    // Whether pieces that arrived after the given moment are in.
    bool reached(Clock::time_point when) const;

  private:
    struct Piece {
        std::int64_t endFrame;
        Clock::time_point arrived;
    };
    void record(void* connection);

    mutable std::mutex mutex_;
    std::vector<float> mono_;
    std::vector<Piece> pieces_;
    std::atomic<bool> stopping_{false};
    bool recording_ = false;
    std::thread thread_;
};

} // namespace kalvendo::test
