#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace kalvendo {

// A sound file opened for playing and decoded by libsndfile, which reads the file's
// real chunks (WAV with chunks before fmt, WAVE_FORMAT_EXTENSIBLE, AIFF and AIFF-C,
// 8 to 32-bit integers and floats, odd chunks with their pad bytes). It only serves
// playing: the catalogue's numbers come from the header reader.
class SoundDecoder {
  public:
    // nullopt when the file cannot be read, is no sound that libsndfile knows, or
    // gives not one frame. Files up to a few megabytes are read in one read.
    static std::optional<SoundDecoder> open(const std::string& path);

    SoundDecoder(SoundDecoder&&) noexcept;
    SoundDecoder& operator=(SoundDecoder&&) noexcept;
    ~SoundDecoder();

    int channels() const;
    int sampleRate() const;
    // The frames that the header announces; reading may give fewer.
    std::int64_t frames() const;
    // Decodes up to frames frames into out as interleaved floats in [-1, 1];
    // returns the frames decoded, 0 at the end.
    std::size_t read(float* out, std::size_t frames);
    // Goes to the frame, so that the next read starts there; false when the file
    // cannot seek there.
    bool seek(std::int64_t frame);
    // The first sustain loop of the file's sampler chunk (smpl, or AIFF's INST/MARK):
    // the frames [start, end) that repeat; nullopt when it has none within the file.
    struct LoopRegion {
        std::int64_t start = 0;
        std::int64_t end = 0;
    };
    std::optional<LoopRegion> loopRegion() const;

  private:
    struct State;
    explicit SoundDecoder(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

} // namespace kalvendo
