#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kalvendo {

// Loudness after ITU-R BS.1770 and EBU R128, from interleaved float frames fed in
// pieces of any size: each channel through the K-weighting filter (a high shelf and
// a high-pass, as one fourth-order filter in double precision), the mean square of
// gating blocks of 400 ms that start every 100 ms, weighted per channel (left,
// right and centre 1, the surrounds 1.41, the low-frequency channel and channels
// past the sixth left out, for four channels L R Ls Rs and for five L R C Ls Rs),
// an absolute gate at -70 LUFS and a relative gate 10 LU below the mean of the
// blocks above it. Its figures are those of libebur128 in its integrated mode.
class LoudnessMeter {
  public:
    LoudnessMeter(int channels, int rate);
    ~LoudnessMeter();
    LoudnessMeter(const LoudnessMeter&) = delete;
    LoudnessMeter& operator=(const LoudnessMeter&) = delete;

    void add(const float* frames, std::size_t count);

    // The integrated loudness in LUFS; -inf without a block above both gates.
    double integrated() const;
    // The loudness of all frames so far taken as one 400 ms window (the momentary
    // loudness at the end of a sound shorter than that); -inf for silence.
    double momentaryOfAll() const;

  private:
    struct Pair;
    void filterStretch(const float* frames, std::size_t count);
    void endChunk();

    std::size_t channels_;
    std::size_t chunkFrames_; // frames in 100 ms, rounded
    std::array<double, 5> b_{}, a_{};
    // Channels two at a time: the filter state of each pair, and each channel's weight.
    std::vector<Pair> pairs_;
    std::vector<double> weights_;
    std::size_t inChunk_ = 0;
    double chunkEnergy_ = 0;             // weighted sum of squares in this chunk
    std::array<double, 3> lastChunks_{}; // the three chunks before it
    std::uint64_t chunks_ = 0;           // chunks completed
    double allEnergy_ = 0;               // weighted sum of squares of all frames
    std::vector<double> blocks_;         // mean squares of blocks above -70 LUFS
};

} // namespace kalvendo
