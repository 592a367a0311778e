/*
 * Starts a pulseaudio process for the tests and records what its null sink plays, so that a test
 * can ask which sound came out and when. If the start fails, whyNot_ holds the reason and a
 * recorder made from that server gets no thread. Otherwise the recorder's thread appends samples
 * and time-stamped pieces under a mutex, and the queries take the same mutex to convert between
 * frames and moments. Recording goes on until the recorder is destroyed or a read fails, so the
 * server must live as long as sound is wanted.
 */
#include "support/pulse_server.h"

#include <QStandardPaths>

#include <pulse/simple.h>

#include <algorithm>

namespace kalvendo::test {

namespace {

using namespace std::chrono_literals;

// 5 ms at 48 kHz is 240 frames, or 1920 bytes with two four-byte floats per frame. One read takes
// this much, so it is also the grain of the arrival times.
constexpr pa_usec_t pieceUsec = 5000;

pa_sample_spec stereoFloat() {
    return pa_sample_spec{PA_SAMPLE_FLOAT32NE, PulseServer::rate, 2};
}

// A client connection to the server, or nullptr.
pa_simple* connect(const std::string& address, pa_stream_direction_t direction, const char* device,
                   const pa_buffer_attr* buffer) {
    const pa_sample_spec format = stereoFloat();
    int error = 0;
    return pa_simple_new(address.c_str(), "kalvendo-test", direction, device, "test", &format,
                         nullptr, buffer, &error);
}

} // namespace

PulseServer::PulseServer() : dir_(QStringLiteral("/tmp/kalvendo-pa-XXXXXX")) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (program.isEmpty()) {
        whyNot_ = "pulseaudio is not installed (scripts/deps installs it)";
        return;
    }
    if (!dir_.isValid()) {
        whyNot_ = "no runtime folder under /tmp";
        return;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Settings, state and runtime files are looked for in the temporary folder, which keeps the
    // user's own pulseaudio out of the test.
    for (const char* name :
         {"PULSE_RUNTIME_PATH", "PULSE_STATE_PATH", "HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"})
        environment.insert(QString::fromLatin1(name), dir_.path());
    environment.remove(QStringLiteral("PULSE_SERVER"));
    process_.setProcessEnvironment(environment);
    process_.setWorkingDirectory(dir_.path());
    process_.setStandardOutputFile(dir_.filePath(QStringLiteral("log")));
    // Both streams share one log; Append keeps this second opening from emptying it.
    process_.setStandardErrorFile(dir_.filePath(QStringLiteral("log")), QIODevice::Append);
    // With --daemonize=no the server stays the direct child of process_, so the destructor can
    // stop it. -n skips the default script, and the -L options load the socket and the sink
    // instead.
    process_.start(program,
                   {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                    QStringLiteral("--system=no"), QStringLiteral("--use-pid-file=no"),
                    QStringLiteral("--exit-idle-time=10"), QStringLiteral("--realtime=no"),
                    QStringLiteral("--high-priority=no"), QStringLiteral("--log-target=stderr"),
                    QStringLiteral("-L"),
                    QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") +
                        dir_.filePath(QStringLiteral("native")),
                    QStringLiteral("-L"),
                    QStringLiteral("module-null-sink sink_name=%1 rate=%2 channels=2 norewinds=1")
                        .arg(QString::fromLatin1(sinkName))
                        .arg(rate)});
    if (!process_.waitForStarted(10000)) {
        whyNot_ = "pulseaudio could not be started: " + process_.errorString().toStdString();
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    // A started process may not listen on its socket yet, so trial connections are made until one
    // succeeds or 15 seconds have passed.
    while (std::chrono::steady_clock::now() < deadline) {
        if (pa_simple* probe = connect(address(), PA_STREAM_PLAYBACK, nullptr, nullptr)) {
            pa_simple_free(probe);
            return;
        }
        // Serves as the pause between two attempts and also notices a server that has already
        // ended.
        if (process_.waitForFinished(20))
            break;
    }
    QFile log(dir_.filePath(QStringLiteral("log")));
    log.open(QIODevice::ReadOnly);
    // The fixed words keep whyNot_ non-empty even when the log is empty; running() depends on
    // that.
    whyNot_ = "pulseaudio did not take clients: " + log.readAll().right(400).toStdString();
}

PulseServer::~PulseServer() {
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate();
    // The server gets five seconds to end by itself before it is killed; the second wait lets
    // QProcess take note of the end.
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

std::string PulseServer::address() const {
    return "unix:" + dir_.filePath(QStringLiteral("native")).toStdString();
}

void PulseServer::useForThisProcess() const {
    qputenv("PULSE_SERVER", QByteArray::fromStdString(address()));
}

MonitorRecorder::MonitorRecorder(const PulseServer& server) {
    if (!server.running())
        return;
    const pa_sample_spec format = stereoFloat();
    // All bits set leaves a field to the server's default. Only the last field, the fragment size,
    // is given, because larger fragments would arrive less often and make the times coarser.
    const auto none = static_cast<std::uint32_t>(-1);
    const pa_buffer_attr buffer{none, none, none, none,
                                static_cast<std::uint32_t>(pa_usec_to_bytes(pieceUsec, &format))};
    const std::string monitor = std::string(PulseServer::sinkName) + ".monitor";
    pa_simple* connection = connect(server.address(), PA_STREAM_RECORD, monitor.c_str(), &buffer);
    if (connection == nullptr)
        return;
    // The connection is made on the caller's thread, so recording() has its final value when the
    // constructor returns. The new thread takes over the connection and frees it.
    recording_ = true;
    thread_ = std::thread([this, connection] { record(connection); });
}

MonitorRecorder::~MonitorRecorder() {
    // The thread looks at this flag between reads, so the join waits for the read in progress.
    stopping_ = true;
    if (thread_.joinable())
        thread_.join();
}

void MonitorRecorder::record(void* connection) {
    auto* simple = static_cast<pa_simple*>(connection);
    const pa_sample_spec format = stereoFloat();
    std::vector<float> stereo(pa_usec_to_bytes(pieceUsec, &format) / sizeof(float));
    int error = 0;
    while (!stopping_) {
        if (pa_simple_read(simple, stereo.data(), stereo.size() * sizeof(float), &error) < 0)
            break;
        // Taken before the lock, so that a query holding the mutex does not make the piece look
        // late.
        const Clock::time_point now = Clock::now();
        std::lock_guard lock(mutex_);
        for (std::size_t i = 0; i + 1 < stereo.size(); i += 2)
            mono_.push_back((stereo[i] + stereo[i + 1]) / 2);
        // endFrame is the running total: 240, 480, 720 and so on. Neither field ever goes down
        // from piece to piece, and the binary searches below need that order.
        pieces_.push_back({static_cast<std::int64_t>(mono_.size()), now});
    }
    pa_simple_free(simple);
}

std::int64_t MonitorRecorder::frames() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::int64_t>(mono_.size());
}

std::vector<float> MonitorRecorder::samplesFrom(std::int64_t from) const {
    std::lock_guard lock(mutex_);
    // A negative start gives the whole recording, and one past the end an empty vector.
    from = std::clamp<std::int64_t>(from, 0, static_cast<std::int64_t>(mono_.size()));
    return {mono_.begin() + from, mono_.end()};
}

std::int64_t MonitorRecorder::framesAt(Clock::time_point when) const {
    std::lock_guard lock(mutex_);
    // Finds the first piece that arrived later than the given moment; the one before it has the
    // count. With pieces ending at 240 and 480 that arrived at 5 and 10 ms, 7 ms gives 240, 10 ms
    // gives 480 and 3 ms gives 0.
    auto after =
        std::upper_bound(pieces_.begin(), pieces_.end(), when,
                         [](Clock::time_point t, const Piece& p) { return t < p.arrived; });
    return after == pieces_.begin() ? 0 : std::prev(after)->endFrame;
}

std::optional<MonitorRecorder::Clock::time_point>
MonitorRecorder::playedAt(std::int64_t frame) const {
    std::lock_guard lock(mutex_);
    // endFrame is one past a piece's last frame, so frame 240 belongs to the piece ending at 480,
    // not to the one ending at 240.
    auto piece = std::upper_bound(pieces_.begin(), pieces_.end(), frame,
                                  [](std::int64_t f, const Piece& p) { return f < p.endFrame; });
    if (piece == pieces_.end())
        return std::nullopt;
    // The end of a piece counts as played on arrival, and earlier frames proportionally sooner:
    // frame 360 in a piece ending at 480 lies 120 frames, or 2.5 ms, before it.
    const auto early = std::chrono::duration<double>(static_cast<double>(piece->endFrame - frame) /
                                                     PulseServer::rate);
    return piece->arrived - std::chrono::duration_cast<Clock::duration>(early);
}

bool MonitorRecorder::reached(Clock::time_point when) const {
    std::lock_guard lock(mutex_);
    // Once this is true, framesAt for the same moment no longer changes, since further pieces
    // arrive later still.
    return !pieces_.empty() && pieces_.back().arrived > when;
}

} // namespace kalvendo::test
