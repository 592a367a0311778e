/*
 * Plays one sound file at a time through a PulseAudio stream, and keeps time by the clock alone
 * while no server is reachable. Public calls post commands to PulseAudio's loop thread, where the
 * engine decodes, scales and writes frames ahead of the output, and the listener is called from
 * there. A file goes from open to Opened, waits for run, and ends by draining, by a timer or by
 * being dropped. Streams let go of live on in a retired list until their last sound has been
 * heard. The loop's lock guards the state, except two atomics that other threads read directly.
 */
#include "audio/sound_player.h"

#include "audio/play_signal.h"
#include "audio/sound_decoder.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <list>
#include <vector>

namespace kalvendo {

namespace {

// The sound kept ahead of the output: enough for a loaded machine to keep it full. The
// server asks for more once refillUsec of it has played, and its own latency comes out
// small, so that a start is heard at once. After running dry, restartUsec must be
// there before it plays again.
constexpr pa_usec_t aheadUsec = 200 * PA_USEC_PER_MSEC;
constexpr pa_usec_t refillUsec = 90 * PA_USEC_PER_MSEC;
constexpr pa_usec_t restartUsec = 5 * PA_USEC_PER_MSEC;
// What is written into the output's buffer for a fade lies this far past the frame
// that the server reads next, beyond its own latency, so that the fade replaces sound
// not yet taken.
constexpr pa_usec_t fadeLeadUsec = 25 * PA_USEC_PER_MSEC;
// The output written last is kept for fades; more than the buffer holds.
constexpr pa_usec_t historyUsec = 400 * PA_USEC_PER_MSEC;
// How long a finished or faded stream is kept beyond the output's own latency, so
// that letting go of it never takes back sound that the output has not played yet.
constexpr pa_usec_t retireMarginUsec = 50 * PA_USEC_PER_MSEC;
// Caps the waits derived from a reported latency, so that an odd value cannot keep a retired
// stream for long. It is also the fallback wait for a fade whose timing reply does not come.
constexpr pa_usec_t maxOutputLatencyUsec = 2 * PA_USEC_PER_SEC;
constexpr pa_usec_t retryUsec = 1 * PA_USEC_PER_SEC;

// Shared by all players of the process and never cleared, so the message is printed once however
// often the connection fails.
std::atomic<bool> noOutputReported{false};

void reportNoOutput(const char* why) {
    if (!noOutputReported.exchange(true))
        std::fprintf(stderr, "kalvendo: no sound output (%s); files play silently\n", why);
}

// The callbacks go first, because the stream may still change state while it disconnects, and they
// would then run with an engine that has already let go of it.
struct StreamCloser {
    void operator()(pa_stream* stream) const {
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_set_write_callback(stream, nullptr, nullptr);
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
    }
};
using Stream = std::unique_ptr<pa_stream, StreamCloser>;

// An empty Timer has a null api; that is harmless, since unique_ptr does not call its deleter for
// a null event.
struct TimerFree {
    pa_mainloop_api* api = nullptr;
    void operator()(pa_time_event* event) const { api->time_free(event); }
};
using Timer = std::unique_ptr<pa_time_event, TimerFree>;

// Cancelling before dropping the reference keeps the callback from running after the owner of the
// operation is gone.
struct OperationCancel {
    void operator()(pa_operation* operation) const {
        pa_operation_cancel(operation);
        pa_operation_unref(operation);
    }
};
using Operation = std::unique_ptr<pa_operation, OperationCancel>;

// Drops the reference without cancelling: the operation still completes and its callback, if it
// has one, still runs.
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

// Multiplies before dividing, so only the final result is rounded down: 90 ms at 48000 Hz is 90000
// * 48000 / 1000000 = 4320 frames.
std::int64_t framesIn(pa_usec_t usec, int rate) {
    return static_cast<std::int64_t>(usec * static_cast<pa_usec_t>(rate) / PA_USEC_PER_SEC);
}

// Counts of zero or less give 0; without that test a negative count would turn into a huge
// unsigned time.
pa_usec_t usecOf(std::int64_t frames, int rate) {
    return frames <= 0
               ? 0
               : static_cast<pa_usec_t>(frames) * PA_USEC_PER_SEC / static_cast<pa_usec_t>(rate);
}

// The output written last, by the stream's frame index, for a fade of what is still
// in the output's buffer.
class History {
  public:
    History(int rate, int channels)
        : channels_(static_cast<std::size_t>(channels)),
          frames_(static_cast<std::size_t>(framesIn(historyUsec, rate))),
          samples_(frames_ * channels_) {}
    // Indices must follow on from one call to the next, since end_ is simply set to the end of
    // this block. Old frames are overwritten in ring order.
    void add(std::int64_t index, const float* samples, std::size_t frames) {
        for (std::size_t i = 0; i < frames; ++i) {
            const std::size_t at = slot(index + static_cast<std::int64_t>(i));
            std::copy_n(samples + i * channels_, channels_, samples_.begin() + at);
        }
        end_ = index + static_cast<std::int64_t>(frames);
    }
    // Whether the frames [from, end of what was written) are still kept.
    bool holds(std::int64_t from) const {
        return from >= end_ - static_cast<std::int64_t>(frames_) && from <= end_;
    }
    std::int64_t end() const { return end_; }
    // Does no range check: the caller must ask only for frames still in the ring, as fadeOut does
    // by limiting its count.
    void copy(std::int64_t from, std::size_t frames, float* out) const {
        for (std::size_t i = 0; i < frames; ++i)
            std::copy_n(samples_.begin() + slot(from + static_cast<std::int64_t>(i)), channels_,
                        out + i * channels_);
    }

  private:
    // The ring position of a stream frame, in samples. At 44100 Hz the ring has 17640 frames, so
    // stereo frame 17642 lands in ring frame 2, at sample 4. The index must not be negative.
    std::size_t slot(std::int64_t index) const {
        return static_cast<std::size_t>(index % static_cast<std::int64_t>(frames_)) * channels_;
    }
    // Declared before samples_, whose size the constructor computes from both; members are
    // initialised in the order of declaration.
    std::size_t channels_, frames_;
    std::vector<float> samples_;
    std::int64_t end_ = 0;
};

// Where the stream's frames come from: from stream frame index on, file frames count up
// from frame.
struct Mark {
    std::int64_t index;
    std::int64_t frame;
};

using Clock = std::chrono::steady_clock;

} // namespace

// Everything but the constructor, the destructor, post and position runs on the
// loop's thread, with the loop's lock held.
class SoundPlayer::Engine {
  public:
    explicit Engine(Listener listener);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Queues a command for the loop's thread; callable from any thread.
    void post(std::function<void()> command);

    void open(const std::string& path, std::uint64_t ticket, const PlayOptions& options);
    void run();
    void stop();
    void setVolume(float gain);
    void setLoop(bool loop);
    std::optional<Position> position();

    // Both are atomics so that isPlaying and isBusy need no lock.
    std::atomic<bool> playing{false};
    // The ticket of the latest open, or 0 for none. The end of a file clears it only if it still
    // holds that file's ticket: with 6 playing and 7 just opened, ending 6 leaves 7 in place.
    std::atomic<std::uint64_t> busyTicket{0};

  private:
    enum class Output { Connecting, Ready, None };

    // open fills this by position, so the order of the fields down to heardFrame must match the
    // initialiser there.
    struct Track {
        std::uint64_t ticket;
        std::string path;
        PlaySource source;
        double gainDb;
        GainRamp gain;
        History history;
        Stream stream;
        Timer silentEnd;               // the end of a file played without an output
        Clock::time_point silentSince; // when the play without an output began
        std::int64_t silentFrom = 0;   // and the file frame it began with
        std::deque<Mark> marks;
        std::int64_t written = 0;    // the stream's frames written so far
        // The initial -1 matches no file frame, so the first write leaves a mark.
        std::int64_t nextFrame = -1; // the file frame that continues the last write
        std::int64_t heardFrame = 0; // the file frame heard at the last look
        // ready: run may start it at once. runWanted: run came before that. started: set by start
        // and kept when the output is lost or returns. allWritten: the source has ended and a
        // drain was asked for.
        bool ready = false, runWanted = false, started = false, allWritten = false;
    };
    // A stream let go of: finished, or fading out; freed once the output has played
    // its end.
    struct Retired {
        // The members are destroyed in reverse order, so a pending timing request is cancelled
        // before its stream is closed.
        Stream stream;
        Timer timer;
        Operation timing;
        std::vector<float> tail; // the output that the fade starts from
        std::int64_t tailIndex = 0;
        std::int64_t written = 0;
        int rate = 0, channels = 0;
    };

    static void onWake(pa_mainloop_api* api, pa_defer_event* event, void* self);
    static void onContextState(pa_context* context, void* self);
    static void onStreamState(pa_stream* stream, void* self);
    static void onWrite(pa_stream* stream, std::size_t bytes, void* self);
    static void onDrained(pa_stream* stream, int success, void* self);
    static void onSilentEnd(pa_mainloop_api*, pa_time_event* event, const timeval*, void* self);
    static void onRetired(pa_mainloop_api*, pa_time_event* event, const timeval*, void* self);
    static void onRetry(pa_mainloop_api*, pa_time_event* event, const timeval*, void* self);
    static void onFadeTiming(pa_stream* stream, int success, void* self);

    void emit(EventKind kind, const Track& track) {
        listener_(Event{kind, track.ticket, track.path});
    }
    void connect();
    void dropContext();
    void setPlaying(bool now, const Track& track);
    void prepare();
    void createStream();
    void fill();
    std::size_t render(Track& track, float* out, std::size_t frames);
    void start();
    void playSilently(std::int64_t from);
    void cannotPlay();
    void endTrack();
    void dropTrack();
    void fadeOut(Track& track);
    void writeFade(Retired& retired);
    void retire(Stream stream, pa_usec_t after);
    void loseOutput(const char* why);
    void keepTrying();
    std::optional<std::int64_t> heardFrame(Track& track);
    Timer timerIn(pa_usec_t usec, pa_time_event_cb_t callback);

    // Called on the loop's thread with its lock held. PulseAudio forbids taking that lock on the
    // loop's own thread, so a listener must hand over to another thread before it calls anything
    // that posts a command or asks for the position.
    Listener listener_;
    pa_threaded_mainloop* loop_;
    pa_mainloop_api* api_;
    pa_defer_event* wake_;
    pa_context* context_ = nullptr;
    Output output_ = Output::None;
    // Set whenever a connection fails or is lost, and cleared once one is ready, which is then
    // reported as OutputBack.
    bool lostOutput_ = false;
    float volume_ = 1;
    std::deque<std::function<void()>> commands_;
    std::optional<Track> track_;
    std::list<Retired> retired_;
    Timer retry_;
};

// The loop's thread is started last, so the setup and the first connection attempt need no lock.
// The wake event is switched off until post has something for it.
SoundPlayer::Engine::Engine(Listener listener)
    : listener_(std::move(listener)), loop_(pa_threaded_mainloop_new()),
      api_(pa_threaded_mainloop_get_api(loop_)), wake_(api_->defer_new(api_, &onWake, this)) {
    api_->defer_enable(wake_, 0);
    connect();
    pa_threaded_mainloop_start(loop_);
}

// Timers, streams and the context belong to the loop, so they are released under its lock while it
// still exists. Commands not yet run are discarded; they hold a bare pointer to this engine. The
// lock is given back before the stop, which waits for the loop's thread and would otherwise
// deadlock.
SoundPlayer::Engine::~Engine() {
    pa_threaded_mainloop_lock(loop_);
    track_.reset();
    retired_.clear();
    retry_.reset();
    commands_.clear();
    api_->defer_free(wake_);
    dropContext();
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
    // A deferred event fires on every turn of the loop while enabled, so leaving it on would keep
    // the thread spinning.
    api->defer_enable(event, 0);
    while (!engine.commands_.empty()) {
        std::function<void()> command = std::move(engine.commands_.front());
        engine.commands_.pop_front();
        command();
    }
}

void SoundPlayer::Engine::connect() {
    dropContext();
    context_ = pa_context_new(api_, "Kalvendo");
    // Set before connecting: loseOutput does nothing when the state is already None, and a waiting
    // file would then never be prepared after an immediate failure.
    output_ = Output::Connecting;
    pa_context_set_state_callback(context_, &onContextState, this);
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        loseOutput(pa_strerror(pa_context_errno(context_)));
}

void SoundPlayer::Engine::dropContext() {
    if (context_ == nullptr)
        return;
    // Disconnecting changes the context's state; with the callback still set, a deliberate
    // disconnect would be handled as a lost output.
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
}

void SoundPlayer::Engine::onContextState(pa_context* context, void* self) {
    auto& engine = *static_cast<Engine*>(self);
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY: {
        engine.output_ = Output::Ready;
        engine.retry_.reset();
        const bool wasMissing = engine.lostOutput_;
        engine.lostOutput_ = false;
        if (wasMissing)
            engine.listener_(Event{EventKind::OutputBack, 0, {}});
        if (!engine.track_)
            break;
        Track& track = *engine.track_;
        // A started track has been playing by the clock. If its place cannot be found or the
        // source cannot restart there, it stays silent and its end timer stays in force.
        if (track.started) {
            // A file that played on without sound goes on with sound where it is.
            const std::optional<std::int64_t> frame = engine.heardFrame(track);
            if (!frame || !track.source.restartAt(*frame))
                break;
            // The silent end must not cut off the file once it is heard again. Resetting nextFrame
            // forces a new mark, as createStream clears the marks and counts stream frames from 0
            // again.
            track.silentEnd.reset();
            track.nextFrame = -1;
            engine.createStream();
        } else if (!track.stream) {
            track.ready = false;
            engine.prepare();
        }
        break;
    }
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        engine.loseOutput(pa_strerror(pa_context_errno(context)));
        break;
    default:
        break;
    }
}

// One failure can arrive both through the state callback and as the result of connecting; the
// first call sets None and the second returns here. A started track goes on silently from the
// frame last heard, while one still waiting is prepared anew. The failed context is kept until
// connect replaces it, because this can run inside that context's own callback.
void SoundPlayer::Engine::loseOutput(const char* why) {
    if (output_ == Output::None)
        return;
    const bool wasReady = output_ == Output::Ready;
    output_ = Output::None;
    reportNoOutput(why);
    retired_.clear();
    lostOutput_ = true;
    if (wasReady)
        listener_(Event{EventKind::OutputLost, track_ ? track_->ticket : 0, {}});
    if (track_) {
        Track& track = *track_;
        if (track.started) {
            const std::int64_t from = track.heardFrame;
            track.stream.reset();
            playSilently(from);
        } else {
            track.stream.reset();
            track.ready = false;
            prepare();
        }
    }
    keepTrying();
}

// At most one timer is pending, and only while a track exists. With nothing open the retries stop,
// and the next open connects again.
void SoundPlayer::Engine::keepTrying() {
    if (output_ != Output::None || retry_ || !track_)
        return;
    retry_ = timerIn(retryUsec, &onRetry);
}

void SoundPlayer::Engine::onRetry(pa_mainloop_api*, pa_time_event*, const timeval*, void* self) {
    auto& engine = *static_cast<Engine*>(self);
    // The timer that just fired must be cleared first, or keepTrying would take it for a pending
    // one and never set another.
    engine.retry_.reset();
    if (engine.output_ == Output::None && engine.track_)
        engine.connect();
    engine.keepTrying();
}

void SoundPlayer::Engine::open(const std::string& path, std::uint64_t ticket,
                               const PlayOptions& options) {
    // The old file goes before the new one is decoded, so it stops even if the new one cannot be
    // played.
    dropTrack();
    std::optional<SoundDecoder> decoder = SoundDecoder::open(path);
    std::optional<PlaySource> source;
    if (decoder)
        source =
            PlaySource::open(std::move(*decoder),
                             PlaySource::Range{options.startFrame, options.endFrame, options.loop});
    if (!source) {
        busyTicket.compare_exchange_strong(ticket, 0);
        listener_(Event{EventKind::CannotPlay, ticket, path});
        return;
    }
    const int rate = source->sampleRate(), channels = source->channels();
    // The ramp starts at the full gain, so a new file begins at its proper level and does not
    // slide there from another.
    const float gain = volume_ * gainOfDb(options.gainDb);
    track_.emplace(Track{ticket,
                         path,
                         std::move(*source),
                         options.gainDb,
                         GainRamp(rate, gain),
                         History(rate, channels),
                         Stream{},
                         Timer{},
                         Clock::time_point{},
                         0,
                         {},
                         0,
                         -1,
                         options.startFrame});
    // A failed connection prepares the file to play without sound.
    if (output_ == Output::None)
        connect();
    else
        prepare();
}

// While connecting this does nothing: the context callback calls it again on success, and
// loseOutput on failure. With an output, readiness is announced later, when the stream reports it;
// without one, the file is ready now.
void SoundPlayer::Engine::prepare() {
    if (!track_ || output_ == Output::Connecting)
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
    Track& track = *track_;
    const pa_sample_spec format{PA_SAMPLE_FLOAT32NE,
                                static_cast<std::uint32_t>(track.source.sampleRate()),
                                static_cast<std::uint8_t>(track.source.channels())};
    // Assigns the channels in WAVE order; the extend form also yields a map for channel counts
    // that have no standard layout.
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
    // In order: the server's maximum length, the target fill, the amount needed before playing,
    // the smallest request, and a field for recording only. For 48000 Hz stereo floats, 8 bytes a
    // frame, the middle three are 76800, 1920 and 34560 bytes.
    const pa_buffer_attr buffer{static_cast<std::uint32_t>(-1), bytes(aheadUsec),
                                bytes(restartUsec), bytes(refillUsec),
                                static_cast<std::uint32_t>(-1)};
    // Corked until run: the first frames are written ahead, so that run only has to
    // let them go. A file that goes on after the output came back starts at once.
    const bool corked = !track.started;
    // The two timing flags keep the stream's clock up to date locally, so heardFrame can ask for
    // the time without waiting for the server.
    const auto flags = static_cast<pa_stream_flags_t>(
        (corked ? PA_STREAM_START_CORKED : PA_STREAM_NOFLAGS) | PA_STREAM_ADJUST_LATENCY |
        PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_INTERPOLATE_TIMING);
    if (pa_stream_connect_playback(stream.get(), nullptr, &buffer, flags, nullptr, nullptr) < 0) {
        cannotPlay();
        return;
    }
    // Stored only once connecting has succeeded. State changes reported before this are ignored,
    // since onStreamState compares its stream with the track's; on failure the local owner closes
    // it.
    track.stream = std::move(stream);
    track.written = 0;
    track.marks.clear();
    track.history = History(track.source.sampleRate(), track.source.channels());
    track.allWritten = false;
}

void SoundPlayer::Engine::onStreamState(pa_stream* stream, void* self) {
    auto& engine = *static_cast<Engine*>(self);
    if (!engine.track_ || engine.track_->stream.get() != stream)
        return;
    Track& track = *engine.track_;
    switch (pa_stream_get_state(stream)) {
    case PA_STREAM_READY:
        // Fills the buffer before Opened is sent, so sound is already waiting when run uncorks the
        // stream. A track that has started is only resuming and is not announced again.
        engine.fill();
        if (track.started)
            break;
        track.ready = true;
        engine.emit(EventKind::Opened, track);
        if (track.runWanted)
            engine.start();
        break;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
        // A lost server is dealt with where the connection reports it.
        if (pa_context_get_state(engine.context_) != PA_CONTEXT_READY)
            break;
        if (track.started)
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

// Reads until the block is full or the source gives nothing, as one read may stop short. A jump in
// the file position leaves a mark: with 5000 frames written, if 100 frames end at file frame 1000
// and the next read is at 0, the mark is {5100, 0}. The history is taken after the gain, so a
// later fade starts from exactly what was sent.
std::size_t SoundPlayer::Engine::render(Track& track, float* out, std::size_t frames) {
    const auto channels = static_cast<std::size_t>(track.source.channels());
    std::size_t done = 0;
    while (done < frames) {
        const std::int64_t frame = track.source.position();
        const std::size_t got = track.source.read(out + done * channels, frames - done);
        if (got == 0)
            break;
        if (frame != track.nextFrame)
            track.marks.push_back({track.written + static_cast<std::int64_t>(done), frame});
        track.nextFrame = frame + static_cast<std::int64_t>(got);
        done += got;
    }
    track.gain.apply(out, done, track.source.channels());
    track.history.add(track.written, out, done);
    return done;
}

void SoundPlayer::Engine::fill() {
    Track& track = *track_;
    pa_stream* stream = track.stream.get();
    const std::size_t frameBytes =
        sizeof(float) * static_cast<std::size_t>(track.source.channels());
    // Called for its effects: it drops marks already played and refreshes the heard frame, which
    // loseOutput falls back on when the stream is gone.
    heardFrame(track);
    while (!track.allWritten) {
        std::size_t bytes = pa_stream_writable_size(stream);
        if (bytes == 0 || bytes == static_cast<std::size_t>(-1))
            return;
        void* data = nullptr;
        // PulseAudio lends its own memory here and may change bytes to another size, so the frame
        // count must be taken from bytes afterwards. Space for less than a whole frame is not
        // used.
        if (pa_stream_begin_write(stream, &data, &bytes) < 0 || bytes < frameBytes)
            return;
        const std::size_t frames = render(track, static_cast<float*>(data), bytes / frameBytes);
        if (frames == 0) {
            pa_stream_cancel_write(stream);
            track.allWritten = true;
            // The drain ends when the output has played the last frame; it also lets a
            // file shorter than the restart amount play.
            forget(pa_stream_drain(stream, &onDrained, this));
            return;
        }
        pa_stream_write(stream, data, frames * frameBytes, nullptr, 0, PA_SEEK_RELATIVE);
        track.written += static_cast<std::int64_t>(frames);
    }
}

std::optional<std::int64_t> SoundPlayer::Engine::heardFrame(Track& track) {
    if (!track.started)
        return std::nullopt;
    // Without a stream the place comes from the clock: 2.5 s at 44100 Hz is 110250 frames past
    // silentFrom, which the source turns into a file frame, or into nothing.
    if (!track.stream) {
        const auto elapsed = std::chrono::duration<double>(Clock::now() - track.silentSince);
        const std::optional<std::int64_t> frame = track.source.frameAfter(
            track.silentFrom,
            static_cast<std::int64_t>(elapsed.count() * track.source.sampleRate()));
        if (frame)
            track.heardFrame = *frame;
        return frame;
    }
    pa_usec_t usec = 0;
    // Before the stream has a clock or anything written, the last known place stands.
    if (pa_stream_get_time(track.stream.get(), &usec) < 0 || track.marks.empty())
        return track.heardFrame;
    const std::int64_t index = framesIn(usec, track.source.sampleRate());
    // Drops marks the output has passed but keeps the one in force. With marks {0, 0} and {48000,
    // 0} and stream frame 48100 playing, the first goes and the result is file frame 100.
    while (track.marks.size() > 1 && track.marks[1].index <= index)
        track.marks.pop_front();
    const Mark& mark = track.marks.front();
    // The clamp keeps an interpolated clock from reporting a place before the mark or past what
    // was written: with a mark at 0 and 9600 frames written, a reading of 10000 counts as 9600.
    track.heardFrame = mark.frame + std::clamp<std::int64_t>(
                                        index - mark.index, 0,
                                        std::max<std::int64_t>(0, track.written - mark.index));
    return track.heardFrame;
}

void SoundPlayer::Engine::run() {
    if (!track_)
        return;
    if (track_->ready)
        start();
    else
        track_->runWanted = true;
}

// A second run changes nothing. Uncorking releases the frames that fill has already written;
// without a stream, the clock takes over from the source's position.
void SoundPlayer::Engine::start() {
    Track& track = *track_;
    if (track.started)
        return;
    track.started = true;
    if (track.stream)
        forget(pa_stream_cork(track.stream.get(), 0, nullptr, nullptr));
    else
        playSilently(track.source.position());
    setPlaying(true, track);
}

void SoundPlayer::Engine::playSilently(std::int64_t from) {
    Track& track = *track_;
    track.silentSince = Clock::now();
    track.silentFrom = from;
    track.heardFrame = from;
    track.silentEnd.reset();
    // 96000 frames left at 48000 Hz set the timer to 2 s. If the source gives no count, there is
    // no timer and the silent play goes on until something else ends it.
    if (std::optional<std::int64_t> left = track.source.framesLeft(from))
        track.silentEnd = timerIn(usecOf(*left, track.source.sampleRate()), &onSilentEnd);
    keepTrying();
}

void SoundPlayer::Engine::onDrained(pa_stream* stream, int success, void* self) {
    auto& engine = *static_cast<Engine*>(self);
    // A drain may complete for a stream that has since been replaced or let go of; its result must
    // not end the current track.
    if (success == 0 || !engine.track_ || engine.track_->stream.get() != stream)
        return;
    pa_usec_t latency = 0;
    int negative = 0;
    if (pa_stream_get_latency(stream, &latency, &negative) < 0 || negative != 0)
        latency = 0;
    // Moving the stream out first leaves endTrack nothing to fade, so the last sound in the output
    // is heard in full.
    engine.retire(std::move(engine.track_->stream), std::min(latency, maxOutputLatencyUsec));
    engine.endTrack();
}

void SoundPlayer::Engine::onSilentEnd(pa_mainloop_api*, pa_time_event* event, const timeval*,
                                      void* self) {
    auto& engine = *static_cast<Engine*>(self);
    if (engine.track_ && engine.track_->silentEnd.get() == event)
        engine.endTrack();
}

void SoundPlayer::Engine::retire(Stream stream, pa_usec_t after) {
    Retired& retired = retired_.emplace_back();
    retired.stream = std::move(stream);
    retired.timer = timerIn(after + retireMarginUsec, &onRetired);
}

void SoundPlayer::Engine::onRetired(pa_mainloop_api*, pa_time_event* event, const timeval*,
                                    void* self) {
    auto& engine = *static_cast<Engine*>(self);
    // Erasing the entry closes its stream and frees the very timer that is firing. Timers are
    // compared by address, which finds the right entry when several streams are retiring.
    engine.retired_.remove_if([event](const Retired& r) { return r.timer.get() == event; });
}

// The output's buffer holds up to aheadUsec of sound beyond what is heard. What of it
// the server has not taken yet is written over with a fade of the same frames and then
// silence, as soon as the server has said which frame it reads next.
void SoundPlayer::Engine::fadeOut(Track& track) {
    if (!track.stream)
        return;
    // A corked stream has played nothing, and without a ready output the server cannot be asked
    // for timing, so the stream is simply closed.
    if (!track.started || output_ != Output::Ready) {
        track.stream.reset();
        return;
    }
    Retired& retired = retired_.emplace_back();
    retired.rate = track.source.sampleRate();
    retired.channels = track.source.channels();
    retired.written = track.written;
    // Keeps the request within what the history ring holds: at 48000 Hz at most 19199 of its 19200
    // frames. With 50000 frames written the tail then starts at 30801. It is copied because the
    // track, and its history, are destroyed right after.
    const std::int64_t kept =
        std::min<std::int64_t>(track.written, framesIn(historyUsec, retired.rate) - 1);
    retired.tailIndex = track.written - kept;
    retired.tail.resize(static_cast<std::size_t>(kept) *
                        static_cast<std::size_t>(retired.channels));
    track.history.copy(retired.tailIndex, static_cast<std::size_t>(kept), retired.tail.data());
    retired.stream = std::move(track.stream);
    pa_stream_set_write_callback(retired.stream.get(), nullptr, nullptr);
    pa_stream_set_state_callback(retired.stream.get(), nullptr, nullptr);
    // Frees the entry even if the timing reply fails or never comes; writeFade replaces it with a
    // closer estimate.
    retired.timer = timerIn(maxOutputLatencyUsec, &onRetired);
    retired.timing.reset(pa_stream_update_timing_info(retired.stream.get(), &onFadeTiming, this));
    if (!retired.timing)
        retired.stream.reset();
}

void SoundPlayer::Engine::onFadeTiming(pa_stream* stream, int success, void* self) {
    auto& engine = *static_cast<Engine*>(self);
    for (Retired& retired : engine.retired_) {
        if (retired.stream.get() != stream || !retired.timing)
            continue;
        // The request is complete, so it is released here and not cancelled later with the entry.
        retired.timing.reset();
        if (success != 0)
            engine.writeFade(retired);
        return;
    }
}

void SoundPlayer::Engine::writeFade(Retired& retired) {
    const pa_timing_info* timing = pa_stream_get_timing_info(retired.stream.get());
    const auto frameBytes = static_cast<std::int64_t>(sizeof(float)) * retired.channels;
    if (timing == nullptr || timing->read_index_corrupt != 0)
        return;
    timeval now{};
    pa_gettimeofday(&now);
    // The read index was true at the timestamp; the time since then is added because the server
    // has gone on reading.
    const pa_usec_t since = pa_timeval_diff(&now, &timing->timestamp);
    const std::int64_t readFrame = timing->read_index / frameBytes;
    // At 48000 Hz stereo, a read index of 384000 bytes is frame 48000. With 2 ms since the
    // reading, 20 ms in the sink and the 25 ms lead, 47 ms or 2256 frames are added, so the fade
    // starts at 50256. If 57600 frames were written, 7344 are replaced.
    const std::int64_t from =
        readFrame + framesIn(since + timing->sink_usec + fadeLeadUsec, retired.rate);
    pa_usec_t heardIn = timing->sink_usec;
    // Outside this range there is either nothing left to replace or no copy of the sound at that
    // place; the buffer then plays out as it is.
    if (from < retired.written && from >= retired.tailIndex) {
        const auto frames = static_cast<std::size_t>(retired.written - from);
        const auto channels = static_cast<std::size_t>(retired.channels);
        std::vector<float> sound(retired.tail.begin() + static_cast<std::ptrdiff_t>(
                                                            (from - retired.tailIndex) * channels),
                                 retired.tail.end());
        const auto ramp =
            static_cast<std::size_t>(std::max(1.0, retired.rate * fadeOutMs / 1000.0));
        // Qualified because the member function of the same name hides the free one.
        kalvendo::fadeOut(sound.data(), frames, retired.channels, ramp);
        // An absolute seek goes back over frames already sent, and the new data reaches exactly to
        // the end of the old, so no unfaded sound is left behind it.
        pa_stream_write(retired.stream.get(), sound.data(), sound.size() * sizeof(float), nullptr,
                        from * frameBytes, PA_SEEK_ABSOLUTE);
        heardIn += usecOf(from - readFrame + static_cast<std::int64_t>(ramp), retired.rate);
    } else {
        // Without a fade all the unread sound must play: 57600 written and 48000 read leave 9600
        // frames, 200 ms at 48000 Hz, on top of the sink's latency.
        heardIn += usecOf(retired.written - readFrame, retired.rate);
    }
    retired.tail = {};
    retired.timer = timerIn(std::min(heardIn, maxOutputLatencyUsec) + retireMarginUsec, &onRetired);
}

void SoundPlayer::Engine::stop() {
    dropTrack();
}

// The volume is kept for files opened later. The gain is applied as frames are rendered, so sound
// already in the buffer still plays at the old level.
void SoundPlayer::Engine::setVolume(float gain) {
    volume_ = gain;
    if (track_)
        track_->gain.setTarget(volume_ * gainOfDb(track_->gainDb));
}

// Affects only the current track; a later open takes its loop setting from its own options.
void SoundPlayer::Engine::setLoop(bool loop) {
    if (track_)
        track_->source.setLoop(loop);
}

std::optional<SoundPlayer::Position> SoundPlayer::Engine::position() {
    // Needed even for a query, since heardFrame drops marks and updates the track. The result is
    // empty with no track or before it has started.
    pa_threaded_mainloop_lock(loop_);
    std::optional<Position> at;
    if (track_) {
        if (std::optional<std::int64_t> frame = heardFrame(*track_))
            at = Position{track_->ticket, *frame, track_->source.sampleRate()};
    }
    pa_threaded_mainloop_unlock(loop_);
    return at;
}

void SoundPlayer::Engine::cannotPlay() {
    // Built first, because the track is destroyed below and a failed compare-exchange overwrites
    // the local ticket.
    Event event{EventKind::CannotPlay, track_->ticket, track_->path};
    std::uint64_t ticket = track_->ticket;
    track_.reset();
    busyTicket.compare_exchange_strong(ticket, 0);
    listener_(event);
}

// The path is copied and the stream handed to the fade before the track is destroyed. The flag
// changes before the listener is called, so a listener that asks isPlaying gets the new state. A
// file that never started sends no event.
void SoundPlayer::Engine::endTrack() {
    std::uint64_t ticket = track_->ticket;
    const std::string path = track_->path;
    fadeOut(*track_);
    track_.reset();
    busyTicket.compare_exchange_strong(ticket, 0);
    if (playing.exchange(false))
        listener_(Event{EventKind::StateChanged, ticket, path});
}

void SoundPlayer::Engine::dropTrack() {
    if (track_)
        endTrack();
}

// The exchange makes repeated calls with the same state silent.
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

// Defined here, where Engine is a complete type, as unique_ptr needs to delete it.
SoundPlayer::~SoundPlayer() = default;

void SoundPlayer::open(const std::string& path, std::uint64_t ticket) {
    open(path, ticket, PlayOptions{});
}

void SoundPlayer::open(const std::string& path, std::uint64_t ticket, const PlayOptions& options) {
    // Set by the caller's thread, so isBusy is true as soon as open returns, before the loop has
    // run the command.
    engine_->busyTicket = ticket;
    engine_->post(
        [engine = engine_.get(), path, ticket, options] { engine->open(path, ticket, options); });
}

// May follow open at once: commands run in order, and a run that finds the file not ready is
// remembered until it is.
void SoundPlayer::run() {
    engine_->post([engine = engine_.get()] { engine->run(); });
}

void SoundPlayer::stop() {
    engine_->busyTicket = 0;
    engine_->post([engine = engine_.get()] { engine->stop(); });
}

void SoundPlayer::setVolume(float gain) {
    engine_->post([engine = engine_.get(), gain] { engine->setVolume(gain); });
}

void SoundPlayer::setLoop(bool loop) {
    engine_->post([engine = engine_.get(), loop] { engine->setLoop(loop); });
}

bool SoundPlayer::isPlaying() const {
    return engine_->playing.load();
}

bool SoundPlayer::isBusy() const {
    // stop clears the ticket at once, but a playing file still counts as busy until the loop has
    // carried out the command.
    return engine_->busyTicket.load() != 0 || engine_->playing.load();
}

std::optional<SoundPlayer::Position> SoundPlayer::position() const {
    return engine_->position();
}

} // namespace kalvendo
