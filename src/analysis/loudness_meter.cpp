#include "analysis/loudness_meter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace kalvendo {

namespace {

// Two channels side by side, so that one pass of the filter serves both.
using Two = double __attribute__((vector_size(16)));

// The absolute gate, -70 LUFS, as a mean square.
const double absoluteGate = std::pow(10.0, (-70.0 + 0.691) / 10.0);
// The relative gate, 10 LU below the mean, as a factor of the mean square.
const double relativeGate = std::pow(10.0, -10.0 / 10.0);
// State values this small are left over from a sound that has ended; they are
// cleared, since arithmetic on subnormal numbers is slow.
constexpr double negligible = 1e-30;

double loudnessOf(double meanSquare) {
    return 10 * (std::log(meanSquare) / std::log(10.0)) - 0.691;
}

} // namespace

struct LoudnessMeter::Pair {
    std::size_t first = 0, second = 0; // channel indices; second is unused when lone
    bool lone = false;
    double firstWeight = 1, secondWeight = 0;
    Two v1{}, v2{}, v3{}, v4{}; // the filter's delayed values
};

LoudnessMeter::LoudnessMeter(int channels, int rate)
    : channels_(static_cast<std::size_t>(std::max(channels, 1))),
      chunkFrames_((static_cast<std::size_t>(std::max(rate, 1)) + 5) / 10) {
    const double fs = std::max(rate, 1);
    // The high shelf that models the head, then the high-pass of the revised
    // low-frequency B curve, multiplied into one fourth-order filter.
    double f0 = 1681.974450955533, gain = 3.999843853973347, q = 0.7071752369554196;
    double k = std::tan(std::numbers::pi * f0 / fs);
    const double vh = std::pow(10.0, gain / 20.0);
    const double vb = std::pow(vh, 0.4996667741545416);
    const double a0 = 1.0 + k / q + k * k;
    const double pb[3] = {(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0,
                          (vh - vb * k / q + k * k) / a0};
    const double pa[3] = {1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
    f0 = 38.13547087602444;
    q = 0.5003270373238773;
    k = std::tan(std::numbers::pi * f0 / fs);
    const double rb[3] = {1.0, -2.0, 1.0};
    const double ra[3] = {1.0, 2.0 * (k * k - 1.0) / (1.0 + k / q + k * k),
                          (1.0 - k / q + k * k) / (1.0 + k / q + k * k)};
    b_ = {pb[0] * rb[0], pb[0] * rb[1] + pb[1] * rb[0],
          pb[0] * rb[2] + pb[1] * rb[1] + pb[2] * rb[0], pb[1] * rb[2] + pb[2] * rb[1],
          pb[2] * rb[2]};
    a_ = {pa[0] * ra[0], pa[0] * ra[1] + pa[1] * ra[0],
          pa[0] * ra[2] + pa[1] * ra[1] + pa[2] * ra[0], pa[1] * ra[2] + pa[2] * ra[1],
          pa[2] * ra[2]};

    // The channels' weights in the usual orders: L R C LFE Ls Rs, and for four or
    // five channels L R Ls Rs and L R C Ls Rs.
    weights_.assign(channels_, 0.0);
    for (std::size_t c = 0; c < channels_; ++c) {
        if (channels_ == 4)
            weights_[c] = c < 2 ? 1.0 : 1.41;
        else if (channels_ == 5)
            weights_[c] = c < 3 ? 1.0 : 1.41;
        else
            weights_[c] = c < 3 ? 1.0 : c == 4 || c == 5 ? 1.41 : 0.0;
    }
    std::vector<std::size_t> used;
    for (std::size_t c = 0; c < channels_; ++c)
        if (weights_[c] > 0)
            used.push_back(c);
    for (std::size_t i = 0; i < used.size(); i += 2) {
        Pair pair;
        pair.first = used[i];
        pair.firstWeight = weights_[used[i]];
        pair.lone = i + 1 == used.size();
        pair.second = pair.lone ? used[i] : used[i + 1];
        pair.secondWeight = pair.lone ? 0.0 : weights_[used[i + 1]];
        pairs_.push_back(pair);
    }
}

LoudnessMeter::~LoudnessMeter() = default;

void LoudnessMeter::add(const float* frames, std::size_t count) {
    while (count > 0) {
        const std::size_t take = std::min(count, chunkFrames_ - inChunk_);
        filterStretch(frames, take);
        frames += take * channels_;
        count -= take;
        inChunk_ += take;
        if (inChunk_ == chunkFrames_)
            endChunk();
    }
}

void LoudnessMeter::filterStretch(const float* frames, std::size_t count) {
    const double b0 = b_[0], b1 = b_[1], b2 = b_[2], b3 = b_[3], b4 = b_[4];
    const double a1 = a_[1], a2 = a_[2], a3 = a_[3], a4 = a_[4];
    for (Pair& pair : pairs_) {
        Two v1 = pair.v1, v2 = pair.v2, v3 = pair.v3, v4 = pair.v4, energy{};
        const float* first = frames + pair.first;
        const float* second = frames + pair.second;
        const double keepSecond = pair.lone ? 0.0 : 1.0;
        for (std::size_t i = 0; i < count; ++i) {
            const Two x = {first[i * channels_], second[i * channels_] * keepSecond};
            // The newest delayed value last, so that each frame waits on one product.
            const Two v0 = (x - (a2 * v2 + a3 * v3 + a4 * v4)) - a1 * v1;
            const Two y = b0 * v0 + b1 * v1 + b2 * v2 + b3 * v3 + b4 * v4;
            energy += y * y;
            v4 = v3;
            v3 = v2;
            v2 = v1;
            v1 = v0;
        }
        pair.v1 = v1;
        pair.v2 = v2;
        pair.v3 = v3;
        pair.v4 = v4;
        chunkEnergy_ += pair.firstWeight * energy[0] + pair.secondWeight * energy[1];
    }
}

void LoudnessMeter::endChunk() {
    for (Pair& pair : pairs_)
        for (Two* v : {&pair.v1, &pair.v2, &pair.v3, &pair.v4})
            for (int lane = 0; lane < 2; ++lane)
                if (std::fabs((*v)[lane]) < negligible)
                    (*v)[lane] = 0;
    if (++chunks_ >= 4) {
        const double block = (lastChunks_[0] + lastChunks_[1] + lastChunks_[2] + chunkEnergy_) /
                             static_cast<double>(4 * chunkFrames_);
        if (block >= absoluteGate)
            blocks_.push_back(block);
    }
    lastChunks_ = {lastChunks_[1], lastChunks_[2], chunkEnergy_};
    allEnergy_ += chunkEnergy_;
    chunkEnergy_ = 0;
    inChunk_ = 0;
}

double LoudnessMeter::integrated() const {
    if (blocks_.empty())
        return -std::numeric_limits<double>::infinity();
    double sum = 0;
    for (double block : blocks_)
        sum += block;
    const double threshold = sum / static_cast<double>(blocks_.size()) * relativeGate;
    double gated = 0;
    std::size_t above = 0;
    for (double block : blocks_)
        if (block >= threshold) {
            gated += block;
            ++above;
        }
    if (above == 0)
        return -std::numeric_limits<double>::infinity();
    return loudnessOf(gated / static_cast<double>(above));
}

double LoudnessMeter::momentaryOfAll() const {
    const double meanSquare = (allEnergy_ + chunkEnergy_) / static_cast<double>(4 * chunkFrames_);
    return meanSquare > 0 ? loudnessOf(meanSquare) : -std::numeric_limits<double>::infinity();
}

} // namespace kalvendo
