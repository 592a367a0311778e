/*
 * Generates sound files in memory, writes them to a temporary folder and decodes them through
 * SoundDecoder. The tones that made the files also give the expected samples, so decoded floats
 * are compared with computed values and no recorded sound is needed. An accepted file is opened,
 * then read block by block until a read gives no frames. A file that cannot be decoded must
 * already fail at open.
 */
#include "audio/sound_decoder.h"
#include "support/sound_files.h"
#include "support/temp_dir.h"
#include "support/tone_files.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kalvendo {
namespace {

using test::AiffCoding;
using test::SampleCoding;
using test::Tone;
using test::WavLayout;

// The block counts frames, while the buffer and the result count samples: 333 frames of six
// channels need 1998 floats. A read may give fewer frames than asked, so just the part it filled
// is appended, and the loop stops at the first read of 0 frames.
std::vector<float> decodeAll(SoundDecoder& decoder, std::size_t block = 1000) {
    std::vector<float> all, part(block * static_cast<std::size_t>(decoder.channels()));
    while (std::size_t frames = decoder.read(part.data(), block))
        all.insert(all.end(), part.begin(),
                   part.begin() +
                       static_cast<long>(frames * static_cast<std::size_t>(decoder.channels())));
    return all;
}

struct Layout {
    const char* name;
    Tone tone;
    std::string bytes;
    // The error of a sample must stay below this. One 8-bit step is 1/128, about 0.0078, which is
    // inside 0.01; one 16-bit step is 1/32768, about 0.00003, which is inside 1e-4.
    double tolerance;
};

std::vector<Layout> layouts() {
    const Tone mono{440, 440, 25, 44100, 1};
    const Tone stereo{440, 880, 25, 48000, 2};
    // An odd frame count: the 8-bit data chunk is odd and carries a pad byte.
    const Tone oddMono8{1000, 1000, 25, 8000, 1};
    const Tone six{300, 300, 10, 192000, 6};
    return {
        {"8-bit odd chunk", oddMono8, test::toneWav(oddMono8, {SampleCoding::Unsigned8}), 0.01},
        {"16-bit", mono, test::toneWav(mono), 1e-4},
        {"24-bit extensible", stereo, test::toneWav(stereo, {SampleCoding::Pcm24, true}), 1e-6},
        {"32-bit", stereo, test::toneWav(stereo, {SampleCoding::Pcm32}), 1e-6},
        {"float", stereo, test::toneWav(stereo, {SampleCoding::Float32}), 1e-7},
        {"float extensible", six, test::toneWav(six, {SampleCoding::Float32, true}), 1e-7},
        {"LIST and bext before fmt", mono, test::toneWav(mono, {SampleCoding::Pcm16, false, true}),
         1e-4},
        {"AIFF", stereo, test::toneAiff(stereo, AiffCoding::Aiff16), 1e-4},
        {"AIFF, COMM after SSND", mono, test::toneAiff(mono, AiffCoding::Aiff16, true), 1e-4},
        {"AIFF-C none", mono, test::toneAiff(mono, AiffCoding::AifcNone16), 1e-4},
        {"AIFF-C sowt", stereo, test::toneAiff(stereo, AiffCoding::AifcSowt16), 1e-4},
        {"AIFF-C fl32", six, test::toneAiff(six, AiffCoding::AifcFloat32), 1e-7},
    };
}

TEST(SoundDecoder, DecodesEveryFrameOfEachLayout) {
    test::TempDir dir;
    for (const Layout& layout : layouts()) {
        SCOPED_TRACE(layout.name);
        // The file name has no extension, so the layout must be known from the contents.
        std::optional<SoundDecoder> decoder = SoundDecoder::open(dir.write("f", layout.bytes));
        ASSERT_TRUE(decoder);
        EXPECT_EQ(decoder->channels(), layout.tone.channels);
        EXPECT_EQ(decoder->sampleRate(), layout.tone.rate);
        EXPECT_EQ(decoder->frames(), layout.tone.frames());
        const std::vector<float> expected = test::toneSamples(layout.tone);
        // At 48000 Hz, 25 ms is 1200 frames: three full blocks of 333 and a last one of 201, so
        // the joins between blocks and a short end are checked too.
        const std::vector<float> decoded = decodeAll(*decoder, 333);
        // The loop below indexes both vectors by the expected size, so a difference here has to
        // end the test.
        ASSERT_EQ(decoded.size(), expected.size());
        double worst = 0;
        for (std::size_t i = 0; i < expected.size(); ++i)
            worst = std::max(worst, std::fabs(double(decoded[i]) - expected[i]));
        EXPECT_LT(worst, layout.tolerance);
    }
}

TEST(SoundDecoder, ReadsALargeFileAsItPlays) {
    test::TempDir dir;
    // 100 s of stereo 16-bit: larger than what is read whole.
    const Tone tone{100, 100, 100000, 44100, 2, 0.5};
    const std::string path = dir.write("long.wav", test::toneWav(tone));
    std::optional<SoundDecoder> decoder = SoundDecoder::open(path);
    ASSERT_TRUE(decoder);
    const std::vector<float> decoded = decodeAll(*decoder, 4096);
    EXPECT_EQ(decoded.size(), 2u * static_cast<std::size_t>(tone.frames()));
    // Index 2 * 110 is the first channel of frame 110. There 100 Hz at 44100 Hz has run 0.249 of a
    // cycle, close to the peak, so the value is about 0.5.
    EXPECT_NEAR(decoded[2 * 110], 0.5 * std::sin(2 * 3.14159265 * 100 * 110 / 44100.0), 1e-4);
}

TEST(SoundDecoder, RefusesWhatCannotBeDecoded) {
    test::TempDir dir;
    std::string unknownCoding = test::wavFile(44100, 1, 16, 200);
    unknownCoding[20] = 0x34; // format tag 0x1234
    unknownCoding[21] = 0x12;
    const std::string headerOnly = test::wavFile(44100, 1, 16, 1000).substr(0, 44);
    std::string trap = test::wavFile(8000, 1, 16, 128);
    trap += std::string("LIST\x0c\0\0\0abcd\xf8\xff\xff\xffzzzz", 20);
    // The file is now 44 + 128 + 20 = 192 bytes and its RIFF size 184, which fits in the lowest
    // byte; the other three stay 0.
    trap[4] = static_cast<char>(trap.size() - 8);
    const std::pair<const char*, std::string> cases[] = {
        {"text", "not a sound file at all, only words"},
        {"empty", ""},
        {"header only", headerOnly},
        {"unknown coding", unknownCoding},
        {"cut inside the header", test::wavFile(44100, 1, 16, 200).substr(0, 30)},
        // A LIST chunk whose sub-chunk's size would send libsndfile back over the
        // same bytes for ever (the analysis's tests hold more of these).
        {"a trap for the reader", trap},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(SoundDecoder::open(dir.write(name, bytes)));
    }
    EXPECT_FALSE(SoundDecoder::open(dir.file("missing.wav")));
    EXPECT_FALSE(SoundDecoder::open(dir.mkdir("folder.wav")));
}

} // namespace
} // namespace kalvendo
