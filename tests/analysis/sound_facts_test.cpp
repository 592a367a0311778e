/*
 * Runs analyseSound on sounds whose facts are known some other way and compares status, loudness,
 * peak, hash, thumbnail and embedded texts. The sounds come either from sox, by way of soxSynth,
 * or from bytes put together here: the chunk builders frame their bodies with chunk, and riffWave
 * joins the results into one file. Expected values come from sox and ffmpeg reports, from
 * arithmetic on the samples, or from the texts and numbers written into the chunks. Each test
 * writes into a TempDir of its own, and the tests that run sox or ffmpeg name them with
 * REQUIRE_PROGRAM before anything else.
 */
#include "analysis/sound_facts.h"

#include "support/commands.h"
#include "support/sound_files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <thread>

namespace kalvendo {
namespace {

using test::shellQuoted;

// Makes a sound with sox's synthesiser: sox -n OPTIONS path synth EFFECT.
std::string soxSynth(const test::TempDir& dir, const std::string& name, const std::string& format,
                     const std::string& synth) {
    // -D turns sox's dither off, so that a sound at volume 0 is made of exact zeros, and the empty
    // --comment keeps sox's default comment out of the file's texts. format and synth go to the
    // shell as they are, split into words; only the path is quoted.
    const std::string path = dir.file(name);
    const test::CommandRun run = test::runShell("sox -n -D --comment '' " + format + " " +
                                                shellQuoted(path) + " synth " + synth);
    // EXPECT and not ASSERT, since ASSERT returns without a value and does not compile in a
    // function that returns a string. After a failed run the caller still gets the path.
    EXPECT_EQ(run.exitCode, 0) << run.output;
    return path;
}

// The number after the last "label" in text, blanks skipped; NaN without one.
double numberAfter(const std::string& text, const std::string& label) {
    const std::size_t at = text.rfind(label);
    if (at == std::string::npos)
        return std::nan("");
    // strtod skips the blanks itself and stops at the first character that is no part of a number:
    // "I:   -23.1 LUFS" gives -23.1. When it reads nothing, end stays at start and the result is
    // NaN, which makes a later EXPECT_NEAR fail, whatever its tolerance.
    const char* start = text.c_str() + at + label.size();
    char* end = nullptr;
    const double value = std::strtod(start, &end);
    return end == start ? std::nan("") : value;
}

// ffmpeg's ebur128 filter's integrated loudness.
double ffmpegLoudness(const std::string& path) {
    const test::CommandRun run = test::runShell("ffmpeg -nostats -hide_banner -i " +
                                                shellQuoted(path) + " -af ebur128 -f null -");
    // The filter also logs running values with an "I:" of their own while it reads, so the search
    // for the label starts at the last summary heading.
    const std::size_t summary = run.output.rfind("Integrated loudness:");
    return summary == std::string::npos ? std::nan("")
                                        : numberAfter(run.output.substr(summary), "I:");
}

// sox stat's largest absolute sample value, in dB of full scale.
double soxPeakDb(const std::string& path) {
    const test::CommandRun run = test::runShell("sox " + shellQuoted(path) + " -n stat");
    // The peak may lie on either side of zero, so both extremes are read and the larger magnitude
    // counts: 0.3 and -0.5 give 20 * log10(0.5), about -6.02 dB.
    const double high = numberAfter(run.output, "Maximum amplitude:");
    const double low = numberAfter(run.output, "Minimum amplitude:");
    return 20 * std::log10(std::max(std::fabs(high), std::fabs(low)));
}

// One row of the table below: name is the file to make, whose extension picks the container;
// format and synth are the two option strings that soxSynth puts before and after the path.
struct MadeSound {
    const char* name;
    const char* format;
    const char* synth;
};

class MeasuredSound : public ::testing::TestWithParam<MadeSound> {};

// Each sound of the table lasts a second or more, longer than the 400 ms momentary window, so an
// integrated loudness is expected. The tolerance for loudness is the wider one because ffmpeg
// prints it with a single decimal.
TEST_P(MeasuredSound, LoudnessAndPeakAgreeWithFfmpegAndSox) {
    REQUIRE_PROGRAM("sox");
    REQUIRE_PROGRAM("ffmpeg");
    const test::TempDir dir;
    const MadeSound& made = GetParam();
    const std::string path = soxSynth(dir, made.name, made.format, made.synth);
    const AnalysisResult result = analyseSound(path);
    ASSERT_EQ(result.status, AnalysisStatus::Done);
    EXPECT_FALSE(result.facts.loudnessIsMomentary);
    EXPECT_NEAR(result.facts.loudnessLufs, ffmpegLoudness(path), 0.3);
    EXPECT_NEAR(result.facts.peakDb, soxPeakDb(path), 0.1);
}

// The rows vary container, rate, channel count and sample format together: 16 and 24 bit integers,
// 32 bit floats, one, two and six channels. The part of a name before its dot must be unique, as
// it becomes the test's name.
INSTANTIATE_TEST_SUITE_P(
    Sounds, MeasuredSound,
    ::testing::Values(MadeSound{"sine.wav", "-r 44100 -c 1 -b 16", "1 sine 1000 vol 0.5"},
                      MadeSound{"pink.wav", "-r 48000 -c 2 -b 24", "3 pinknoise vol 0.3"},
                      MadeSound{"chord.aiff", "-r 44100 -c 2 -b 16", "2 sine 220 sine 330 vol 0.8"},
                      MadeSound{"float.wav", "-r 96000 -c 2 -e floating-point -b 32",
                                "1.5 brownnoise vol 0.2"},
                      MadeSound{"swell.flac", "-r 22050 -c 1 -b 16", "4 sine 60-6000 fade 0 4 2"},
                      MadeSound{"six.wav", "-r 48000 -c 6 -b 16", "1 whitenoise vol 0.1"}),
    [](const auto& info) {
        // GoogleTest takes only letters, digits and underscores in a parameter's name, so the
        // extension is cut off: "sine.wav" runs as "sine".
        std::string name = info.param.name;
        return name.substr(0, name.find('.'));
    });

TEST(SoundFacts, ShortSoundTakesItsHighestMomentaryLoudness) {
    REQUIRE_PROGRAM("sox");
    const test::TempDir dir;
    // A 1 kHz sine of amplitude 0.5 for 200 ms: the 400 ms window holds half a
    // mean square of 0.125, and K-weighting gives 1 kHz the +0.691 dB that the
    // loudness formula takes off again.
    const std::string path =
        soxSynth(dir, "blip.wav", "-r 48000 -c 1 -b 16", "0.2 sine 1000 vol 0.5");
    const AnalysisResult result = analyseSound(path);
    ASSERT_EQ(result.status, AnalysisStatus::Done);
    EXPECT_TRUE(result.facts.loudnessIsMomentary);
    // 0.125 / 2 is 0.0625, so about -12.04 LUFS is expected. The peak ignores the window and stays
    // at the sine's amplitude, about -6.02 dB.
    EXPECT_NEAR(result.facts.loudnessLufs, 10 * std::log10(0.125 / 2), 0.3);
    EXPECT_NEAR(result.facts.peakDb, 20 * std::log10(0.5), 0.1);
}

// Two lengths, since they take different ways to a loudness: 2 s is enough for the integrated
// value, 0.1 s falls back on the momentary one. Both must end at minus infinity, the logarithm of
// zero, and not at a NaN or some floor value.
TEST(SoundFacts, SilenceIsMinusInfinityEverywhere) {
    REQUIRE_PROGRAM("sox");
    const test::TempDir dir;
    for (const char* synth : {"2 sine 440 vol 0", "0.1 sine 440 vol 0"}) {
        const std::string path = soxSynth(dir, "quiet.wav", "-r 44100 -c 2 -b 16", synth);
        const AnalysisResult result = analyseSound(path);
        ASSERT_EQ(result.status, AnalysisStatus::Done) << synth;
        EXPECT_EQ(result.facts.peakDb, -INFINITY) << synth;
        EXPECT_EQ(result.facts.loudnessLufs, -INFINITY) << synth;
        EXPECT_EQ(result.facts.thumbnail.find_first_not_of('\0'), std::string::npos) << synth;
    }
}

// A RIFF WAVE file of the given chunks.
std::string chunk(std::string_view id, std::string_view body) {
    // The size field counts the body alone, without the 8 bytes of id and size before it and
    // without the padding byte after it.
    std::string out(id);
    test::le(out, static_cast<std::uint32_t>(body.size()), 4);
    out += body;
    // RIFF chunks start at even offsets. A body of 5 bytes gets the size 5 but takes up 6; without
    // the extra byte a reader would look for the next id one byte too late.
    if (body.size() % 2)
        out += '\0';
    return out;
}

// The format chunk for 16 bit PCM. The byte rate and frame size follow from the arguments: 2
// channels at 44100 Hz give 176400 bytes a second and 4 bytes a frame. Nothing is checked, which
// lets a test ask for 0 channels and get a header that cannot be decoded.
std::string fmt16(int channels, int rate) {
    std::string body;
    test::le(body, 1, 2);
    test::le(body, static_cast<std::uint32_t>(channels), 2);
    test::le(body, static_cast<std::uint32_t>(rate), 4);
    test::le(body, static_cast<std::uint32_t>(rate * channels * 2), 4);
    test::le(body, static_cast<std::uint32_t>(channels * 2), 2);
    test::le(body, 16, 2);
    return chunk("fmt ", body);
}

// Samples are expected interleaved, one per channel for each frame. The cast to unsigned keeps the
// two's complement bits, so -16384 is stored as 0xC000.
std::string data16(const std::vector<std::int16_t>& samples) {
    std::string body;
    for (std::int16_t s : samples)
        test::le(body, static_cast<std::uint16_t>(s), 2);
    return chunk("data", body);
}

// Chunks are laid down in the order given, which the tests of chunk order rely on. The outer size
// counts "WAVE" and the chunks, but not the 8 bytes of "RIFF" and the size itself.
std::string riffWave(const std::vector<std::string>& chunks) {
    std::string body = "WAVE";
    for (const std::string& c : chunks)
        body += c;
    std::string out = "RIFF";
    test::le(out, static_cast<std::uint32_t>(body.size()), 4);
    return out + body;
}

// A sawtooth from -10000 that climbs by 37 a sample and starts over before 10000: sample 540 is
// 9980, sample 541 is -9983. It is the same on each call, and neighbouring samples differ.
std::vector<std::int16_t> ramp(int frames) {
    std::vector<std::int16_t> out;
    for (int i = 0; i < frames; ++i)
        out.push_back(static_cast<std::int16_t>((i * 37) % 20000 - 10000));
    return out;
}

// Fills a fixed-width field up with NULs, and cuts a longer text. A text of exactly size bytes
// keeps no NUL at its end.
std::string padded(std::string text, std::size_t size) {
    text.resize(size, '\0');
    return text;
}

// Fields of a bext chunk have no lengths of their own and are found by position, so each is padded
// to its full width: 338 bytes of texts and 264 of zeros make the 602 bytes that come before any
// coding history.
std::string bextChunk(const std::string& description, const std::string& originator,
                      const std::string& date) {
    std::string body = padded(description, 256) + padded(originator, 32) + padded("", 32) +
                       padded(date, 10) + padded("12:00:00", 8);
    body += std::string(8 + 2 + 64 + 10 + 180, '\0'); // time reference .. reserved
    return chunk("bext", body);
}

// Each text is a sub-chunk of its own inside LIST, and its size includes the terminating NUL:
// "Doors" is written with size 6. chunk pads the odd ones, so the next id stays on an even offset.
std::string infoList(const std::vector<std::pair<std::string, std::string>>& texts) {
    std::string body = "INFO";
    for (const auto& [id, text] : texts)
        body += chunk(id, text + '\0');
    return chunk("LIST", body);
}

// Two texts are chosen to go wrong easily. The description fills its 256 bytes, so a reader that
// waits for a NUL would run on into the originator; the comment holds the bytes 0xE9 and 0xE8,
// which are not valid UTF-8 here and would change in any conversion.
TEST(SoundFacts, ReadsBroadcastAndInfoTextsAsTheirBytes) {
    const test::TempDir dir;
    const std::string full(256, 'd'); // fills the field: no terminating NUL
    const std::string latin1 = "caf\xe9 cr\xe8me";
    const std::string path = dir.write(
        "meta.wav", riffWave({fmt16(1, 44100), bextChunk(full, "Recorder 7", "2026-12-25"),
                              infoList({{"INAM", "Door slam"},
                                        {"ICMT", latin1},
                                        {"IART", "Foley crew"},
                                        {"IGNR", "Doors"},
                                        {"IKEY", "door; slam; wood"}}),
                              data16(ramp(1000))}));
    const AnalysisResult result = analyseSound(path);
    ASSERT_EQ(result.status, AnalysisStatus::Done);
    const EmbeddedMetadata& meta = result.facts.embedded;
    EXPECT_EQ(meta.description, full);
    EXPECT_EQ(meta.originator, "Recorder 7");
    EXPECT_EQ(meta.originationDate, "2026-12-25");
    EXPECT_EQ(meta.title, "Door slam");
    EXPECT_EQ(meta.comment, latin1);
    EXPECT_EQ(meta.artist, "Foley crew");
    EXPECT_EQ(meta.genre, "Doors");
    EXPECT_EQ(meta.keywords, "door; slam; wood");
    EXPECT_EQ(result.facts.frames, 1000);
}

TEST(SoundFacts, ReadsTextsThatFfmpegWrites) {
    REQUIRE_PROGRAM("sox");
    REQUIRE_PROGRAM("ffmpeg");
    const test::TempDir dir;
    const std::string plain = soxSynth(dir, "plain.wav", "-r 44100 -c 1 -b 16", "1 sine 440");
    const std::string tagged = dir.file("tagged.wav");
    // -write_bext 1 makes ffmpeg add a bext chunk. ffmpeg writes 16 bit PCM to a WAV file unless
    // told otherwise, so the samples remain those of plain.wav, which the hash comparison at the
    // end needs.
    const test::CommandRun run = test::runShell(
        "ffmpeg -loglevel error -y -i " + shellQuoted(plain) +
        " -write_bext 1 -metadata description='Wind in pines' -metadata originator=Field"
        " -metadata origination_date=2026-01-02 -metadata title='Pines'"
        " -metadata comment='north slope' -metadata artist=Ana -metadata genre=Ambience " +
        shellQuoted(tagged));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const AnalysisResult result = analyseSound(tagged);
    ASSERT_EQ(result.status, AnalysisStatus::Done);
    const EmbeddedMetadata& meta = result.facts.embedded;
    EXPECT_EQ(meta.description, "Wind in pines");
    EXPECT_EQ(meta.originator, "Field");
    EXPECT_EQ(meta.originationDate, "2026-01-02");
    EXPECT_EQ(meta.title, "Pines");
    EXPECT_EQ(meta.comment, "north slope");
    EXPECT_EQ(meta.artist, "Ana");
    EXPECT_EQ(meta.genre, "Ambience");
    // The same audio with and without texts is one sound.
    EXPECT_EQ(result.facts.hash, analyseSound(plain).facts.hash);
}

// Writes a body of 24 bytes in a fixed order, with the tempo last. The root note takes 2 bytes,
// the flags and the beats 4 each.
std::string acidChunk(std::uint32_t flags, int rootNote, std::uint32_t beats, float tempo) {
    std::string body;
    test::le(body, flags, 4);
    test::le(body, static_cast<std::uint32_t>(rootNote), 2);
    test::le(body, 0x8000, 2);
    test::le(body, 0, 4); // unknown float
    test::le(body, beats, 4);
    test::le(body, 4, 2); // meter denominator
    test::le(body, 4, 2); // meter numerator
    // memcpy takes over the float's bit pattern; a cast to an integer would store the rounded
    // tempo instead.
    std::uint32_t bits;
    std::memcpy(&bits, &tempo, 4);
    test::le(body, bits, 4);
    return chunk("acid", body);
}

// Nine 32 bit values come first, the root key as the fourth and the number of loops as the eighth,
// then six for each loop: two loops make 36 + 48 = 84 bytes. A loop's end is written as it stands,
// so here it means the last frame inside the loop, unlike in the facts that come back.
std::string smplChunk(int rootKey, const std::vector<EmbeddedMetadata::LoopPoints>& loops) {
    std::string body;
    for (std::uint32_t v : {0u, 0u, 22675u, static_cast<std::uint32_t>(rootKey), 0u, 0u, 0u,
                            static_cast<std::uint32_t>(loops.size()), 0u})
        test::le(body, v, 4);
    std::uint32_t id = 0;
    // The braced list is built once for each loop, so id++ counts loops, from 0, and not the six
    // values written for each.
    for (const auto& loop : loops)
        for (std::uint32_t v : {id++, 0u, static_cast<std::uint32_t>(loop.start),
                                static_cast<std::uint32_t>(loop.end), 0u, 0u})
            test::le(body, v, 4);
    return chunk("smpl", body);
}

// A count, then 24 bytes for each cue. The ids run from 1, and the offset is written twice, as the
// cue's position and as its offset within the data chunk.
std::string cueChunk(const std::vector<std::uint32_t>& offsets) {
    std::string body;
    test::le(body, static_cast<std::uint32_t>(offsets.size()), 4);
    std::uint32_t id = 1;
    for (std::uint32_t offset : offsets) {
        test::le(body, id++, 4);
        test::le(body, offset, 4);
        body += "data";
        test::le(body, 0, 4);
        test::le(body, 0, 4);
        test::le(body, offset, 4);
    }
    return chunk("cue ", body);
}

// The acid flags to write and the kind of loop they must be read as; everything else in the file
// is the same for all cases.
struct LoopCase {
    const char* name;
    std::uint32_t acidFlags;
    EmbeddedMetadata::Loop loop;
};

class AcidLoopFlag : public ::testing::TestWithParam<LoopCase> {};

// Root note 61 and root key 60 differ on purpose of the check: a value taken from the wrong chunk
// shows up. ramp(4000) in two channels is 2000 frames, so the cue at 1999 stands on the last
// frame.
TEST_P(AcidLoopFlag, ReadsTempoBeatsRootNoteSamplerLoopsAndCues) {
    const test::TempDir dir;
    const LoopCase& c = GetParam();
    const std::string path =
        dir.write("loop.wav", riffWave({fmt16(2, 44100), acidChunk(c.acidFlags, 61, 8, 126.5f),
                                        smplChunk(60, {{100, 900}, {1000, 1500}}),
                                        cueChunk({0, 250, 1999}), data16(ramp(4000))}));
    // The sampler chunk's loop ends are inclusive; the facts give the frame after.
    const AnalysisResult result = analyseSound(path);
    ASSERT_EQ(result.status, AnalysisStatus::Done);
    const EmbeddedMetadata& meta = result.facts.embedded;
    EXPECT_DOUBLE_EQ(meta.tempo, 126.5);
    EXPECT_EQ(meta.beats, 8);
    EXPECT_EQ(meta.rootNote, 61);
    EXPECT_EQ(meta.loop, c.loop);
    EXPECT_EQ(meta.rootKey, 60);
    EXPECT_EQ(meta.loops, (std::vector<EmbeddedMetadata::LoopPoints>{{100, 901}, {1000, 1501}}));
    EXPECT_EQ(meta.cues, (std::vector<std::int64_t>{0, 250, 1999}));
}

// The two flag values differ in bit 0 alone: set, the sound is a one-shot; clear, it is a loop.
INSTANTIATE_TEST_SUITE_P(Flags, AcidLoopFlag,
                         ::testing::Values(LoopCase{"OneShot", 0x03,
                                                    EmbeddedMetadata::Loop::OneShot},
                                           LoopCase{"Loop", 0x02, EmbeddedMetadata::Loop::Loop}),
                         [](const auto& info) { return std::string(info.param.name); });

// A FLAC file has no RIFF chunks to read, and the empty comment that soxSynth passes leaves no
// text in it, so the metadata must equal a default-made one in every field.
TEST(SoundFacts, FormatsWithoutChunksGiveEmptyFields) {
    REQUIRE_PROGRAM("sox");
    const test::TempDir dir;
    const std::string path = soxSynth(dir, "bare.flac", "-r 44100 -c 1 -b 16", "0.5 sine 440");
    const AnalysisResult result = analyseSound(path);
    ASSERT_EQ(result.status, AnalysisStatus::Done);
    EXPECT_EQ(result.facts.embedded, EmbeddedMetadata{});
}

// AIFF stores its samples with the high byte first and FLAC compresses them, so the hashes can
// only agree when they are taken from the decoded samples and not from the bytes of the file.
TEST(SoundFacts, SameSamplesInAnotherContainerHaveTheSameHash) {
    REQUIRE_PROGRAM("sox");
    const test::TempDir dir;
    const std::string wav = soxSynth(dir, "a.wav", "-r 44100 -c 2 -b 16", "1 sine 440 sine 660");
    std::vector<std::string> copies;
    for (const char* name : {"b.aiff", "c.flac", "d.wav"}) {
        const std::string copy = dir.file(name);
        ASSERT_EQ(test::runShell("sox " + shellQuoted(wav) + " " + shellQuoted(copy)).exitCode, 0);
        copies.push_back(copy);
    }
    const SoundHash hash = analyseSound(wav).facts.hash;
    // A default hash is ruled out first; otherwise files that were never hashed would agree with
    // each other and pass.
    EXPECT_NE(hash, SoundHash{});
    for (const std::string& copy : copies)
        EXPECT_EQ(analyseSound(copy).facts.hash, hash) << copy;
    // One sample less, a different level or another resolution is another sound.
    const std::string shorter = dir.file("shorter.wav");
    const std::string quieter = dir.file("quieter.wav");
    const std::string deeper = dir.file("deeper.wav");
    // The s after the number means samples: trim 1s drops the first frame, where a plain 1 would
    // drop a whole second.
    test::runShell("sox " + shellQuoted(wav) + " " + shellQuoted(shorter) + " trim 1s");
    test::runShell("sox " + shellQuoted(wav) + " " + shellQuoted(quieter) + " vol 0.9");
    // The 24 bit copy holds the same levels as the original, so only the resolution itself can
    // make its hash differ.
    test::runShell("sox " + shellQuoted(wav) + " -b 24 " + shellQuoted(deeper));
    for (const std::string& other : {shorter, quieter, deeper})
        EXPECT_NE(analyseSound(other).facts.hash, hash) << other;
}

TEST(SoundFacts, ThumbnailHoldsMinAndMaxOfTheMixedChannelsPerColumn) {
    const test::TempDir dir;
    // Left +0.5 and right -0.5 mix to silence for the first 1000 frames; then
    // both at +0.75 for 1000 frames.
    std::vector<std::int16_t> samples;
    for (int i = 0; i < 1000; ++i)
        samples.insert(samples.end(), {16384, -16384});
    for (int i = 0; i < 1000; ++i)
        samples.insert(samples.end(), {24576, 24576});
    // The file has 2000 frames, with the step exactly in the middle.
    const std::string path = dir.write("step.wav", riffWave({fmt16(2, 8000), data16(samples)}));
    const SoundFacts facts = analyseSound(path).facts;
    const std::string& t = facts.thumbnail;
    // A column takes 2 bytes, the minimum and then the maximum. Columns span a power of two of
    // frames, and doubling the span halves their number, hence a lower bound of half the upper
    // one.
    ASSERT_LE(t.size(), 512u);
    ASSERT_GE(t.size(), 256u);
    ASSERT_EQ(t.size() % 2, 0u);
    const std::size_t columns = t.size() / 2;
    // Only the first and the last column are checked, as both lie well away from the step. An
    // unmixed left channel would give 64 here instead of 0.
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[1], 0);
    EXPECT_EQ(t[2 * (columns - 1)], 95); // 0.75 * 127
    EXPECT_EQ(t[2 * (columns - 1) + 1], 95);
    EXPECT_NEAR(facts.peakDb, 20 * std::log10(0.75), 0.01);
}

TEST(SoundFacts, ThumbnailOfAFewFramesHasOneColumnEach) {
    const test::TempDir dir;
    const std::string path =
        dir.write("three.wav", riffWave({fmt16(1, 44100), data16({32767, -32767, 0})}));
    // With one frame to a column the minimum equals the maximum, so each value appears twice:
    // 32767 / 32768 * 127 rounds to 127, or 0x7f, and its negative is the byte 0x81. The length 6
    // is given because the text would otherwise end at its first NUL.
    EXPECT_EQ(analyseSound(path).facts.thumbnail, std::string("\x7f\x7f\x81\x81\0\0", 6));
}

// The thumbnail and peak worked out plainly from the samples: columns of the
// smallest power of two of frames that needs no more than thumbnailColumns.
std::pair<std::string, double> plainThumbnailAndPeak(const std::vector<std::int16_t>& samples,
                                                     int channels) {
    // Samples are interleaved, so their number divided by the channels gives the frames.
    const std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
    // The division rounds up, so that a last column with fewer frames counts as well: 257 frames
    // with a span of 2 need 129 columns. A sound with few enough frames keeps a span of 1.
    std::size_t span = 1;
    while ((frames + span - 1) / span > thumbnailColumns)
        span *= 2;
    std::string thumbnail;
    int peak = 0;
    for (std::size_t first = 0; first < frames; first += span) {
        // Both start outside the range of a sample, -1 to 1, so the first frame of the column
        // replaces them.
        float low = 2, high = -2;
        for (std::size_t f = first; f < std::min(frames, first + span); ++f) {
            float sum = 0;
            for (int c = 0; c < channels; ++c) {
                const std::int16_t s = samples[f * static_cast<std::size_t>(channels) + c];
                sum += static_cast<float>(s) / 32768.0f;
                // The peak is taken from each channel before mixing, where opposite channels
                // cannot cancel out. Widening to int first keeps the magnitude of -32768 in range.
                peak = std::max(peak, std::abs(static_cast<int>(s)));
            }
            const float mixed = sum / static_cast<float>(channels);
            low = std::min(low, mixed);
            high = std::max(high, mixed);
        }
        // The minimum goes first. Scaling by 127 maps full scale to -127 and 127, so the byte -128
        // does not occur.
        for (float v : {low, high})
            thumbnail.push_back(
                static_cast<char>(std::lround(std::clamp(v, -1.0f, 1.0f) * 127.0f)));
    }
    return {thumbnail, 20 * std::log10(peak / 32768.0)};
}

// Lengths that leave a few frames over in the last column and in every block that
// the decoder hands on, with the loudest samples anywhere.
TEST(SoundFacts, ThumbnailAndPeakCoverEveryFrame) {
    const test::TempDir dir;
    // A fixed seed gives the same samples on each run, so a failure can be repeated. The seed
    // carries on from one case to the next, which gives each its own noise.
    std::uint32_t seed = 12345;
    for (const int channels : {1, 2, 4})
        for (const int frames : {3, 7, 257, 1001, 4099, 12291, 70001}) {
            std::vector<std::int16_t> samples(static_cast<std::size_t>(frames * channels));
            for (std::int16_t& s : samples) {
                seed = seed * 1664525u + 1013904223u;
                // The noise stays within -10000 to 10000, so the single sample of -31111 set below
                // is the peak wherever it lands, at about -0.45 dB. A decoder block or a last
                // column left out would miss it.
                s = static_cast<std::int16_t>(static_cast<int>(seed >> 16) % 20001 - 10000);
            }
            // The loudest sample, once on the last frame and once in the middle.
            samples[(seed >> 8) % 2 ? samples.size() - 1 : samples.size() / 2 + 1] = -31111;
            const std::string path =
                dir.write("noise.wav", riffWave({fmt16(channels, 44100), data16(samples)}));
            const SoundFacts facts = analyseSound(path).facts;
            const auto [thumbnail, peakDb] = plainThumbnailAndPeak(samples, channels);
            EXPECT_EQ(facts.thumbnail, thumbnail) << channels << " channels, " << frames;
            EXPECT_NEAR(facts.peakDb, peakDb, 1e-9) << channels << " channels, " << frames;
            EXPECT_EQ(facts.frames, frames);
        }
}

TEST(SoundFacts, FileThatEndsBeforeItsHeaderSaysGivesTheFramesItHas) {
    const test::TempDir dir;
    std::string bytes = riffWave({fmt16(1, 44100), data16(ramp(5000))});
    // Frames here are 2 bytes, so 6000 bytes go and 2000 of the 5000 frames remain, while the size
    // fields still promise all 5000.
    bytes.resize(bytes.size() - 6000 * 2 / 2); // cut 3000 frames off the data
    const std::string path = dir.write("cut.wav", bytes);
    const AnalysisResult result = analyseSound(path);
    ASSERT_EQ(result.status, AnalysisStatus::Done);
    EXPECT_EQ(result.facts.frames, 2000);
}

TEST(SoundFacts, WhatCannotBeDecodedSaysSo) {
    const test::TempDir dir;
    struct Case {
        std::string path;
        AnalysisStatus status;
    };
    // The statuses tell two failures apart: NotDecodable for a file that can be read but holds no
    // usable sound, NotOpened for a path that is missing or names a folder. dir.file only gives a
    // path and writes nothing there.
    const std::vector<Case> cases = {
        {dir.write("noise.wav", std::string(3000, '\x5a')), AnalysisStatus::NotDecodable},
        {dir.write("empty.wav", ""), AnalysisStatus::NotDecodable},
        {dir.write("header.wav", riffWave({fmt16(0, 44100), data16(ramp(10))})),
         AnalysisStatus::NotDecodable},
        {dir.file("missing.wav"), AnalysisStatus::NotOpened},
        {dir.mkdir("folder.wav"), AnalysisStatus::NotOpened},
    };
    for (const Case& c : cases)
        EXPECT_EQ(analyseSound(c.path).status, c.status) << c.path;
}

// A LIST chunk whose sub-chunk gives a size that wraps libsndfile's count of the
// bytes it has read round sends its header reader back over the same bytes for
// ever; such a file is refused at once, while one whose sizes only run past the end
// is still read. The first case is the smallest the embedded-metadata fuzzer found.
TEST(SoundFacts, AListChunkThatWouldTrapTheReaderIsRefused) {
    const test::TempDir dir;
    auto le32 = [](std::uint32_t v) {
        std::string s;
        for (int i = 0; i < 4; ++i)
            s.push_back(static_cast<char>(v >> (8 * i) & 0xff));
        return s;
    };
    const std::string fmt = fmt16(1, 8000), data = data16(ramp(64));
    // In 32 bit arithmetic 0xFFFFFFF8 is minus 8, just the length of the sub-chunk's own id and
    // size: a count that adds it after reading those 8 bytes is back where it began.
    const std::string backwards = chunk("LIST", "abcd" + le32(0xfffffff8) + "zzzz");
    // An odd size is rounded up for the padding byte, so 0xFFFFFFF7 becomes 0xFFFFFFF8 and steps
    // back by 8 as well.
    const std::string backwardsOdd = chunk("LIST", "abcd" + le32(0xfffffff7) + "zzzz");
    // The sub-chunk stands behind a sound INAM text, so it is met only by a check that walks on
    // through the whole list.
    const std::string inInfo =
        chunk("LIST", "INFO" + chunk("INAM", "Door") + "abcd" + le32(0xfffffff8) + "zzzz");
    const std::string pastTheEnd = chunk("LIST", "abcd" + le32(0xfffffff0) + "zzzz");
    // libsndfile's walk runs one byte past this LIST chunk, where a second one starts
    // (found by the header fuzzer).
    using namespace std::string_literals;
    // The s suffix keeps the literal's full length; without it the string would end at the first
    // NUL.
    const std::string runOn =
        "LIST\x11\0\0\0INFO\0\0\x07\0\0\0\0\0\0\0\x03\0\0\0\0\0"
        "\0LIST\0\0\0\xff\0\0\0\x21\xff\xff\xff\xff\0\0\0\xff\xef\xff\xff\xff"s;
    // An RF64 file sizes its sound in its ds64 chunk, not in the sound chunk, whose
    // size reads 0xFFFFFFFF; libsndfile reads on past the sound as ds64 says.
    auto rf64 = [&](const std::string& after) {
        // The first 8 bytes, id and size, are dropped because the sound chunk is written by hand
        // below with 0xFFFFFFFF as its size. What is left is 128 bytes, or 64 mono frames, the two
        // numbers that ds64 carries.
        const std::string sound = data.substr(8);
        auto le64 = [&](std::uint64_t v) { return le32(v & 0xffffffff) + le32(v >> 32); };
        const std::string body = "WAVE" +
                                 chunk("ds64", std::string(8, '\0') + le64(sound.size()) +
                                                   le64(sound.size() / 2) + le32(0)) +
                                 fmt + "data" + le32(0xffffffff) + sound + after;
        return "RF64" + le32(0xffffffff) + body;
    };
    struct Case {
        const char* name;
        std::string bytes;
        AnalysisStatus status;
    } cases[] = {
        {"RF64, after the sound", rf64(backwards), AnalysisStatus::NotDecodable},
        {"RF64", rf64(""), AnalysisStatus::Done},
        {"before the format", riffWave({backwards, fmt, data}), AnalysisStatus::NotDecodable},
        {"odd size", riffWave({fmt, backwardsOdd, data}), AnalysisStatus::NotDecodable},
        {"after the sound", riffWave({fmt, data, backwards}), AnalysisStatus::NotDecodable},
        {"inside INFO", riffWave({fmt, inInfo, data}), AnalysisStatus::NotDecodable},
        {"a size past the end", riffWave({pastTheEnd, fmt, data}), AnalysisStatus::Done},
        {"a second LIST where the walk leaves off", riffWave({fmt, data, runOn}),
         AnalysisStatus::NotDecodable},
        {"no sound chunk", riffWave({fmt, backwards}), AnalysisStatus::NotDecodable},
    };
    for (const Case& c : cases) {
        const std::string path = dir.write(std::string(c.name) + ".wav", c.bytes);
        // A reader caught in the loop never returns: the test waits a while, then fails.
        auto result = std::make_shared<std::promise<AnalysisStatus>>();
        std::future<AnalysisStatus> status = result->get_future();
        // The thread is detached because joining a reader that never returns would hang the test
        // too. It owns copies of the path and of the shared pointer to the promise, so it can
        // outlive this loop and the test without touching their locals.
        std::thread([result, path] { result->set_value(analyseSound(path).status); }).detach();
        ASSERT_EQ(status.wait_for(std::chrono::seconds(30)), std::future_status::ready) << c.name;
        EXPECT_EQ(status.get(), c.status) << c.name;
    }
}

TEST(SoundFacts, CancelStopsTheDecoding) {
    const test::TempDir dir;
    const std::string path = dir.write("a.wav", riffWave({fmt16(1, 44100), data16(ramp(50000))}));
    // The flag is set before the call, so the outcome does not depend on timing: a sound that
    // would decode must come back as Cancelled and not as Done.
    const std::atomic<bool> cancel{true};
    EXPECT_EQ(analyseSound(path, &cancel).status, AnalysisStatus::Cancelled);
}

} // namespace
} // namespace kalvendo
