#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kalvendo {

// Plays one sound file at a time through the sound server, on the sound client's
// own thread: opening, decoding and writing never run on the caller's thread.
// What is cut off (Stop, another file) fades out over a few milliseconds; the start
// of a file is not faded. Without a server it plays each file silently for its
// length, so that whatever waits for files to end still sees them end; it says so
// once on standard error, and tries the server again at the next file and, while a
// file plays, every second.
class SoundPlayer {
  public:
    enum class EventKind {
        Opened,       // the file is open and ready to start at once
        CannotPlay,   // the file cannot be read or decoded
        StateChanged, // playing started or ended
        OutputLost,   // the sound server went away; files play silently
        OutputBack,   // the sound server is there again (or for the first time)
    };
    struct Event {
        EventKind kind;
        std::uint64_t ticket; // the ticket of the open that the event belongs to
        std::string path;
    };
    // Called on the player's thread, which it must not hold up: it hands the event on.
    using Listener = std::function<void(const Event&)>;

    // What of a file is played: from a frame, up to an end frame or the file's end, and
    // whether it loops; and a gain of its own in dB on top of the volume.
    struct PlayOptions {
        std::int64_t startFrame = 0;
        std::optional<std::int64_t> endFrame;
        bool loop = false;
        double gainDb = 0;
    };
    // The file frame being heard now, with the output's latency taken into account.
    struct Position {
        std::uint64_t ticket = 0;
        std::int64_t frame = 0;
        int sampleRate = 0;
    };

    explicit SoundPlayer(Listener listener);
    ~SoundPlayer();
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    // Fades out the file held and opens path.
    void open(const std::string& path, std::uint64_t ticket);
    void open(const std::string& path, std::uint64_t ticket, const PlayOptions& options);
    // Starts the file opened last, at once if it is open, else as soon as it is.
    void run();
    // Fades out everything, the end of a file that has just finished included.
    void stop();
    // The volume of every file, a factor from 0 (mute) to 1; changes are smoothed.
    void setVolume(float gain);
    // Whether the file playing repeats its loop region from now on.
    void setLoop(bool loop);
    // True from the start of a file until its last frame has been played out.
    bool isPlaying() const;
    // True from an open until Stop or the end of that file: a file on its way to the
    // output counts, so that a toggle between play and stop follows what is heard.
    bool isBusy() const;
    std::optional<Position> position() const;

  private:
    class Engine;
    std::unique_ptr<Engine> engine_;
};

} // namespace kalvendo
