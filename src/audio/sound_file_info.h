#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kalvendo {

// The reader looks at no more than the first 48 bytes of a file.
inline constexpr std::size_t soundHeaderSize = 48;

struct SoundFileInfo {
    std::int32_t sizeBytes = 0;
    std::int32_t channels = 0;
    std::int32_t sampleRate = 0;
    std::int32_t bitsPerSample = 0;
    std::int32_t durationMs = 0;
    friend bool operator==(const SoundFileInfo&, const SoundFileInfo&) = default;
};

// The value of a big-endian IEEE 754 80-bit extended number.
double decodeExtended80(const unsigned char bytes[10]);

// The five numbers at the fixed offsets of a canonical WAV or AIFF header, chosen
// by the end of the path, letter case ignored: "WAV" or "WAVE" the WAV rules, "AIF"
// or "AIFF" the AIFF rules, anything else none. Reads at most 48 bytes in one read;
// bytes beyond the end of the file, or of a file that cannot be opened, count as 0.
SoundFileInfo readSoundFileInfo(const std::string& path);

// The same rules applied to the first bytes of a file already in memory.
SoundFileInfo soundFileInfoFromHeader(const std::string& path, const unsigned char* header,
                                      std::size_t size);

} // namespace kalvendo
