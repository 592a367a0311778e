#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace kalvendo {

// What a file says about itself inside its chunks. Texts are the bytes the file
// holds, cut at their first NUL or at the end of their field, never converted; an
// absent field is empty. Numbers that the file does not give are -1 (notes, beats)
// or 0 (tempo).
struct EmbeddedMetadata {
    // The broadcast-wave "bext" chunk.
    std::string description;
    std::string originator;
    std::string originationDate;
    // The RIFF "LIST" "INFO" chunk: INAM, ICMT, IART, IGNR, IKEY.
    std::string title;
    std::string comment;
    std::string artist;
    std::string genre;
    std::string keywords;
    // The ACID chunk.
    double tempo = 0;  // beats per minute
    int beats = -1;    // beats in the file
    int rootNote = -1; // MIDI note number
    enum class Loop : std::uint8_t { Unknown, OneShot, Loop } loop = Loop::Unknown;
    // The "smpl" chunk (WAV) or the instrument chunks (AIFF).
    int rootKey = -1; // MIDI note number
    struct LoopPoints {
        std::int64_t start = 0; // first frame of the loop
        std::int64_t end = 0;   // the frame after the loop's last frame
        friend bool operator==(const LoopPoints&, const LoopPoints&) = default;
    };
    std::vector<LoopPoints> loops;
    // Cue points, as frame offsets into the sound.
    std::vector<std::int64_t> cues;

    friend bool operator==(const EmbeddedMetadata&, const EmbeddedMetadata&) = default;
};

// The waveform thumbnail: a row of columns, left to right over the whole sound, each
// two bytes, the lowest and then the highest value of the mixed channels (the mean
// of the channels of each frame) in the column's frames, as signed 8-bit numbers
// where 127 is full scale (+1.0) and -127 is -1.0 (never -128). Every column but the
// last covers the same number of frames, a power of two; the last may cover fewer.
// There are at most thumbnailColumns columns, and at least half as many unless the
// sound has fewer frames than that; a sound without frames has none. So the
// thumbnail takes at most 512 bytes, and column c of n spans c/n to (c+1)/n of the
// sound's width (the last one a little less when it is partial).
inline constexpr std::size_t thumbnailColumns = 256;

using SoundHash = std::array<std::uint8_t, 16>;

// What analysing one sound gives.
struct SoundFacts {
    // The highest absolute sample value of any channel, in dB of full scale; -inf
    // for a silent sound.
    double peakDb = -std::numeric_limits<double>::infinity();
    // The integrated loudness in LUFS; for a sound shorter than 400 ms, which has no
    // gating block, the highest momentary loudness instead, and loudnessIsMomentary
    // is set. -inf for a silent sound.
    double loudnessLufs = -std::numeric_limits<double>::infinity();
    bool loudnessIsMomentary = false;
    std::int64_t frames = 0; // the frames that decoding gave
    std::string thumbnail;   // see thumbnailColumns
    // XXH3-128 of the frames as decoded in their stored resolution (16-bit and
    // smaller as 16-bit, 24 and 32-bit as 32-bit integers, floats as floats), after
    // the channel count, the rate and the resolution: the same sound under another
    // name, folder, container or header has the same hash. The bytes are the
    // canonical (big-endian) form of the hash.
    SoundHash hash{};
    EmbeddedMetadata embedded;

    friend bool operator==(const SoundFacts&, const SoundFacts&) = default;
};

enum class AnalysisStatus {
    Done,
    NotOpened,    // no plain file that can be read
    NotDecodable, // no sound that libsndfile knows, or an unworkable layout
    Cancelled,
};

struct AnalysisResult {
    AnalysisStatus status = AnalysisStatus::NotOpened;
    SoundFacts facts;
};

// The resolution in which the analysis reads a format's frames from libsndfile and
// hashes them: 16-bit and smaller as short, 24 and 32-bit as int, floats as float,
// doubles as double. The value is part of the hash.
enum class SampleKind : std::uint8_t { Int16 = 1, Int32 = 2, Float32 = 3, Float64 = 4 };
SampleKind sampleKindOf(int sndfileFormat);

// The frames the analysis asks libsndfile for in one read.
inline constexpr std::int64_t analysisBlockFrames = 4096;

// Decodes the file once, in blocks of a few thousand frames, so that memory stays
// bounded whatever its length; a file that ends before its header says ends its
// facts there. cancel, when given, is looked at between blocks.
AnalysisResult analyseSound(const std::string& path, const std::atomic<bool>* cancel = nullptr);

// The hash as 32 lowercase hex digits.
std::string hashText(const SoundHash& hash);

} // namespace kalvendo
