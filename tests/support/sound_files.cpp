/*
 * Builds silent WAV and AIFF files in memory, field by field, with le writing the numbers of the
 * first and be those of the second, whatever the machine's own byte order.
 */
#include "support/sound_files.h"

#include <cmath>

namespace kalvendo::test {

// le(s, 0x1234, 2) appends 34 12 and be appends 12 34. bytes must not exceed 4, as v has only 32
// bits to shift.
void le(std::string& s, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

void be(std::string& s, std::uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

std::string wavFile(std::uint32_t sampleRate, std::uint16_t channels, std::uint16_t bits,
                    std::uint32_t dataBytes) {
    // Sample sizes round up to whole bytes: 12 bits take 2, so a stereo frame takes 4.
    const std::uint32_t blockAlign = channels * ((bits + 7u) / 8u);
    std::string s = "RIFF";
    // The 36 bytes are WAVE (4), the whole fmt chunk (24) and the header of the data chunk (8).
    le(s, 36 + dataBytes, 4);
    s += "WAVEfmt ";
    le(s, 16, 4);
    le(s, 1, 2);
    le(s, channels, 2);
    le(s, sampleRate, 4);
    le(s, sampleRate * blockAlign, 4);
    le(s, blockAlign, 2);
    le(s, bits, 2);
    s += "data";
    le(s, dataBytes, 4);
    s.append(dataBytes, '\0');
    return s;
}

std::string extended80(double value) {
    std::string s;
    if (value == 0) {
        s.assign(10, '\0');
        return s;
    }
    int exponent = 0;
    const double mantissa = std::frexp(std::fabs(value), &exponent); // [0.5, 1)
    const auto bits = static_cast<std::uint64_t>(std::ldexp(mantissa, 64));
    // frexp gives 44100 the exponent 16, so 15 + 16383 = 16398 is stored. Scaling the mantissa by
    // 64 bits puts its leading one in the top bit, which this format stores explicitly.
    be(s, static_cast<std::uint32_t>((value < 0 ? 0x8000 : 0) | (exponent - 1 + 16383)), 2);
    be(s, static_cast<std::uint32_t>(bits >> 32), 4);
    be(s, static_cast<std::uint32_t>(bits & 0xffffffffu), 4);
    return s;
}

std::string aiffFile(std::uint16_t channels, std::uint32_t frames, std::uint16_t bits,
                     double sampleRate) {
    const std::uint32_t dataBytes = frames * channels * ((bits + 7u) / 8u);
    std::string s = "FORM";
    // Counts AIFF (4), the COMM chunk with its header (26), and the SSND header with its two zero
    // fields (16).
    be(s, 4 + 26 + 16 + dataBytes, 4);
    s += "AIFFCOMM";
    be(s, 18, 4);
    be(s, channels, 2);
    be(s, frames, 4);
    be(s, bits, 2);
    s += extended80(sampleRate);
    s += "SSND";
    be(s, 8 + dataBytes, 4);
    be(s, 0, 4);
    be(s, 0, 4);
    s.append(dataBytes, '\0');
    return s;
}

} // namespace kalvendo::test
