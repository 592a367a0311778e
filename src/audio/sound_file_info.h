#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kalvendo {

class HeadFile;

// The first read of a WAV or AIFF file takes this many bytes: all that a canonical
// header needs.
inline constexpr std::size_t soundHeaderSize = 48;
// Where the chunks are not in their canonical places, the reader walks at most this
// many chunk headers, all of them within the first walkLimitBytes of the file.
inline constexpr std::size_t maxChunkHeaders = 64;
inline constexpr std::uint64_t walkLimitBytes = std::uint64_t{1} << 20;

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

// The kind of a sound file, chosen by the end of its name, letter case ignored.
enum class SoundKind {
    Wav,        // "WAV", "WAVE"
    Aiff,       // "AIF", "AIFF", "AIFC"
    Compressed, // ".flac", ".ogg", ".oga", ".opus", ".mp3"
    None,
};
SoundKind soundKindOf(const std::string& path);

// The five numbers of a sound file, by the rules of the kind its name gives:
// - WAV and AIFF: the numbers at the fixed offsets of the canonical header, from one
//   read of 48 bytes. Where a RIFF/WAVE, RF64, BW64 or FORM/AIFF or AIFC file does not
//   hold its format (common) chunk at offset 12, the chunks are walked from there
//   (at most 64 chunk headers, within the first MiB, no sample data read) and the same
//   rules are applied to the chunk found, bytes beyond its end counting as 0; RF64 and
//   BW64 take their size from the ds64 chunk. Without such a chunk, the fixed offsets.
//   The size is the RIFF or FORM size field.
// - Compressed: libsndfile's reading of the header: channels, rate, the bits of a
//   format that has them (else 0), the time from the frame count; the size is the
//   file's length (the largest 32-bit number for a longer file). Only plain files are
//   read.
// - Anything else: zeros.
// Bytes beyond the end of the file, or of a file that cannot be opened, count as 0.
SoundFileInfo readSoundFileInfo(const std::string& path);
// The same for a file already open; name gives the kind.
SoundFileInfo readSoundFileInfo(const std::string& name, const HeadFile& file);

// The same rules applied to the bytes of a file in memory (a whole file, or its first
// bytes, beyond which everything reads as 0).
SoundFileInfo soundFileInfoFromHeader(const std::string& path, const unsigned char* bytes,
                                      std::size_t size);

} // namespace kalvendo
