/*
 * Checks waveform columns and WAV excerpts against a generated stereo file whose every sample can
 * be worked out from its frame number. The shaped file is written to a temporary folder, then read
 * back through waveformOf, writeWavExcerpt and SoundDecoder. Expected values are computed with the
 * same line formula as the file's, so the helper and the tests must change together.
 */
#include "audio/sound_decoder.h"
#include "audio/waveform.h"
#include "support/temp_dir.h"
#include "support/tone_files.h"

#include <gtest/gtest.h>

namespace kalvendo {
namespace {

using test::SampleCoding;

// A stereo file of known shape: the left channel rises in a straight line from -1 to
// 1, the right one is 0.5 in the first half and -0.25 in the second.
std::string shapedFile(const test::TempDir& dir, int frames) {
    std::vector<float> samples;
    for (int i = 0; i < frames; ++i) {
        // Dividing by frames - 1 makes the last frame exactly 1, so frames must be at least 2.
        // Left and right are pushed in turn, as interleaved samples.
        samples.push_back(-1.0F + 2.0F * static_cast<float>(i) / static_cast<float>(frames - 1));
        samples.push_back(i < frames / 2 ? 0.5F : -0.25F);
    }
    return dir.write("shape.wav", test::samplesWav(samples, 48000, 2, {SampleCoding::Float32}));
}

TEST(Waveform, ColumnsHoldTheLowestAndHighestSampleOfTheirStretch) {
    test::TempDir dir;
    constexpr int frames = 48000;
    const std::optional<WaveformColumns> w = waveformOf(shapedFile(dir, frames), 100);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->channels, 2);
    EXPECT_EQ(w->frames, frames);
    const auto left = [&](int frame) {
        return -1.0F + 2.0F * static_cast<float>(frame) / static_cast<float>(frames - 1);
    };
    for (int c = 0; c < 100; ++c) {
        // 48000 frames over 100 columns give 480 each. The left channel only rises, so a column's
        // first frame is its lowest and its last, 479 further on, its highest.
        ASSERT_FLOAT_EQ(w->min(0, c), left(c * 480)) << c;
        ASSERT_FLOAT_EQ(w->max(0, c), left(c * 480 + 479)) << c;
        const float right = c < 50 ? 0.5F : -0.25F;
        ASSERT_EQ(w->min(1, c), right) << c;
        ASSERT_EQ(w->max(1, c), right) << c;
    }
}

TEST(Waveform, ColumnsOfUnevenWidthAndMoreColumnsThanFrames) {
    test::TempDir dir;
    const std::string file = shapedFile(dir, 10);
    const std::optional<WaveformColumns> wide = waveformOf(file, 25);
    ASSERT_TRUE(wide);
    // Frame f starts in column f * 25 / 10; the columns between show the frame before.
    int frame = 0;
    for (int c = 0; c < 25; ++c) {
        // Frame 1 starts in column 1 * 25 / 10 = 2 and frame 2 in column 5, so columns 2 to 4 show
        // frame 1.
        if (frame + 1 < 10 && (frame + 1) * 25 / 10 == c)
            ++frame;
        ASSERT_FLOAT_EQ(wide->min(0, c), -1.0F + 2.0F * static_cast<float>(frame) / 9) << c;
        ASSERT_FLOAT_EQ(wide->max(0, c), wide->min(0, c)) << c;
    }
    const std::optional<WaveformColumns> three = waveformOf(file, 3);
    ASSERT_TRUE(three);
    // Frames 0-3, 4-6, 7-9.
    EXPECT_FLOAT_EQ(three->max(0, 0), -1.0F + 2.0F * 3 / 9);
    EXPECT_FLOAT_EQ(three->min(0, 1), -1.0F + 2.0F * 4 / 9);
    EXPECT_FLOAT_EQ(three->max(0, 2), 1.0F);
    // The right channel steps down at frame 5, inside column 1, so this column holds both levels.
    EXPECT_FLOAT_EQ(three->min(1, 1), -0.25F);
    EXPECT_FLOAT_EQ(three->max(1, 1), 0.5F);
    EXPECT_FALSE(waveformOf(file, 0));
    EXPECT_FALSE(waveformOf(dir.write("not.wav", "RIFF junk"), 10));
}

TEST(Waveform, AnExcerptIsANewWavFileOfTheRangesFrames) {
    test::TempDir dir;
    const std::string file = shapedFile(dir, 1000);
    const std::string excerpt = dir.file("excerpt.wav");
    ASSERT_TRUE(writeWavExcerpt(file, 400, 600, excerpt));
    std::optional<SoundDecoder> original = SoundDecoder::open(file);
    std::optional<SoundDecoder> cut = SoundDecoder::open(excerpt);
    ASSERT_TRUE(original && cut);
    EXPECT_EQ(cut->frames(), 200);
    EXPECT_EQ(cut->channels(), 2);
    EXPECT_EQ(cut->sampleRate(), 48000);
    // 200 frames of two channels are 400 floats, while read counts in frames.
    std::vector<float> expected(400), got(400);
    ASSERT_TRUE(original->seek(400));
    ASSERT_EQ(original->read(expected.data(), 200), 200u);
    ASSERT_EQ(cut->read(got.data(), 200), 200u);
    EXPECT_EQ(got, expected);
    EXPECT_FALSE(writeWavExcerpt(file, 600, 400, dir.file("backwards.wav")));
    EXPECT_FALSE(writeWavExcerpt(file, 0, 10, dir.file("no/such/folder.wav")));
}

} // namespace
} // namespace kalvendo
