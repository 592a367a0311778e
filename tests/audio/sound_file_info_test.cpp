/*
 * Checks the numbers that the header reader gives for small files built by hand: size, channels,
 * rate, bits and time. The extension picks the rules, so the same bytes are written under several
 * names and the results compared. Tables of cases pair a file with the whole expected result, and
 * a file that cannot be read gives a result of zeros instead of an error. The last test also
 * covers input that could make a reader wait for ever, so part of it runs on a thread with a time
 * limit.
 */
#include "audio/sound_file_info.h"
#include "support/sound_files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <limits>
#include <memory>
#include <sys/stat.h>
#include <thread>

namespace kalvendo {
namespace {

using test::TempDir;
using namespace std::string_literals;

// Takes ints because a braced list of char would reject values such as 0xAC as narrowing where
// char is signed. Zero bytes are kept, as the string gets its bytes one at a time.
std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values)
        s.push_back(static_cast<char>(v));
    return s;
}

double decode(const std::string& ten) {
    return decodeExtended80(reinterpret_cast<const unsigned char*>(ten.data()));
}

// The first two bytes hold the sign and an exponent biased by 16383, the other eight the mantissa
// with its leading 1 written out. 0x400E is 16398, so the top mantissa bit is worth 2^15 and
// 0xAC44 reads as 44100; with 0x400D it is worth half, 22050.
TEST(DecodeExtended80, KnownValues) {
    EXPECT_EQ(decode(bytes({0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0})), 44100.0);
    EXPECT_EQ(decode(bytes({0x40, 0x0D, 0xAC, 0x44, 0, 0, 0, 0, 0, 0})), 22050.0);
    EXPECT_EQ(decode(bytes({0x40, 0x0E, 0xBB, 0x80, 0, 0, 0, 0, 0, 0})), 48000.0);
    const double zero = decode(std::string(10, '\0'));
    EXPECT_EQ(zero, 0.0);
    // The two zeros compare equal, so their sign has to be checked apart.
    EXPECT_FALSE(std::signbit(zero));
    const double negativeZero = decode(bytes({0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(negativeZero, 0.0);
    EXPECT_TRUE(std::signbit(negativeZero));
    // An exponent of all ones reads as infinity here even when mantissa bits are set.
    EXPECT_EQ(decode(bytes({0x7F, 0xFF, 1, 2, 3, 4, 5, 6, 7, 8})), HUGE_VAL);
    EXPECT_EQ(decode(bytes({0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0})), -HUGE_VAL);
    EXPECT_EQ(decode(test::extended80(8000.5)), 8000.5);
    // The low half of the mantissa counts too: here it adds 2^-17.
    EXPECT_EQ(decode(bytes({0x40, 0x0E, 0xAC, 0x44, 0, 0, 0x80, 0, 0, 0})),
              44100.0 + std::ldexp(1.0, -17));
}

struct HeaderCase {
    const char* what;
    const char* name;
    std::string content;
    // The values stand in the order size, channels, rate, bits, milliseconds.
    SoundFileInfo expected;
};

// The string is taken by value, so the file shared by many cases stays as it was. Calls can be
// nested to change several bytes.
std::string withByte(std::string s, std::size_t at, int value) {
    s.replace(at, 1, 1, static_cast<char>(value));
    return s;
}

// The rate is at byte 28 when COMM comes first: 12 bytes of FORM header, 8 of chunk header, then 2
// for channels, 4 for frames and 2 for bits. The frame count that some cases replace is therefore
// at byte 22.
std::string withRate(std::string aiff, const std::string& rate) {
    return aiff.replace(28, 10, rate);
}

TEST(ReadSoundFileInfo, FixedOffsetsOfWavAndAiff) {
    const std::string second = test::wavFile(44100, 2, 16, 176400);
    // The LIST size reads as 0x01010101, about 16 MiB, so no format chunk can be found behind it.
    // The fixed offsets then fall on the 0x01 bytes: the channel count takes one byte and gives 1,
    // the rate takes four and gives 0x01010101.
    std::string listFirst = "RIFF" + std::string(4, '\0') + "WAVELIST" + std::string(40, '\x01');
    // An AIFF size adds up 4 for the form type, 26 for COMM, 16 for the start of SSND, and the
    // sound. A WAV time is the size field over the byte rate: 176436 * 1000 / 176400 gives 1000.
    // In f.wav the size shows as negative but counts as unsigned for the time, which at a byte
    // rate of 1 stops at 2147483647. A frame count of 0x80000000 stays signed: -2147483648 * 1000
    // / 44100 gives -48695774.
    const HeaderCase cases[] = {
        {"one second of CD sound", "a.wav", second, {176436, 2, 44100, 16, 1000}},
        {"thirty seconds",
         "b.WAV",
         test::wavFile(44100, 2, 16, 5292000),
         {5292036, 2, 44100, 16, 30000}},
        {"bits byte 10 reads 16", "c.Wav", withByte(second, 34, 10), {176436, 2, 44100, 16, 1000}},
        {"bits byte 24", "d.wav", withByte(second, 34, 24), {176436, 2, 44100, 24, 1000}},
        {"channels 200 are negative",
         "e.wav",
         withByte(second, 22, 200),
         {176436, -56, 44100, 16, 1000}},
        {"size above 2^31 is negative",
         "f.wav",
         withByte(withByte(withByte(withByte(second, 7, 0x80), 28, 1), 29, 0), 30, 0),
         {static_cast<std::int32_t>(0x8002B134u), 2, 44100, 16, 2147483647}},
        {"byte rate 0 gives no time",
         "g.wav",
         withByte(withByte(withByte(withByte(second, 28, 0), 29, 0), 30, 0), 31, 0),
         {176436, 2, 44100, 16, 0}},
        {"a LIST chunk first that reaches past 1 MiB: the fixed offsets",
         "h.wav",
         listFirst,
         {0, 1, 0x01010101, 1, 0}},
        {"AIFF mono 88200 frames",
         "BASS.AIF",
         test::aiffFile(1, 88200, 16, 44100),
         {4 + 26 + 16 + 176400, 1, 44100, 16, 2000}},
        {"AIFF rate 8000.5",
         "x.aif",
         test::aiffFile(2, 8000, 8, 8000.5),
         {4 + 26 + 16 + 16000, 2, 8000, 8, 1000}},
        {"AIFF infinite rate",
         "y.aif",
         withRate(test::aiffFile(1, 100, 16, 44100), bytes({0x7F, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0})),
         {4 + 26 + 16 + 200, 1, 0, 16, 0}},
        {"AIFF rate above 32 bits",
         "z.aif",
         withRate(test::aiffFile(1, 100, 16, 44100), test::extended80(1e12)),
         {4 + 26 + 16 + 200, 1, 0, 16, 0}},
        {"AIFF rate 0.5 truncates to 0",
         "w.aif",
         withRate(test::aiffFile(1, 100, 16, 44100), test::extended80(0.5)),
         {4 + 26 + 16 + 200, 1, 0, 16, 0}},
        {"AIFF frame count above 2^31 is negative",
         "t.aif",
         test::aiffFile(1, 0, 16, 44100).replace(22, 4, bytes({0x80, 0, 0, 0})),
         {4 + 26 + 16, 1, 44100, 16, -48695774}},
        {"AIFF negative rate",
         "v.aif",
         withRate(test::aiffFile(1, 100, 16, 44100), test::extended80(-1000)),
         {4 + 26 + 16 + 200, 1, -1000, 16, -100}},
        {"AIFF time saturates",
         "u.aif",
         withRate(test::aiffFile(1, 0, 16, 44100).replace(22, 4, bytes({0x7F, 0xFF, 0xFF, 0xFF})),
                  test::extended80(1)),
         {4 + 26 + 16, 1, 1, 16, 2147483647}},
        {"too short: missing bytes are 0",
         "short.wav",
         second.substr(0, 26),
         {176436, 2, 0xAC44 & 0xffff, 0, 0}},
        {"empty file", "empty.aif", "", {0, 0, 0, 0, 0}},
        {"neither extension", "notes.txt", second, {0, 0, 0, 0, 0}},
        {".wave: the WAV rules", "i.wave", second, {176436, 2, 44100, 16, 1000}},
        {".WaVe: the WAV rules", "j.WaVe", second, {176436, 2, 44100, 16, 1000}},
        {".aiff: the AIFF rules",
         "k.aiff",
         test::aiffFile(1, 88200, 16, 44100),
         {4 + 26 + 16 + 176400, 1, 44100, 16, 2000}},
        {".AIFF: the AIFF rules",
         "l.AIFF",
         test::aiffFile(1, 88200, 16, 44100),
         {4 + 26 + 16 + 176400, 1, 44100, 16, 2000}},
        {"WAVE without a dot: the WAV rules", "mWAVE", second, {176436, 2, 44100, 16, 1000}},
        {".aifc: the AIFF rules",
         "m.aifc",
         test::aiffFile(1, 88200, 16, 44100),
         {4 + 26 + 16 + 176400, 1, 44100, 16, 2000}},
        {".waves: none", "n.waves", second, {0, 0, 0, 0, 0}},
        {".wav.bak: none", "o.wav.bak", second, {0, 0, 0, 0, 0}},
    };
    TempDir dir;
    for (const HeaderCase& c : cases) {
        const std::string path = dir.write(c.name, c.content);
        EXPECT_EQ(readSoundFileInfo(path), c.expected) << c.what;
    }
    EXPECT_EQ(readSoundFileInfo(dir.file("missing.wav")), SoundFileInfo{});
}

TEST(ReadSoundFileInfo, CompressedNamesOnOtherContents) {
    const std::string wav = test::wavFile(44100, 2, 16, 176400);
    // Under a compressed name the size is the length of the whole file, 176444 here, where the WAV
    // rules give the 176436 of the RIFF size field.
    const std::int32_t wavLength = static_cast<std::int32_t>(wav.size());
    const HeaderCase cases[] = {
        // libsndfile knows the contents, whatever the name.
        {"a WAV under a FLAC name", "wav.flac", wav, {wavLength, 2, 44100, 16, 1000}},
        {"a WAV under an MP3 name", "wav.MP3", wav, {wavLength, 2, 44100, 16, 1000}},
        {"text under an MP3 name: only the length",
         "notes.mp3",
         "just some words\n",
         {16, 0, 0, 0, 0}},
        {"bytes no format knows under an Opus name",
         "x.opus",
         std::string(5000, 'x'),
         {5000, 0, 0, 0, 0}},
        {"the start of a FLAC stream without its metadata",
         "cut.flac",
         "fLaC\0\0\0\x22"s,
         {8, 0, 0, 0, 0}},
        {"an empty Ogg file", "empty.ogg", "", {0, 0, 0, 0, 0}},
        {"an FLAC ending without a dot: no rules", "xflac", wav, {0, 0, 0, 0, 0}},
    };
    TempDir dir;
    for (const HeaderCase& c : cases) {
        const std::string path = dir.write(c.name, c.content);
        EXPECT_EQ(readSoundFileInfo(path), c.expected) << c.what;
        // The same bytes handed over in memory must give the same result; the path still supplies
        // the extension.
        EXPECT_EQ(soundFileInfoFromHeader(path,
                                          reinterpret_cast<const unsigned char*>(c.content.data()),
                                          c.content.size()),
                  c.expected)
            << c.what << " (memory)";
    }
    // WAV files whose LIST chunk would send libsndfile's reader back over the same
    // bytes for ever, under Ogg and FLAC names: only their length, at once. The first
    // gives a sub-chunk size that wraps the reader's count; in the second the reader's
    // walk runs one byte past the first LIST and meets another there. Both are the
    // smallest such files the header fuzzer found. A reader caught in the loop never
    // returns, so the test waits a while, then fails.
    const std::string traps[] = {
        "RIFF\x68\x03\0\0WAVELIST\x11\0\0\0\xff\xff\xff\xff\xf7\xff\xff\xff\xff\xff"s,
        "RIFF\x68\x03\0\0WAVELIST\x11\0\0\0INFO\0\0\x07\0\0\0\0\0\0\0\x03\0\0\0\0\0"
        "\0LIST\0\0\0\xff\0\0\0\x21\xff\xff\xff\xff\0\0\0\xff\xef\xff\xff\xff"s};
    for (const std::string& trap : traps) {
        for (const char* name : {"trap.oga", "trap.flac"}) {
            const std::string path = dir.write(name, trap);
            // The thread may outlive this test if the reader loops, so it shares ownership of the
            // promise and holds its own copy of the path. It is detached because a join would wait
            // for that same loop.
            auto result = std::make_shared<std::promise<SoundFileInfo>>();
            std::future<SoundFileInfo> info = result->get_future();
            std::thread([result, path] { result->set_value(readSoundFileInfo(path)); }).detach();
            // This must end the test when the time runs out, as get() below would wait without a
            // limit.
            ASSERT_EQ(info.wait_for(std::chrono::seconds(30)), std::future_status::ready) << name;
            EXPECT_EQ(info.get(),
                      (SoundFileInfo{static_cast<std::int32_t>(trap.size()), 0, 0, 0, 0}))
                << name;
        }
    }
    // A named pipe or a folder under a compressed name is not read, and nothing waits.
    ASSERT_EQ(::mkfifo(dir.file("pipe.flac").c_str(), 0600), 0);
    // Opening a pipe for reading normally waits until a writer opens it, and none does here, so a
    // reader that opened it plainly would hang the test rather than fail it. The .wav pipe below
    // asks the same of the rules for uncompressed names.
    EXPECT_EQ(readSoundFileInfo(dir.file("pipe.flac")), SoundFileInfo{});
    ASSERT_EQ(::mkfifo(dir.file("pipe.wav").c_str(), 0600), 0);
    EXPECT_EQ(readSoundFileInfo(dir.file("pipe.wav")), SoundFileInfo{});
    dir.mkdir("folder.mp3");
    EXPECT_EQ(readSoundFileInfo(dir.file("folder.mp3")), SoundFileInfo{});
    EXPECT_EQ(readSoundFileInfo(dir.file("missing.ogg")), SoundFileInfo{});
}

} // namespace
} // namespace kalvendo
