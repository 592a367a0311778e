#include "analysis/loudness_meter.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace kalvendo {
namespace {

// What a sound holds, channel by channel.
enum class Content {
    Noise,      // white noise at about -12 dBFS, another on each channel
    Sines,      // a different tone on each channel, from 30 Hz to 12 kHz
    Bursts,     // loud tones with quiet and silent stretches, so that both gates drop blocks
    NearGate,   // noise that rises through -70 LUFS
    Rising,     // a tone rising by 40 dB, so that blocks lie on both sides of the relative gate
    EndsSilent, // one second of noise, then digital silence
    Silence,
};

struct Sound {
    int rate;
    int channels;
    double seconds;
    Content content;
};

std::vector<float> make(const Sound& sound) {
    const auto frames = static_cast<std::size_t>(sound.seconds * sound.rate);
    const auto channels = static_cast<std::size_t>(sound.channels);
    std::vector<float> out(frames * channels);
    std::uint32_t seed = 2024;
    auto noise = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<double>(seed >> 8) / 8388608.0 - 1.0;
    };
    for (std::size_t f = 0; f < frames; ++f) {
        const double t = static_cast<double>(f) / sound.rate;
        for (std::size_t c = 0; c < channels; ++c) {
            const double hz = 30.0 * std::pow(2.0, static_cast<double>(c) * 1.3);
            const double tone = std::sin(2 * std::numbers::pi * hz * t);
            double v = 0;
            switch (sound.content) {
            case Content::Noise:
                v = 0.25 * noise();
                break;
            case Content::Sines:
                v = 0.6 * tone;
                break;
            case Content::Bursts: {
                const int part = static_cast<int>(t / 0.35) % 4;
                v = part == 0   ? 0.9 * tone
                    : part == 1 ? 0.002 * tone
                    : part == 2 ? 0.0
                                : 0.1 * noise();
                break;
            }
            case Content::Rising:
                v = 0.8 * std::pow(10.0, 2 * (t / sound.seconds - 1)) * tone;
                break;
            case Content::NearGate:
                v = 1e-4 * (1 + 4 * t / sound.seconds) * noise();
                break;
            case Content::EndsSilent:
                v = t < 1.0 ? 0.3 * noise() : 0.0;
                break;
            case Content::Silence:
                break;
            }
            out[f * channels + c] = static_cast<float>(v);
        }
    }
    return out;
}

struct MeterCloser {
    void operator()(ebur128_state* state) const { ebur128_destroy(&state); }
};

// libebur128's integrated and momentary loudness of the frames, fed in pieces.
std::pair<double, double> reference(const Sound& sound, const std::vector<float>& frames,
                                    std::size_t piece) {
    std::unique_ptr<ebur128_state, MeterCloser> meter(
        ebur128_init(static_cast<unsigned>(sound.channels), static_cast<unsigned long>(sound.rate),
                     EBUR128_MODE_I));
    const auto channels = static_cast<std::size_t>(sound.channels);
    const std::size_t count = frames.size() / channels;
    for (std::size_t at = 0; at < count; at += piece)
        ebur128_add_frames_float(meter.get(), frames.data() + at * channels,
                                 std::min(piece, count - at));
    double integrated = 0, momentary = 0;
    EXPECT_EQ(ebur128_loudness_global(meter.get(), &integrated), EBUR128_SUCCESS);
    EXPECT_EQ(ebur128_loudness_momentary(meter.get(), &momentary), EBUR128_SUCCESS);
    return {integrated, momentary};
}

void expectSameLoudness(double ours, double theirs, const std::string& what) {
    if (std::isinf(theirs))
        EXPECT_EQ(ours, theirs) << what;
    else
        EXPECT_NEAR(ours, theirs, 1e-6) << what;
}

// The meter against libebur128 on sounds of the usual rates and layouts: the
// surround weights, the channels left out, blocks that either gate drops, a sound
// just shorter than the first block, and frames handed over in pieces that do and
// do not line up with the 100 ms steps.
TEST(LoudnessMeter, AgreesWithLibebur128) {
    const Sound sounds[] = {
        {44100, 1, 1.0, Content::Noise},      {48000, 2, 3.7, Content::Bursts},
        {22050, 1, 0.45, Content::Sines},     {11025, 2, 0.4, Content::Noise},
        {8000, 3, 2.0, Content::Sines},       {96000, 4, 1.3, Content::Noise},
        {192000, 5, 0.8, Content::Bursts},    {48000, 6, 1.1, Content::Sines},
        {44100, 8, 0.6, Content::Noise},      {44100, 2, 6.0, Content::Bursts},
        {48000, 1, 0.3, Content::Sines},      {44100, 2, 0.05, Content::Noise},
        {44100, 2, 2.0, Content::Silence},    {48000, 2, 3.0, Content::NearGate},
        {44100, 1, 8.0, Content::EndsSilent}, {44100, 2, 5.0, Content::Rising},
    };
    for (const Sound& sound : sounds) {
        const std::vector<float> frames = make(sound);
        const std::string what = std::to_string(sound.rate) + " Hz, " +
                                 std::to_string(sound.channels) + " channels, " +
                                 std::to_string(sound.seconds) + " s, content " +
                                 std::to_string(static_cast<int>(sound.content));
        const auto [integrated, momentary] = reference(sound, frames, 4096);
        const auto channels = static_cast<std::size_t>(sound.channels);
        const std::size_t count = frames.size() / channels;
        for (const std::size_t piece :
             {std::size_t{1}, std::size_t{997}, std::size_t{4096}, count}) {
            if (piece == 0 || (piece == 1 && count > 100000))
                continue;
            LoudnessMeter meter(sound.channels, sound.rate);
            for (std::size_t at = 0; at < count; at += piece)
                meter.add(frames.data() + at * channels, std::min(piece, count - at));
            expectSameLoudness(meter.integrated(), integrated,
                               what + ", pieces of " + std::to_string(piece));
            // Within one window the momentary loudness covers every frame.
            if (count <= 4 * static_cast<std::size_t>((sound.rate + 5) / 10))
                expectSameLoudness(meter.momentaryOfAll(), momentary,
                                   what + ", momentary, pieces of " + std::to_string(piece));
        }
    }
}

} // namespace
} // namespace kalvendo
