/*
 * Builds WAV and AIFF files in memory from synthetic tones, and measures recordings: where sound
 * lies in them and at what frequency. Both kinds of file are made the same way: floats in [-1, 1]
 * become coded samples, chunk() puts an id and a length before each body, and the outermost chunk
 * is wrapped last because its length counts everything inside. WAV numbers go through le and AIFF
 * numbers through be, except for the samples of one AIFF coding. The measuring functions take mono
 * samples and keep no state between calls.
 */
#include "support/tone_files.h"

#include "support/sound_files.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

namespace kalvendo::test {

namespace {

std::uint32_t floatBits(float f) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// Full scale is 2^(bits-1) - 1, so 1 and -1 both fit: at 16 bits 0.5 becomes 16384 and -1 becomes
// -32767. The cast through int32 keeps the two's complement pattern, whose low bytes are written.
std::uint32_t scaled(float sample, int bits) {
    const double top = std::ldexp(1.0, bits - 1) - 1;
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(std::lround(sample * top)));
}

int bytesPerSample(SampleCoding coding) {
    switch (coding) {
    case SampleCoding::Unsigned8:
        return 1;
    case SampleCoding::Pcm16:
        return 2;
    case SampleCoding::Pcm24:
        return 3;
    default:
        return 4;
    }
}

std::string wavData(const std::vector<float>& samples, SampleCoding coding) {
    std::string s;
    for (float x : samples) {
        switch (coding) {
        case SampleCoding::Unsigned8:
            // Eight-bit WAV samples are unsigned around 128: -1 gives 1, silence 128 and 1 gives
            // 255.
            s.push_back(static_cast<char>(128 + std::lround(x * 127)));
            break;
        case SampleCoding::Float32:
            le(s, floatBits(x), 4);
            break;
        default:
            le(s, scaled(x, 8 * bytesPerSample(coding)), bytesPerSample(coding));
        }
    }
    return s;
}

// The length written leaves out the pad byte: a body of 17 bytes says 17 but takes 18 after its
// header. The id must be four characters, as nothing here fills it up.
void chunk(std::string& s, const char* id, const std::string& body, bool bigEndian = false) {
    s += id;
    (bigEndian ? be : le)(s, static_cast<std::uint32_t>(body.size()), 4);
    s += body;
    if (body.size() % 2 != 0)
        s.push_back('\0');
}

} // namespace

std::vector<float> toneSamples(const Tone& tone) {
    const int frames = tone.frames();
    std::vector<float> out;
    out.reserve(static_cast<std::size_t>(frames) * static_cast<std::size_t>(tone.channels));
    double phase = 0;
    for (int i = 0; i < frames; ++i) {
        // The glide is linear and reaches endHz on the last frame: three frames from 100 to 300 Hz
        // get 100, 200 and 300. The max keeps a tone of one frame from dividing by zero.
        const double hz = tone.startHz + (tone.endHz - tone.startHz) * i / std::max(1, frames - 1);
        const auto x = static_cast<float>(tone.amplitude * std::sin(phase));
        out.insert(out.end(), static_cast<std::size_t>(tone.channels), x);
        // Summing the phase keeps the wave free of jumps while the frequency changes. It advances
        // after the sample is taken, so the first sample is 0.
        phase += 2 * std::numbers::pi * hz / tone.rate;
    }
    return out;
}

std::string toneWav(const Tone& tone, WavLayout layout) {
    return samplesWav(toneSamples(tone), tone.rate, tone.channels, layout);
}

std::string samplesWav(const std::vector<float>& samples, int rate, int channels,
                       WavLayout layout) {
    // Only the rate and the channels of this tone are used; the length comes from samples.
    const Tone tone{0, 0, 0, rate, channels};
    const int bytes = bytesPerSample(layout.coding);
    const bool isFloat = layout.coding == SampleCoding::Float32;
    const auto blockAlign = static_cast<std::uint32_t>(tone.channels * bytes);
    std::string fmt;
    // Tag 1 is PCM and 3 is float. The extensible tag hides which of them applies, so the code is
    // repeated in the extension below.
    le(fmt, layout.extensible ? 0xFFFE : (isFloat ? 3 : 1), 2);
    le(fmt, static_cast<std::uint32_t>(tone.channels), 2);
    le(fmt, static_cast<std::uint32_t>(tone.rate), 4);
    le(fmt, static_cast<std::uint32_t>(tone.rate) * blockAlign, 4);
    le(fmt, blockAlign, 2);
    le(fmt, static_cast<std::uint32_t>(8 * bytes), 2);
    if (layout.extensible) {
        // The extension's 22 bytes are the 2 and 4 written next and a 16-byte subformat, itself 4
        // and 12.
        le(fmt, 22, 2);
        le(fmt, static_cast<std::uint32_t>(8 * bytes), 2);
        // One bit for each channel from the lowest up: two channels give 3.
        le(fmt, (1u << tone.channels) - 1, 4);
        le(fmt, isFloat ? 3 : 1, 4);
        // The explicit length is needed because the literal holds zero bytes.
        fmt += std::string("\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 12);
    }
    std::string body = "WAVE";
    if (layout.chunksBeforeFmt) {
        chunk(body, "LIST", std::string("INFOICMT\x05\0\0\0odd!\0", 17));
        chunk(body, "bext", std::string(602, '\0'));
    }
    chunk(body, "fmt ", fmt);
    chunk(body, "data", wavData(samples, layout.coding));
    std::string s;
    chunk(s, "RIFF", body);
    return s;
}

std::string withSamplerLoop(const std::string& wav, std::uint32_t first, std::uint32_t last) {
    std::string smpl;
    for (std::uint32_t field : {0u, 0u, 22676u, 60u, 0u, 0u, 0u, 1u, 0u})
        le(smpl, field, 4);
    for (std::uint32_t field : {0u, 0u, first, last, 0u, 0u})
        le(smpl, field, 4);
    // Drops the RIFF id and the old length but keeps "WAVE" and the chunks, so that the new length
    // counts the added one too. Input shorter than 8 bytes makes substr throw.
    std::string body = wav.substr(8);
    chunk(body, "smpl", smpl);
    std::string s;
    chunk(s, "RIFF", body);
    return s;
}

std::string toneAiff(const Tone& tone, AiffCoding coding, bool commAfterSound) {
    const bool isFloat = coding == AiffCoding::AifcFloat32;
    const bool aifc = coding != AiffCoding::Aiff16;
    std::string comm;
    be(comm, static_cast<std::uint32_t>(tone.channels), 2);
    be(comm, static_cast<std::uint32_t>(tone.frames()), 4);
    be(comm, isFloat ? 32 : 16, 2);
    comm += extended80(tone.rate);
    if (aifc) {
        const char* type = coding == AiffCoding::AifcNone16   ? "NONE"
                           : coding == AiffCoding::AifcSowt16 ? "sowt"
                                                              : "fl32";
        comm += type;
        comm += std::string("\x04name\x00", 6); // a Pascal text padded to even length
    }
    std::string sound;
    // Offset and block size, both 0: the samples follow directly.
    be(sound, 0, 4);
    be(sound, 0, 4);
    for (float x : toneSamples(tone)) {
        if (isFloat)
            be(sound, floatBits(x), 4);
        else if (coding == AiffCoding::AifcSowt16)
            le(sound, scaled(x, 16), 2);
        else
            be(sound, scaled(x, 16), 2);
    }
    std::string body = aifc ? "AIFC" : "AIFF";
    if (aifc)
        chunk(body, "FVER", "\xa2\x80\x51\x40", true);
    if (!commAfterSound)
        chunk(body, "COMM", comm, true);
    chunk(body, "SSND", sound, true);
    if (commAfterSound)
        chunk(body, "COMM", comm, true);
    std::string s;
    chunk(s, "FORM", body, true);
    return s;
}

std::vector<Heard> soundsIn(const std::vector<float>& mono, int rate, double threshold,
                            double splitMs) {
    // Truncated to whole frames: 5 ms at 44100 Hz gives 220.
    const auto split = static_cast<std::size_t>(splitMs * rate / 1000);
    const double msPerFrame = 1000.0 / rate;
    std::vector<Heard> heard;
    std::size_t first = 0, last = 0;
    bool inSound = false;
    for (std::size_t i = 0; i < mono.size(); ++i) {
        if (std::fabs(mono[i]) < threshold)
            continue;
        // A gap is noticed only at the next loud frame, so the dips of a wave around zero don't
        // end a sound. The stretch still open at the end is added after the loop.
        if (inSound && i - last > split) {
            heard.push_back({first * msPerFrame, (last + 1 - first) * msPerFrame});
            inSound = false;
        }
        if (!inSound)
            first = i;
        inSound = true;
        last = i;
    }
    if (inSound)
        heard.push_back({first * msPerFrame, (last + 1 - first) * msPerFrame});
    return heard;
}

double frequencyIn(const std::vector<float>& mono, int rate, double fromMs, double toMs) {
    const auto from = static_cast<std::size_t>(std::max(0.0, fromMs * rate / 1000));
    const auto to = std::min(mono.size(), static_cast<std::size_t>(toMs * rate / 1000));
    double firstCrossing = -1, lastCrossing = -1;
    int crossings = 0;
    for (std::size_t i = from + 1; i < to; ++i) {
        if (mono[i - 1] < 0 && mono[i] >= 0) {
            // Places the crossing between two frames by a straight line: from -0.1 to 0.3 it lies
            // a quarter of the way. The divisor can't be 0, as the left sample is negative and the
            // right one is not.
            const double at = static_cast<double>(i - 1) + mono[i - 1] / (mono[i - 1] - mono[i]);
            if (crossings++ == 0)
                firstCrossing = at;
            lastCrossing = at;
        }
    }
    if (crossings < 2)
        return 0;
    // Crossings bound one period fewer than their number: 11 of them spanning 441 frames at 44100
    // Hz give 1000 Hz.
    return (crossings - 1) * rate / (lastCrossing - firstCrossing);
}

} // namespace kalvendo::test
