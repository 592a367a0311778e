#include "audio/sound_player.h"

#include "audio/sound_decoder.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <deque>
#include <list>
#include <optional>

namespace kalvendo {

namespace {

// The sound written ahead of the output, and what must be there before it plays
// again after running dry. Small, so that a press is heard at once and Stop cuts at
// once; the server's buffer in between keeps a loaded machine from stuttering.
constexpr pa_usec_t aheadUsec = 20 * PA_USEC_PER_MSEC;
constexpr pa_usec_t restartUsec = 5 * PA_USEC_PER_MSEC;
// How long a finished file's stream is kept beyond the output's own latency, so that
// letting go of it never takes back sound that the output has not played yet.
constexpr pa_usec_t retireMarginUsec = 50 * PA_USEC_PER_MSEC;
constexpr pa_usec_t maxOutputLatencyUsec = 2 * PA_USEC_PER_SEC;

std::atomic<bool> noOutputReported{false};

void reportNoOutput(const char* why) {
    if (!noOutputReported.exchange(true))
        std::fprintf(stderr, "kalvendo: no sound output (%s); files play silently\n", why);
}

struct StreamCloser {
    void operator()(pa_stream* stream) const {
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_set_write_callback(stream, nullptr, nullptr);
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
    }
};
using Stream = std::unique_ptr<pa_stream, StreamCloser>;

struct TimerFree {
    pa_mainloop_api* api = nullptr;
    void operator()(pa_time_event* event) const { api->time_free(event); }
};
using Timer = std::unique_ptr<pa_time_event, TimerFree>;

void forget(pa_operation* operation) {
    if (operation != nullptr)
        pa_operation_unref(operation);
}

timeval fromNow(pa_usec_t usec) {
    timeval when{};
    pa_gettimeofday(&when);
    pa_timeval_add(&when, usec);
    return when;
}

} // namespace

// Everything but the constructor, the destructor and post runs on the loop's thread,
// with the loop's lock held.
class SoundPlayer::Engine {
  public:
    explicit Engine(Listener listener);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Queues a command for the loop's thread; callable from any thread.
    void post(std::function<void()> command);

    void open(const std::string& path, std::uint64_t ticket);
    void run();
    void stop();

    std::atomic<bool> playing{false};

  private:
    enum class Output { Connecting, Ready, None };

    struct Track {
        std::uint64_t ticket;
        std::string path;
        SoundDecoder decoder;
        Stream stream;
        Timer silentEnd; // the end of a file played without an output
        bool ready = false, runWanted = false, started = false, allWritten = false;
    };
    // A finished file's stream, let go of once the output has played its end.
    struct Retired {
        Stream stream;
        Timer timer;
    };

    static void onWake(pa_mainloop_api* api, pa_defer_event* event, void* self);
    static void onContextState(pa_context* context, void* self);
    static void onStreamState(pa_stream* stream, void* self);
    static void onWrite(pa_stream* stream, std::size_t bytes, void* self);
    static void onDrained(pa_stream* stream, int success, void* self);
    static void onSilentEnd(pa_mainloop_api*, pa_time_event* event, const timeval*, void* self);
    static void onRetired(pa_mainloop_api*, pa_time_event* event, const timeval*, void* self);

    void emit(EventKind kind, const Track& track) {
        listener_(Event{kind, track.ticket, track.path});
    }
    void setPlaying(bool now, const Track& track);
    void prepare();
    void createStream();
    void fill();
    void start();
    void cannotPlay();
    void endTrack();
    void dropTrack();
    void retire(Stream stream);
    void loseOutput(const char* why);
    Timer timerIn(pa_usec_t usec, pa_time_event_cb_t callback);

    Listener listener_;
    pa_threaded_mainloop* loop_;
    pa_mainloop_api* api_;
    pa_defer_event* wake_;
    pa_context* context_;
    Output output_ = Output::Connecting;
    std::deque<std::function<void()>> commands_;
    std::optional<Track> track_;
    std::list<Retired> retired_;
};

SoundPlayer::Engine::Engine(Listener listener)
    : listener_(std::move(listener)), loop_(pa_threaded_mainloop_new()),
      api_(pa_threaded_mainloop_get_api(loop_)), wake_(api_->defer_new(api_, &onWake, this)),
      context_(pa_context_new(api_, "Kalvendo")) {
    api_->defer_enable(wake_, 0);
    pa_context_set_state_callback(context_, &onContextState, this);
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        output_ = Output::None;
        reportNoOutput(pa_strerror(pa_context_errno(context_)));
    }
    pa_threaded_mainloop_start(loop_);
}

SoundPlayer::Engine::~Engine() {
    pa_threaded_mainloop_lock(loop_);
    track_.reset();
    retired_.clear();
    commands_.clear();
    api_->defer_free(wake_);
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    pa_threaded_mainloop_unlock(loop_);
    pa_threaded_mainloop_stop(loop_);
    pa_threaded_mainloop_free(loop_);
}

void SoundPlayer::Engine::post(std::function<void()> command) {
    pa_threaded_mainloop_lock(loop_);
    commands_.push_back(std::move(command));
    api_->defer_enable(wake_, 1);
    pa_threaded_mainloop_unlock(loop_);
}

void SoundPlayer::Engine::onWake(pa_mainloop_api* api, pa_defer_event* event, void* self) {
    auto& engine = *static_cast<Engine*>(self);
    api->defer_enable(event, 0);
    while (!engine.commands_.empty()) {
        std::function<void()> command = std::move(engine.commands_.front());
        engine.commands_.pop_front();
        command();
    }
}

void SoundPlayer::Engine::onContextState(pa_context* context, void* self) {
    auto& engine = *static_cast<Engine*>(self);
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
        engine.output_ = Output::Ready;
        if (engine.track_ && !engine.track_->ready && !engine.track_->stream)
            engine.prepare();
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        engine.loseOutput(pa_strerror(pa_context_errno(context)));
        break;
    default:
        break;
    }
}

void SoundPlayer::Engine::loseOutput(const char* why) {
    if (output_ == Output::None)
        return;
    output_ = Output::None;
    reportNoOutput(why);
    retired_.clear();
    if (!track_)
        return;
    if (track_->started) {
        endTrack();
    } else {
        track_->stream.reset();
        track_->ready = false;
        prepare();
    }
}

void SoundPlayer::Engine::open(const std::string& path, std::uint64_t ticket) {
    dropTrack();
    std::optional<SoundDecoder> decoder = SoundDecoder::open(path);
    if (!decoder) {
        listener_(Event{EventKind::CannotPlay, ticket, path});
        return;
    }
    track_.emplace(Track{ticket, path, std::move(*decoder), Stream{}, Timer{}});
    prepare();
}

void SoundPlayer::Engine::prepare() {
    if (output_ == Output::Connecting)
        return;
    if (output_ == Output::Ready) {
        createStream();
        return;
    }
    track_->ready = true;
    emit(EventKind::Opened, *track_);
    if (track_->runWanted)
        start();
}

void SoundPlayer::Engine::createStream() {
    const SoundDecoder& decoder = track_->decoder;
    const pa_sample_spec format{PA_SAMPLE_FLOAT32NE,
                                static_cast<std::uint32_t>(decoder.sampleRate()),
                                static_cast<std::uint8_t>(decoder.channels())};
    pa_channel_map map{};
    pa_channel_map_init_extend(&map, format.channels, PA_CHANNEL_MAP_WAVEEX);
    Stream stream(pa_stream_new(context_, "Kalvendo", &format, &map));
    if (!stream) {
        cannotPlay();
        return;
    }
    pa_stream_set_state_callback(stream.get(), &onStreamState, this);
    pa_stream_set_write_callback(stream.get(), &onWrite, this);
    const auto bytes = [&](pa_usec_t usec) {
        return static_cast<std::uint32_t>(pa_usec_to_bytes(usec, &format));
    };
    const pa_buffer_attr buffer{static_cast<std::uint32_t>(-1), bytes(aheadUsec),
                                bytes(restartUsec), static_cast<std::uint32_t>(-1),
                                static_cast<std::uint32_t>(-1)};
    // Corked until run: the first frames are written ahead, so that run only has to
    // let them go.
    const auto flags = static_cast<pa_stream_flags_t>(
        PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE);
    if (pa_stream_connect_playback(stream.get(), nullptr, &buffer, flags, nullptr, nullptr) < 0) {
        cannotPlay();
        return;
    }
    track_->stream = std::move(stream);
}

void SoundPlayer::Engine::onStreamState(pa_stream* stream, void* self) {
    auto& engine = *static_cast<Engine*>(self);
    if (!engine.track_ || engine.track_->stream.get() != stream)
        return;
    switch (pa_stream_get_state(stream)) {
    case PA_STREAM_READY:
        engine.fill();
        engine.track_->ready = true;
        engine.emit(EventKind::Opened, *engine.track_);
        if (engine.track_->runWanted)
            engine.start();
        break;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
        // A lost server is dealt with where the connection reports it.
        if (pa_context_get_state(engine.context_) != PA_CONTEXT_READY)
            break;
        if (engine.track_->started)
            engine.endTrack();
        else
            engine.cannotPlay();
        break;
    default:
        break;
    }
}

void SoundPlayer::Engine::onWrite(pa_stream* stream, std::size_t, void* self) {
    auto& engine = *static_cast<Engine*>(self);
    if (engine.track_ && engine.track_->stream.get() == stream)
        engine.fill();
}

void SoundPlayer::Engine::fill() {
    Track& track = *track_;
    pa_stream* stream = track.stream.get();
    const std::size_t frameBytes =
        sizeof(float) * static_cast<std::size_t>(track.decoder.channels());
    while (!track.allWritten) {
        std::size_t bytes = pa_stream_writable_size(stream);
        if (bytes == 0 || bytes == static_cast<std::size_t>(-1))
            return;
        void* data = nullptr;
        if (pa_stream_begin_write(stream, &data, &bytes) < 0 || bytes < frameBytes)
            return;
        const std::size_t frames =
            track.decoder.read(static_cast<float*>(data), bytes / frameBytes);
        if (frames == 0) {
            pa_stream_cancel_write(stream);
            track.allWritten = true;
            // The drain ends when the output has played the last frame; it also lets a
            // file shorter than the restart amount play.
            forget(pa_stream_drain(stream, &onDrained, this));
            return;
        }
        pa_stream_write(stream, data, frames * frameBytes, nullptr, 0, PA_SEEK_RELATIVE);
    }
}

void SoundPlayer::Engine::run() {
    if (!track_)
        return;
    if (track_->ready)
        start();
    else
        track_->runWanted = true;
}

void SoundPlayer::Engine::start() {
    Track& track = *track_;
    if (track.started)
        return;
    track.started = true;
    if (track.stream) {
        forget(pa_stream_cork(track.stream.get(), 0, nullptr, nullptr));
    } else {
        const double seconds = static_cast<double>(track.decoder.frames()) /
                               static_cast<double>(track.decoder.sampleRate());
        track.silentEnd = timerIn(static_cast<pa_usec_t>(seconds * PA_USEC_PER_SEC), &onSilentEnd);
    }
    setPlaying(true, track);
}

void SoundPlayer::Engine::onDrained(pa_stream* stream, int success, void* self) {
    auto& engine = *static_cast<Engine*>(self);
    if (success == 0 || !engine.track_ || engine.track_->stream.get() != stream)
        return;
    engine.retire(std::move(engine.track_->stream));
    engine.endTrack();
}

void SoundPlayer::Engine::onSilentEnd(pa_mainloop_api*, pa_time_event* event, const timeval*,
                                      void* self) {
    auto& engine = *static_cast<Engine*>(self);
    if (engine.track_ && engine.track_->silentEnd.get() == event)
        engine.endTrack();
}

void SoundPlayer::Engine::retire(Stream stream) {
    pa_usec_t latency = 0;
    int negative = 0;
    if (pa_stream_get_latency(stream.get(), &latency, &negative) < 0 || negative != 0)
        latency = 0;
    const pa_usec_t keep = std::min(latency, maxOutputLatencyUsec) + retireMarginUsec;
    Retired& retired = retired_.emplace_back(Retired{std::move(stream), Timer{}});
    retired.timer = timerIn(keep, &onRetired);
}

void SoundPlayer::Engine::onRetired(pa_mainloop_api*, pa_time_event* event, const timeval*,
                                    void* self) {
    auto& engine = *static_cast<Engine*>(self);
    engine.retired_.remove_if([event](const Retired& r) { return r.timer.get() == event; });
}

void SoundPlayer::Engine::stop() {
    retired_.clear();
    dropTrack();
}

void SoundPlayer::Engine::cannotPlay() {
    Event event{EventKind::CannotPlay, track_->ticket, track_->path};
    track_.reset();
    listener_(event);
}

void SoundPlayer::Engine::endTrack() {
    const std::uint64_t ticket = track_->ticket;
    const std::string path = track_->path;
    track_.reset();
    if (playing.exchange(false))
        listener_(Event{EventKind::StateChanged, ticket, path});
}

void SoundPlayer::Engine::dropTrack() {
    if (track_)
        endTrack();
}

void SoundPlayer::Engine::setPlaying(bool now, const Track& track) {
    if (playing.exchange(now) != now)
        emit(EventKind::StateChanged, track);
}

Timer SoundPlayer::Engine::timerIn(pa_usec_t usec, pa_time_event_cb_t callback) {
    const timeval when = fromNow(usec);
    return Timer(api_->time_new(api_, &when, callback, this), TimerFree{api_});
}

SoundPlayer::SoundPlayer(Listener listener)
    : engine_(std::make_unique<Engine>(std::move(listener))) {}

SoundPlayer::~SoundPlayer() = default;

void SoundPlayer::open(const std::string& path, std::uint64_t ticket) {
    engine_->post([engine = engine_.get(), path, ticket] { engine->open(path, ticket); });
}

void SoundPlayer::run() {
    engine_->post([engine = engine_.get()] { engine->run(); });
}

void SoundPlayer::stop() {
    engine_->post([engine = engine_.get()] { engine->stop(); });
}

bool SoundPlayer::isPlaying() const {
    return engine_->playing.load();
}

} // namespace kalvendo
