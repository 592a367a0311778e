/*
 * Works out playing gains, shapes interleaved samples in place and hands out a decoder's frames
 * with looping. PlaySource::open settles the play's end and loop region before the first read;
 * after that, read and restartAt keep position_ in step with the decoder. frameAfter and
 * framesLeft apply the same loop rule by arithmetic alone, without touching the decoder.
 */
#include "audio/play_signal.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kalvendo {

double matchedGainDb(const LoudnessFacts& facts, double targetLufs) {
    // A file at -30 LUFS with its peak at -6 dBFS wants +10 dB for a target of -20, but gets +6.
    return std::min(targetLufs - facts.integratedLufs, -facts.peakDbfs);
}

float gainOfDb(double db) {
    if (std::isinf(db) && db < 0)
        return 0.0F;
    return static_cast<float>(std::pow(10.0, db / 20.0));
}

void fadeOut(float* samples, std::size_t frames, int channels, std::size_t rampFrames,
             std::size_t rampDone) {
    const auto width = static_cast<std::size_t>(channels);
    for (std::size_t i = 0; i < frames; ++i) {
        // Counting from 1 makes the ramp's last frame exactly 0, and a caller fading block by
        // block passes the frames already done as rampDone.
        const std::size_t n = rampDone + i + 1;
        // This test also keeps a rampFrames of 0 from reaching the division.
        const double gain = n >= rampFrames
                                ? 0.0
                                : 0.5 * (1.0 + std::cos(std::numbers::pi * static_cast<double>(n) /
                                                        static_cast<double>(rampFrames)));
        for (std::size_t c = 0; c < width; ++c)
            samples[i * width + c] = static_cast<float>(samples[i * width + c] * gain);
    }
}

GainRamp::GainRamp(int rate, float gain, double rampMs)
    : current_(gain), target_(gain),
      rampFrames_(std::max<std::size_t>(1, static_cast<std::size_t>(rate * rampMs / 1000.0))) {}

void GainRamp::setTarget(float gain) {
    target_ = gain;
    // The step starts from the current gain, so a change in the middle of a ramp makes no jump and
    // takes rampFrames_ frames again.
    step_ = (target_ - current_) / static_cast<float>(rampFrames_);
}

void GainRamp::apply(float* samples, std::size_t frames, int channels) {
    const auto width = static_cast<std::size_t>(channels);
    for (std::size_t i = 0; i < frames; ++i) {
        if (current_ != target_) {
            current_ += step_;
            // Rounded steps may miss the target, so passing it ends the ramp on it exactly; a
            // difference too small to give a step is taken at once.
            if ((step_ > 0 && current_ > target_) || (step_ < 0 && current_ < target_) ||
                step_ == 0)
                current_ = target_;
        }
        for (std::size_t c = 0; c < width; ++c) {
            float& s = samples[i * width + c];
            s = std::clamp(s * current_, -1.0F, 1.0F);
        }
    }
}

std::optional<PlaySource> PlaySource::open(SoundDecoder decoder, const Range& range) {
    const std::int64_t frames = decoder.frames();
    std::int64_t end = range.end ? std::min(*range.end, frames) : frames;
    const std::int64_t start = std::clamp<std::int64_t>(range.start, 0, frames);
    // An end at or before the start counts as no end: the play runs to the file's end.
    if (end <= start)
        end = frames;
    // The region is set even for a play that does not loop, since setLoop may turn looping on
    // later.
    SoundDecoder::LoopRegion loop{0, frames};
    if (range.end)
        loop = {start, end};
    else if (std::optional<SoundDecoder::LoopRegion> sampler = decoder.loopRegion())
        loop = *sampler;
    PlaySource source(std::move(decoder), end, loop, range.loop);
    if (!source.restartAt(start))
        return std::nullopt;
    return source;
}

PlaySource::PlaySource(SoundDecoder decoder, std::int64_t end, SoundDecoder::LoopRegion loop,
                       bool looping)
    : decoder_(std::move(decoder)), end_(end), loopRegion_(loop), loop_(looping) {}

bool PlaySource::restartAt(std::int64_t frame) {
    // A fresh source at frame 0 needs no seek, which would discard the decoder's first block.
    if (frame != 0 && !decoder_.seek(frame))
        return false;
    if (frame == 0 && position_ != 0 && !decoder_.seek(0))
        return false;
    position_ = frame;
    return true;
}

std::size_t PlaySource::read(float* out, std::size_t frames) {
    // The second attempt reads after a jump to the loop's start; if that gives nothing either, the
    // play ends instead of spinning.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const bool wraps = loop_ && inLoop(position_);
        const std::int64_t limit = wraps ? loopRegion_.end : end_;
        const auto wanted =
            static_cast<std::size_t>(std::min<std::int64_t>(limit - position_, frames));
        const std::size_t got = wanted == 0 ? 0 : decoder_.read(out, wanted);
        if (got > 0) {
            position_ += static_cast<std::int64_t>(got);
            return got;
        }
        // At the loop's end, or at a file's real end before the one its header gives.
        if (!wraps || position_ <= loopRegion_.start || !restartAt(loopRegion_.start))
            return 0;
    }
    return 0;
}

std::optional<std::int64_t> PlaySource::frameAfter(std::int64_t from, std::int64_t elapsed) const {
    const std::int64_t frame = from + elapsed;
    // With a loop of [100, 200), 120 frames after frame 150 is 270, which wraps to 100 + 70 = 170.
    if (loop_ && inLoop(from) && frame >= loopRegion_.end) {
        const std::int64_t length = loopRegion_.end - loopRegion_.start;
        return loopRegion_.start + (frame - loopRegion_.end) % length;
    }
    if (frame >= end_)
        return std::nullopt;
    return frame;
}

std::optional<std::int64_t> PlaySource::framesLeft(std::int64_t from) const {
    if (loop_ && inLoop(from))
        return std::nullopt;
    return std::max<std::int64_t>(0, end_ - from);
}

} // namespace kalvendo
