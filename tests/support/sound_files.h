#pragma once

#include "audio/sound_file_info.h"

#include <cstdint>
#include <ostream>
#include <string>

namespace kalvendo {
// Failures show the five numbers.
inline void PrintTo(const SoundFileInfo& info, std::ostream* out) {
    *out << "{size " << info.sizeBytes << ", channels " << info.channels << ", rate "
         << info.sampleRate << ", bits " << info.bitsPerSample << ", ms " << info.durationMs << "}";
}
} // namespace kalvendo

namespace kalvendo::test {

// A canonical 44-byte WAV header (RIFF, fmt, data) followed by dataBytes zero bytes.
std::string wavFile(std::uint32_t sampleRate, std::uint16_t channels, std::uint16_t bits,
                    std::uint32_t dataBytes);
// A canonical AIFF: FORM header, COMM chunk with the 80-bit rate, then an SSND chunk.
std::string aiffFile(std::uint16_t channels, std::uint32_t frames, std::uint16_t bits,
                     double sampleRate);
std::string extended80(double value);

// Appends the low bytes of v, little-endian (le) or big-endian (be).
void le(std::string& s, std::uint32_t v, int bytes);
void be(std::string& s, std::uint32_t v, int bytes);

} // namespace kalvendo::test
