/*
 * Checks what playback does to samples and which frames it takes from a file. The fade and gain
 * tests work on buffers in memory. The CountingFile tests write a WAV whose samples number its
 * frames, open it with a SoundDecoder, move that into a PlaySource and turn what is read back into
 * frame numbers. A source keeps its position between reads, so the order of reads and setLoop
 * calls matters. Ranges leave out their end frame, while the sampler loop written into the file
 * names its last one.
 */
#include "audio/play_signal.h"
#include "support/temp_dir.h"
#include "support/tone_files.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kalvendo {
namespace {

using test::SampleCoding;

TEST(FadeOut, FallsAlongARaisedCosineToSilenceAndStaysSilent) {
    constexpr std::size_t ramp = 192; // 4 ms at 48 kHz
    std::vector<float> ones(2 * 300, 1.0F);
    fadeOut(ones.data(), 300, 2, ramp);
    EXPECT_GT(ones[0], 0.999F);
    // Frame 95 ends the first half of the ramp, 96 of 192 frames; the index is doubled because the
    // two channels are interleaved.
    EXPECT_NEAR(ones[2 * 95], 0.5, 0.02);
    // Over 192 frames a raised cosine falls by at most pi / 384, about 0.0082, from one frame to
    // the next; 3.15 in place of pi leaves room for rounding.
    for (std::size_t i = 1; i < 300; ++i) {
        ASSERT_LE(ones[2 * i], ones[2 * (i - 1)]) << i;
        ASSERT_EQ(ones[2 * i], ones[2 * i + 1]) << i;
        // No step larger than the steepest point of the curve.
        ASSERT_LE(ones[2 * (i - 1)] - ones[2 * i], 3.15 / (2 * ramp)) << i;
    }
    // The last frame of the ramp is already exactly 0, so nothing is left to jump when the fade
    // ends.
    for (std::size_t i = ramp - 1; i < 300; ++i)
        ASSERT_EQ(ones[2 * i], 0.0F) << i;
}

TEST(FadeOut, InPiecesIsTheSameAsInOne) {
    std::vector<float> whole(100, 0.7F), pieces(100, 0.7F);
    fadeOut(whole.data(), 100, 1, 80);
    fadeOut(pieces.data(), 30, 1, 80);
    // The last argument is the number of frames already faded, which puts this piece at frame 30
    // of the same ramp. It passes the ramp's end at 80 and has to stay silent after it.
    fadeOut(pieces.data() + 30, 70, 1, 80, 30);
    EXPECT_EQ(whole, pieces);
}

TEST(GainRamp, MovesInEqualStepsToItsTargetAndNeverLeavesFullScale) {
    GainRamp gain(1000, 1.0F, 20); // 20 frames
    gain.setTarget(0.1F);
    std::vector<float> samples(40, 1.0F);
    gain.apply(samples.data(), 40, 1);
    // From 1.0 to 0.1 in 20 frames is 0.045 a frame. The first sample has already moved, to 0.955,
    // so sample 19 is the first at the target.
    for (std::size_t i = 1; i < 20; ++i)
        ASSERT_NEAR(samples[i - 1] - samples[i], 0.045, 1e-4) << i;
    for (std::size_t i = 19; i < 40; ++i)
        ASSERT_FLOAT_EQ(samples[i], 0.1F) << i;

    // With the gain left at 1, the change in the samples comes from the limit to full scale alone.
    GainRamp loud(1000, 1.0F);
    std::vector<float> hot{1.5F, -2.0F, 0.5F};
    loud.apply(hot.data(), 3, 1);
    EXPECT_EQ(hot, (std::vector<float>{1.0F, -1.0F, 0.5F}));
}

TEST(MatchedGain, BringsLoudnessToTheTargetUnlessThePeakWouldPassFullScale) {
    struct Case {
        LoudnessFacts facts;
        double gainDb;
    };
    // The gain is the smaller of -20 minus the loudness and the distance from the peak to 0 dB.
    // For -30 with a peak at -3 these are 10 and 3, so 3 is expected.
    const Case cases[] = {
        {{-30, -12}, 10},                // quiet, with headroom
        {{-14, -1}, -6},                 // loud: turned down
        {{-30, -3}, 3},                  // quiet, but its peak allows only 3 dB
        {{-20, 0}, 0},    {{-25, 0}, 0}, // at full scale already
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(matchedGainDb(c.facts), c.gainDb) << c.facts.integratedLufs;
    EXPECT_EQ(gainOfDb(-std::numeric_limits<double>::infinity()), 0.0F);
    EXPECT_NEAR(gainOfDb(-20), 0.1F, 1e-6);
}

// A file whose frame i holds the value i / 1000, so that every frame read names itself.
class CountingFile : public ::testing::Test {
  protected:
    static constexpr int frames = 1000;
    std::string write(std::optional<std::pair<std::uint32_t, std::uint32_t>> samplerLoop) {
        std::vector<float> samples;
        for (int i = 0; i < frames; ++i)
            samples.push_back(static_cast<float>(i) / frames);
        std::string wav = test::samplesWav(samples, 48000, 1, {SampleCoding::Float32});
        if (samplerLoop)
            wav = test::withSamplerLoop(wav, samplerLoop->first, samplerLoop->second);
        return dir.write("count.wav", wav);
    }
    // The frames that n reads of up to block frames give.
    static std::vector<int> framesRead(PlaySource& source, std::size_t total,
                                       std::size_t block = 97) {
        std::vector<int> out;
        std::vector<float> part(block);
        while (out.size() < total) {
            // Asking for no more than is still wanted leaves the source exactly total frames on,
            // which a test that reads again afterwards depends on. Blocks of 97 do not divide the
            // loops of 100, so reads also cross a loop's end.
            const std::size_t got = source.read(part.data(), std::min(block, total - out.size()));
            if (got == 0)
                break;
            // Rounding removes the float error: frame 7 is stored as about 0.007 and comes back as
            // 7.
            for (std::size_t i = 0; i < got; ++i)
                out.push_back(static_cast<int>(std::lround(part[i] * frames)));
        }
        return out;
    }
    static std::vector<int> run(int from, int to) {
        std::vector<int> out;
        for (int i = from; i < to; ++i)
            out.push_back(i);
        return out;
    }
    static std::vector<int> join(std::initializer_list<std::vector<int>> parts) {
        std::vector<int> out;
        for (const auto& p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    }
    test::TempDir dir;
};

TEST_F(CountingFile, PlaysItsRangeAndLoopsSampleForSample) {
    struct Case {
        const char* name;
        std::optional<std::pair<std::uint32_t, std::uint32_t>> samplerLoop;
        PlaySource::Range range;
        std::size_t total;
        std::vector<int> expected;
    };
    // A total of 5000 is more than these plays can give, so the source itself must end them.
    // Looped plays have no end, and their totals stop partway. A range given with the loop wins
    // over the sampler loop, and a start past the sampler loop plays on to the end.
    const Case cases[] = {
        {"whole file", {}, {}, 5000, run(0, 1000)},
        {"from a frame", {}, {700, {}, false}, 5000, run(700, 1000)},
        {"a range", {}, {100, 200, false}, 5000, run(100, 200)},
        {"the whole file looped",
         {},
         {0, {}, true},
         2100,
         join({run(0, 1000), run(0, 1000), run(0, 100)})},
        {"the sampler loop",
         std::pair{200u, 299u},
         {0, {}, true},
         500,
         join({run(0, 300), run(200, 300), run(200, 300)})},
        {"the sampler loop, not looping", std::pair{200u, 299u}, {}, 5000, run(0, 1000)},
        {"from past the sampler loop",
         std::pair{200u, 299u},
         {500, {}, true},
         5000,
         run(500, 1000)},
        {"a range looped, over the sampler loop",
         std::pair{200u, 299u},
         {150, 250, true},
         250,
         join({run(150, 250), run(150, 250), run(150, 200)})},
    };
    // The decoder is moved into the source, so each case opens its own.
    for (const Case& c : cases) {
        std::optional<SoundDecoder> decoder = SoundDecoder::open(write(c.samplerLoop));
        ASSERT_TRUE(decoder) << c.name;
        std::optional<PlaySource> source = PlaySource::open(std::move(*decoder), c.range);
        ASSERT_TRUE(source) << c.name;
        EXPECT_EQ(framesRead(*source, c.total), c.expected) << c.name;
    }
}

TEST_F(CountingFile, LoopTurnedOffPlaysOnToTheEnd) {
    std::optional<SoundDecoder> decoder = SoundDecoder::open(write(std::pair{200u, 299u}));
    ASSERT_TRUE(decoder);
    std::optional<PlaySource> source = PlaySource::open(std::move(*decoder), {0, {}, true});
    ASSERT_TRUE(source);
    // 400 frames end exactly at the loop's end. The source must not have gone back to 200 yet, or
    // the next read would repeat the loop after it is turned off.
    EXPECT_EQ(framesRead(*source, 400), join({run(0, 300), run(200, 300)}));
    source->setLoop(false);
    EXPECT_EQ(framesRead(*source, 5000), run(300, 1000));
}

TEST_F(CountingFile, KnowsTheFrameHeardAfterATimeAndWhenThePlayEnds) {
    std::optional<SoundDecoder> decoder = SoundDecoder::open(write(std::pair{200u, 299u}));
    ASSERT_TRUE(decoder);
    std::optional<PlaySource> looping = PlaySource::open(std::move(*decoder), {0, {}, true});
    ASSERT_TRUE(looping);
    EXPECT_EQ(looping->frameAfter(0, 250), 250);
    EXPECT_EQ(looping->frameAfter(0, 300), 200);
    // 50 frames reach the loop's end at 300; the other 950 are nine rounds of 100 and 50 more,
    // which ends at 250 again.
    EXPECT_EQ(looping->frameAfter(250, 1000), 250);
    // No value means that the play never ends; from frameAfter it means that the play is over by
    // then.
    EXPECT_EQ(looping->framesLeft(0), std::nullopt);
    EXPECT_EQ(looping->frameAfter(600, 300), 900);
    EXPECT_EQ(looping->frameAfter(600, 400), std::nullopt);
    EXPECT_EQ(looping->framesLeft(600), 400);
}

TEST_F(CountingFile, TheSamplerLoopIsTheOneTheFileNames) {
    std::optional<SoundDecoder> decoder = SoundDecoder::open(write(std::pair{200u, 299u}));
    ASSERT_TRUE(decoder);
    const std::optional<SoundDecoder::LoopRegion> loop = decoder->loopRegion();
    ASSERT_TRUE(loop);
    EXPECT_EQ(loop->start, 200);
    // The file names 299 as the last frame; the region's end is one past it.
    EXPECT_EQ(loop->end, 300);
    // Without a loop in the file there is no region at all, not one that spans the whole file.
    std::optional<SoundDecoder> plain = SoundDecoder::open(write({}));
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->loopRegion());
}

} // namespace
} // namespace kalvendo
