#include "audio/sound_file_info.h"

#include "platform/file_system.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

namespace kalvendo {

namespace {

using Header = std::array<unsigned char, soundHeaderSize>;

std::uint32_t littleEndian32(const Header& h, std::size_t at) {
    return std::uint32_t{h[at]} | std::uint32_t{h[at + 1]} << 8 | std::uint32_t{h[at + 2]} << 16 |
           std::uint32_t{h[at + 3]} << 24;
}

std::uint32_t bigEndian32(const unsigned char* b) {
    return std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 |
           std::uint32_t{b[3]};
}

std::int32_t signedByte(const Header& h, std::size_t at) {
    return static_cast<std::int8_t>(h[at]);
}

std::int32_t asSigned(std::uint32_t value) {
    return static_cast<std::int32_t>(value);
}

std::int32_t saturate(std::int64_t value) {
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

SoundFileInfo wavInfo(const Header& h) {
    SoundFileInfo info;
    const std::uint32_t size = littleEndian32(h, 4);
    info.sizeBytes = asSigned(size);
    info.channels = signedByte(h, 22);
    info.sampleRate = asSigned(littleEndian32(h, 24));
    const std::uint32_t byteRate = littleEndian32(h, 28);
    if (byteRate != 0)
        info.durationMs =
            saturate(static_cast<std::int64_t>(std::uint64_t{size} * 1000 / byteRate));
    info.bitsPerSample = h[34] == 10 ? 16 : signedByte(h, 34);
    return info;
}

SoundFileInfo aiffInfo(const Header& h) {
    SoundFileInfo info;
    info.sizeBytes = asSigned(bigEndian32(&h[4]));
    info.channels = signedByte(h, 21);
    const std::int64_t frames = asSigned(bigEndian32(&h[22]));
    info.bitsPerSample = signedByte(h, 27);
    const double rate = std::trunc(decodeExtended80(&h[28]));
    // A rate that does not fit the field (infinity and NaN included) gives no rate and no time.
    if (!(rate >= std::numeric_limits<std::int32_t>::min() &&
          rate <= std::numeric_limits<std::int32_t>::max()))
        return info;
    info.sampleRate = static_cast<std::int32_t>(rate);
    if (info.sampleRate != 0)
        info.durationMs = saturate(frames * 1000 / info.sampleRate);
    return info;
}

char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// True when the path ends in ending (upper case), letter case ignored.
bool endsInUpper(std::string_view path, std::string_view ending) {
    if (path.size() < ending.size())
        return false;
    const std::string_view tail = path.substr(path.size() - ending.size());
    for (std::size_t i = 0; i < ending.size(); ++i)
        if (upper(tail[i]) != ending[i])
            return false;
    return true;
}

} // namespace

double decodeExtended80(const unsigned char b[10]) {
    const bool negative = (b[0] & 0x80) != 0;
    const int exponent = (b[0] & 0x7f) << 8 | b[1];
    const std::uint32_t high = bigEndian32(b + 2);
    const std::uint32_t low = bigEndian32(b + 6);
    double magnitude;
    if (exponent == 0 && high == 0 && low == 0)
        magnitude = 0.0;
    else if (exponent == 0x7fff)
        magnitude = HUGE_VAL;
    else {
        const int e = exponent - 16383;
        magnitude = std::ldexp(static_cast<double>(high), e - 31) +
                    std::ldexp(static_cast<double>(low), e - 63);
    }
    return negative ? -magnitude : magnitude;
}

SoundFileInfo soundFileInfoFromHeader(const std::string& path, const unsigned char* header,
                                      std::size_t size) {
    Header h{};
    std::memcpy(h.data(), header, std::min(size, h.size()));
    if (endsInUpper(path, "WAV") || endsInUpper(path, "WAVE"))
        return wavInfo(h);
    if (endsInUpper(path, "AIF") || endsInUpper(path, "AIFF"))
        return aiffInfo(h);
    return {};
}

SoundFileInfo readSoundFileInfo(const std::string& path) {
    Header h{};
    const std::size_t got = readFileHead(path, h.data(), h.size());
    return soundFileInfoFromHeader(path, h.data(), got);
}

} // namespace kalvendo
