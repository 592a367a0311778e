// The header reader on files as sound tools write them (sox, ffmpeg), some with
// their chunks moved the way other writers place them, against what sndfile-info
// reports of the same files.
#include "audio/sound_file_info.h"
#include "support/commands.h"
#include "support/sound_files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

namespace kalvendo {
namespace {

using namespace std::string_literals;
using test::shellQuoted;
using test::TempDir;

// A macro because FAIL and GTEST_SKIP return from the function they stand in, which has to be the
// test itself. It stops at the first missing program. Under CI that is a failure, so a broken
// setup cannot pass as a skip; elsewhere the test is skipped.
#define NEED_PROGRAMS(...)                                                                         \
    do {                                                                                           \
        for (const char* program : {__VA_ARGS__})                                                  \
            if (!test::haveProgram(program)) {                                                     \
                if (test::underCi())                                                               \
                    FAIL() << program << " is missing (scripts/deps test installs it)";            \
                GTEST_SKIP() << program << " is missing";                                          \
            }                                                                                      \
    } while (false)

// Reads from the highest byte down. The cast to unsigned char matters: a negative char such as
// 0xAC would otherwise fill all the higher bits with ones. The caller makes sure that four bytes
// exist at this place.
std::uint32_t le32(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
    return v;
}

// Overwrites four bytes in place and does not grow the string, so they must exist already.
void putLe32(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
}

// The size field leaves out the pad byte: a body of "abc" gives size 3 but a chunk of 12 bytes.
// The s suffix keeps the zero byte, which a plain "\0" literal would lose.
std::string leChunk(const std::string& id, const std::string& body) {
    std::string s = id + std::string(4, '\0');
    putLe32(s, 4, static_cast<std::uint32_t>(body.size()));
    return s + body + (body.size() % 2 ? "\0"s : ""s);
}

// The chunks given, put in front of the format chunk of a RIFF file; the RIFF size
// grows with them.
std::function<std::string(std::string)> beforeFmt(std::string chunks) {
    return [chunks](std::string wav) {
        std::size_t at = 12;
        // The walk starts after "RIFF", the size and "WAVE", and steps over a chunk's 8-byte
        // header, its body and the pad byte of an odd body. Without the pad it would land one byte
        // early and miss the chunks that follow.
        while (at + 8 <= wav.size() && wav.compare(at, 4, "fmt ") != 0)
            at += 8 + le32(wav, at + 4) + (le32(wav, at + 4) & 1);
        wav.insert(at, chunks);
        // Every chunk passed in must be padded to an even length, as leChunk does, or the format
        // chunk would start at an odd offset.
        putLe32(wav, 4, le32(wav, 4) + static_cast<std::uint32_t>(chunks.size()));
        return wav;
    };
}

// An extensible format chunk saying that only so many of the container's bits count.
std::function<std::string(std::string)> validBits(int bits, std::string chunks) {
    return [bits, chunks](std::string wav) {
        // The format chunk is looked up before the other chunks go in, so their contents cannot be
        // mistaken for it. The valid bits are at byte 18 of its body, after the 8-byte header; the
        // low byte is enough for values such as 24.
        const std::size_t fmt = wav.find("fmt ");
        wav[fmt + 8 + 18] = static_cast<char>(bits);
        return beforeFmt(chunks)(std::move(wav));
    };
}

// A number that sndfile-info prints as "Label : N"; the last one it prints, which for
// the rate, frames and channels is its summary of the whole file.
std::optional<long long> reported(const std::string& text, const std::string& label) {
    std::istringstream lines(text);
    std::optional<long long> value;
    for (std::string line; std::getline(lines, line);) {
        const std::size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos || line.compare(start, label.size(), label) != 0)
            continue;
        // Just spaces may stand between the label and the colon, so a longer label that begins
        // with the same words is passed over.
        const std::size_t colon = line.find(':', start + label.size());
        if (colon == std::string::npos ||
            line.find_first_not_of(' ', start + label.size()) != colon)
            continue;
        // The number ends at the first character that is not a digit, so text after it does no
        // harm. A later match replaces an earlier one.
        value = std::stoll(line.substr(colon + 1));
    }
    return value;
}

// Decides which lines of the report give the expected bits, and how size and time are counted.
enum class Kind { Wav, Aiff, Compressed };

// The extension in the name picks the reader's rules, and the name also finds the command when the
// pointer is null. The command is borrowed, so the string behind it must live as long as the
// table.
struct ToolCase {
    const char* what;
    const char* name;
    // A shell command; OUT is replaced by the file's path.
    const char* command;
    Kind kind;
    std::function<std::string(std::string)> reshape = {};
    // The bits of a compressed format that keeps them; 0 for the others.
    int compressedBits = 0;
};

// Ends in the middle of an option: the text added to it must begin with the sample rate.
const char* const sine = "-f lavfi -i sine=frequency=440:duration=0.25:sample_rate=";

// Without -nostdin ffmpeg could read the test's own input. The log level leaves just errors for
// the failure message.
std::string ffmpeg(const std::string& rest) {
    return "ffmpeg -nostdin -loglevel error -y " + rest;
}

TEST(ToolFiles, TheReaderGivesTheNumbersThatSndfileInfoReports) {
    NEED_PROGRAMS("sox", "ffmpeg", "sndfile-info");
    const std::string bext = leChunk("bext", std::string(602, ' '));
    // The body is 8 + 4 + 5 = 17 bytes, so a pad byte follows that the reader must step over to
    // find the next chunk.
    const std::string oddList = leChunk("LIST", "INFOICMT\x05\0\0\0odd!!"s);
    // The four bytes say 10000 frames, while 0.25 s at 48000 Hz is 12000, so a time taken from
    // this chunk would come out wrong.
    const std::string fact = leChunk("fact", "\x10\x27\0\0"s);
    const std::string oddJunk = leChunk("JUNK", "abc");
    // These strings are named because the table keeps pointers into them.
    const std::string soxTone = "sox -n -r 44100 -c 2 -b 16 OUT synth 0.25 sine 440";
    const std::string wav16 = "sox -n -r 48000 -c 2 -b 16 OUT synth 0.25 sine 440";
    // 0.3 s at 22050 Hz is 6615 frames of one byte, an odd number.
    const std::string wav8 = "sox -n -r 22050 -c 1 -b 8 -e unsigned OUT synth 0.3 sine 440";
    const ToolCase cases[] = {
        {"sox AIFF: COMT before COMM", "sox.aiff", soxTone.c_str(), Kind::Aiff},
        {"sox .aif", "sox.aif", soxTone.c_str(), Kind::Aiff},
        {"sox AIFF-C: FVER before COMM", "sox.aifc", soxTone.c_str(), Kind::Aiff},
        {"ffmpeg AIFF", "ffmpeg.aiff",
         "ffmpeg -nostdin -loglevel error -y -f lavfi -i "
         "sine=duration=0.25:sample_rate=32000 -ac 1 OUT",
         Kind::Aiff},
        {"sox 8-bit WAV with an odd data chunk", "eight.wav", wav8.c_str(), Kind::Wav},
        {"sox 8-bit WAV, an odd JUNK before fmt", "eightjunk.wav", wav8.c_str(), Kind::Wav,
         beforeFmt(oddJunk)},
        {"ffmpeg JUNK before fmt", "junk.wav", nullptr, Kind::Wav},
        {"ffmpeg RF64 with ds64", "rf64.wav", nullptr, Kind::Wav},
        {"bext, an odd LIST and fact before fmt", "bext.wav", wav16.c_str(), Kind::Wav,
         beforeFmt(bext + oddList + fact)},
        {"extensible 24 bits in 32, JUNK before fmt", "ext.wav", nullptr, Kind::Wav,
         validBits(24, leChunk("JUNK", std::string(28, '\0')))},
        {"extensible 24-bit six channels", "six.wav", nullptr, Kind::Wav},
        {"sox FLAC", "sox.flac", soxTone.c_str(), Kind::Compressed, {}, 16},
        {"ffmpeg 24-bit FLAC", "ffmpeg.FLAC", nullptr, Kind::Compressed, {}, 24},
        {"sox Ogg Vorbis", "sox.ogg", "sox -n -r 44100 -c 2 OUT synth 0.25 sine 440",
         Kind::Compressed},
        {"ffmpeg Vorbis as .oga", "ffmpeg.oga", nullptr, Kind::Compressed},
        {"ffmpeg Opus", "ffmpeg.opus", nullptr, Kind::Compressed},
        {"ffmpeg MP3", "ffmpeg.mp3", nullptr, Kind::Compressed},
        {"sox MP3", "sox.Mp3", "sox -n -r 22050 -c 1 OUT synth 0.25 sine 440", Kind::Compressed},
    };
    // The commands that are too long for the table.
    auto commandOf = [](const ToolCase& c) -> std::string {
        // A row without a command is found by its name, and a name not listed falls through to the
        // MP3 command at the end, so a new row of that sort needs its own branch here.
        const std::string name = c.name;
        if (c.command)
            return c.command;
        if (name == "junk.wav")
            return ffmpeg(std::string(sine) + "44100 -ac 2 -rf64 auto OUT");
        if (name == "rf64.wav")
            return ffmpeg(std::string(sine) + "44100 -ac 2 -rf64 always OUT");
        if (name == "ext.wav")
            return ffmpeg(std::string(sine) + "96000 -ac 2 -c:a pcm_s32le OUT");
        if (name == "six.wav")
            return ffmpeg(std::string(sine) + "48000 -ac 6 -c:a pcm_s24le OUT");
        if (name == "ffmpeg.FLAC")
            return ffmpeg(
                std::string(sine) +
                "48000 -ac 1 -c:a flac -sample_fmt s32 -bits_per_raw_sample 24 -f flac OUT");
        if (name == "ffmpeg.oga")
            return ffmpeg(std::string(sine) + "44100 -ac 2 -c:a libvorbis -f ogg OUT");
        if (name == "ffmpeg.opus")
            return ffmpeg(std::string(sine) + "48000 -ac 2 -c:a libopus OUT");
        return ffmpeg(std::string(sine) + "44100 -ac 2 -c:a libmp3lame OUT");
    };
    TempDir dir;
    for (const ToolCase& c : cases) {
        const std::string path = dir.file(c.name);
        std::string command = commandOf(c);
        // Replaces the first OUT and no other; a command without it would make replace throw.
        command.replace(command.find("OUT"), 3, shellQuoted(path));
        const test::CommandRun made = test::runShell(command);
        ASSERT_EQ(made.exitCode, 0) << c.what << ": " << command << "\n" << made.output;
        // The reshaped file takes the place of the tool's before sndfile-info runs, so both
        // readers see the same bytes.
        if (c.reshape)
            dir.write(c.name, c.reshape(test::readAll(path)));
        const test::CommandRun info = test::runShell("sndfile-info " + shellQuoted(path));
        ASSERT_EQ(info.exitCode, 0) << c.what << "\n" << info.output;
        const std::string& report = info.output;
        const auto channels = reported(report, "Channels");
        const auto rate = reported(report, "Sample Rate");
        const auto frames = reported(report, "Frames");
        // The rate is a divisor below, so it must be above 0.
        ASSERT_TRUE(channels && rate && frames && *rate > 0) << c.what << "\n" << report;
        const auto fileSize = static_cast<std::int64_t>(std::filesystem::file_size(path));
        // The starting values suit an AIFF file: the size without the 8 bytes of the outer header,
        // and the time from the frames, as in 11025 * 1000 / 44100 = 250. The switch fills in the
        // bits and changes what differs for the other kinds.
        SoundFileInfo expected{
            static_cast<std::int32_t>(fileSize - 8), static_cast<std::int32_t>(*channels),
            static_cast<std::int32_t>(*rate), 0, static_cast<std::int32_t>(*frames * 1000 / *rate)};
        switch (c.kind) {
        case Kind::Wav: {
            // The time of a WAV counts every byte after the RIFF header at the byte rate.
            const auto bits = reported(report, "Bit Width");
            const auto byteRate = reported(report, "Bytes/sec");
            ASSERT_TRUE(bits && byteRate) << c.what << "\n" << report;
            expected.bitsPerSample = static_cast<std::int32_t>(*bits);
            // Chunks around the sound lengthen this time. The bext, LIST and fact chunks add 610 +
            // 26 + 12 = 648 bytes, which at 192000 bytes a second is about 3 ms on top of the
            // tone's 250.
            expected.durationMs = static_cast<std::int32_t>((fileSize - 8) * 1000 / *byteRate);
            break;
        }
        case Kind::Aiff: {
            const auto bits = reported(report, "Sample Size");
            ASSERT_TRUE(bits) << c.what << "\n" << report;
            expected.bitsPerSample = static_cast<std::int32_t>(*bits);
            break;
        }
        case Kind::Compressed:
            // A compressed file counts in full, and its bits come from the table instead of the
            // report: 16 or 24 for FLAC, 0 for the lossy formats.
            expected.sizeBytes = static_cast<std::int32_t>(fileSize);
            expected.bitsPerSample = c.compressedBits;
            break;
        }
        EXPECT_EQ(readSoundFileInfo(path), expected) << c.what << "\n" << report;
    }
}

} // namespace
} // namespace kalvendo
