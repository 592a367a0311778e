#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kalvendo::test {

// A tone whose frequency glides from startHz to endHz, the same on every channel,
// starting at a zero crossing.
struct Tone {
    double startHz = 1000;
    double endHz = 1000;
    double ms = 100;
    int rate = 44100;
    int channels = 1;
    double amplitude = 0.5;
    int frames() const { return static_cast<int>(ms * rate / 1000.0 + 0.5); }
};
// Interleaved samples in [-1, 1].
std::vector<float> toneSamples(const Tone& tone);

enum class SampleCoding { Unsigned8, Pcm16, Pcm24, Pcm32, Float32 };
struct WavLayout {
    SampleCoding coding = SampleCoding::Pcm16;
    bool extensible = false;      // WAVE_FORMAT_EXTENSIBLE
    bool chunksBeforeFmt = false; // an odd-length LIST and a bext chunk before fmt
};
// A WAV file of the tone; a data chunk of odd length gets its pad byte.
std::string toneWav(const Tone& tone, WavLayout layout = {});
// A WAV file of interleaved samples in [-1, 1].
std::string samplesWav(const std::vector<float>& samples, int rate, int channels,
                       WavLayout layout = {});
// The WAV file with a sampler chunk whose one forward loop runs from frame first to
// frame last, both included.
std::string withSamplerLoop(const std::string& wav, std::uint32_t first, std::uint32_t last);

enum class AiffCoding { Aiff16, AifcNone16, AifcSowt16, AifcFloat32 };
std::string toneAiff(const Tone& tone, AiffCoding coding, bool commAfterSound = false);

// A stretch of sound in a recording, between silences.
struct Heard {
    double startMs = 0;
    double lengthMs = 0;
};
// The stretches where the mono signal rises above threshold, split where it stays
// below for longer than splitMs.
std::vector<Heard> soundsIn(const std::vector<float>& mono, int rate, double threshold = 0.02,
                            double splitMs = 5);
// The mean frequency between two moments, from the rising zero crossings.
double frequencyIn(const std::vector<float>& mono, int rate, double fromMs, double toMs);

} // namespace kalvendo::test
