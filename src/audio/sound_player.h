#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kalvendo {

// Plays one sound file at a time through the sound server, on the sound client's
// own thread: opening, decoding and writing never run on the caller's thread.
// Without a server it plays each file silently for its length, so that whatever
// waits for files to end still sees them end; it says so once on standard error.
class SoundPlayer {
  public:
    enum class EventKind {
        Opened,       // the file is open and ready to start at once
        CannotPlay,   // the file cannot be read or decoded
        StateChanged, // playing started or ended
    };
    struct Event {
        EventKind kind;
        std::uint64_t ticket; // the ticket of the open that the event belongs to
        std::string path;
    };
    // Called on the player's thread, which it must not hold up: it hands the event on.
    using Listener = std::function<void(const Event&)>;

    explicit SoundPlayer(Listener listener);
    ~SoundPlayer();
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    // Drops the file held (cutting its sound) and opens path.
    void open(const std::string& path, std::uint64_t ticket);
    // Starts the file opened last, at once if it is open, else as soon as it is.
    void run();
    // Silences everything, the end of a file that has just finished included.
    void stop();
    // True from the start of a file until its last frame has been played out.
    bool isPlaying() const;

  private:
    class Engine;
    std::unique_ptr<Engine> engine_;
};

} // namespace kalvendo
