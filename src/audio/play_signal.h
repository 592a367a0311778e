#pragma once

#include "audio/sound_decoder.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace kalvendo {

// How long Stop, a new row and a jump take to fade what plays out.
inline constexpr double fadeOutMs = 4.0;
// The loudness that matched playing brings every file to.
inline constexpr double matchedLoudnessLufs = -20.0;

// The loudness facts of one file that matched playing needs.
struct LoudnessFacts {
    double integratedLufs = 0;
    double peakDbfs = 0; // the highest sample, 0 dBFS at full scale
};

// The gain in dB that brings the file to the target loudness, lowered where the file's
// peak would rise above full scale.
double matchedGainDb(const LoudnessFacts& facts, double targetLufs = matchedLoudnessLufs);
// dB to a factor; -inf (mute) gives 0.
float gainOfDb(double db);

// Multiplies frames [0, frames) by a raised-cosine ramp that falls from 1 to 0 over
// rampFrames frames, frame 0 being the ramp's frame rampDone; frames past the ramp
// become silence.
void fadeOut(float* samples, std::size_t frames, int channels, std::size_t rampFrames,
             std::size_t rampDone = 0);

// A gain that moves to a new value in a straight line over a short time, so that a
// change is heard without zipper noise; samples are kept within full scale.
class GainRamp {
  public:
    GainRamp(int rate, float gain, double rampMs = 20);
    void setTarget(float gain);
    void apply(float* samples, std::size_t frames, int channels);
    float current() const { return current_; }
    float target() const { return target_; }

  private:
    float current_, target_, step_ = 0;
    std::size_t rampFrames_;
};

// The frames of one play of a file: from a start frame to an end frame (the file's
// end by default), and, when looping, the loop region again and again. The region is
// the range played when the play has an end, else the file's sampler loop, else the
// whole file.
class PlaySource {
  public:
    struct Range {
        std::int64_t start = 0;
        std::optional<std::int64_t> end;
        bool loop = false;
    };
    // nullopt when the decoder cannot go to the start frame.
    static std::optional<PlaySource> open(SoundDecoder decoder, const Range& range);

    int channels() const { return decoder_.channels(); }
    int sampleRate() const { return decoder_.sampleRate(); }
    // Reads up to frames frames of consecutive file frames: a read stops at the loop's
    // end, and the next one starts at its start. 0 at the end of the play.
    std::size_t read(float* out, std::size_t frames);
    // The file frame that the next read starts with.
    std::int64_t position() const { return position_; }
    // Loops from now on, or plays on to the end.
    void setLoop(bool loop) { loop_ = loop; }
    bool loops() const { return loop_; }
    // The file frame heard elapsed frames after frame from, or nullopt once the play
    // has ended by then; for a play without sound.
    std::optional<std::int64_t> frameAfter(std::int64_t from, std::int64_t elapsed) const;
    // The frames from frame from to the end of the play; nullopt when it loops forever.
    std::optional<std::int64_t> framesLeft(std::int64_t from) const;
    // Goes to a file frame within the play; false when the decoder cannot.
    bool restartAt(std::int64_t frame);

  private:
    PlaySource(SoundDecoder decoder, std::int64_t end, SoundDecoder::LoopRegion loop, bool looping);
    bool inLoop(std::int64_t frame) const { return frame <= loopRegion_.end; }

    SoundDecoder decoder_;
    std::int64_t end_;
    SoundDecoder::LoopRegion loopRegion_;
    bool loop_;
    std::int64_t position_ = 0;
};

} // namespace kalvendo
