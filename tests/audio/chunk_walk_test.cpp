// The header reader on files whose chunks are not where the canonical layouts put
// them, written byte by byte here: the walk to the real format or common chunk, its
// bounds, and what a file that the walk cannot serve reads as.
#include "audio/sound_file_info.h"
#include "support/sound_files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace kalvendo {
namespace {

using test::be;
using test::le;
using test::TempDir;
using namespace std::string_literals;

// A size taken from ds64, or a duration, that is larger than this is expected to stop here instead
// of wrapping to a wrong or negative number.
constexpr std::int32_t int32Max = std::numeric_limits<std::int32_t>::max();

// The size field counts the body alone, not the pad byte that brings an odd body to an even
// length. "abc" gives a size of 3 but 12 bytes in all, so a walk has to skip one byte more than
// the size says.
std::string chunk(const std::string& id, const std::string& body, bool bigEndian = false) {
    std::string s = id;
    (bigEndian ? be : le)(s, static_cast<std::uint32_t>(body.size()), 4);
    s += body;
    if (body.size() % 2 != 0)
        s.push_back('\0');
    return s;
}

// A chunk header that claims size bytes, without them.
std::string header(const std::string& id, std::uint32_t size, bool bigEndian = false) {
    std::string s = id;
    (bigEndian ? be : le)(s, size, 4);
    return s;
}

std::string fmtBody(int channels, int rate, int bits, int formatTag = 1) {
    // A sample takes whole bytes, so 10 bits round up to 2. At 11025 Hz mono that makes the byte
    // rate 22050, the divisor that the ten-bit case expects for its duration.
    const int block = channels * ((bits + 7) / 8);
    std::string s;
    le(s, static_cast<std::uint32_t>(formatTag), 2);
    le(s, static_cast<std::uint32_t>(channels), 2);
    le(s, static_cast<std::uint32_t>(rate), 4);
    le(s, static_cast<std::uint32_t>(rate * block), 4);
    le(s, static_cast<std::uint32_t>(block), 2);
    le(s, static_cast<std::uint32_t>(bits), 2);
    return s;
}

// Two channels of 2 bytes at 44100 Hz give the byte rate 176400 that wavNumbers is given for files
// with this chunk.
std::string stereo16() {
    return chunk("fmt ", fmtBody(2, 44100, 16));
}

std::string samples(std::size_t bytes) {
    return chunk("data", std::string(bytes, '\x11'));
}

// "RIFF" (or another id), the size field (the length of what follows, when not given),
// the form type and the chunks.
std::string riff(const std::string& chunks, const char* id = "RIFF", const char* type = "WAVE",
                 std::int64_t sizeField = -1) {
    std::string s = id;
    // The parameter has 64 bits so that 0xFFFFFFFF, which the RF64 cases pass, stays a real value;
    // a negative one asks for the computed length. The 4 is the form type.
    le(s, static_cast<std::uint32_t>(sizeField >= 0 ? sizeField : 4 + chunks.size()), 4);
    return s + type + chunks;
}

std::string form(const std::string& chunks, const char* type = "AIFF") {
    std::string s = "FORM";
    // Big-endian, and with the form type's 4 bytes counted in, so that it comes to the file's
    // length minus 8.
    be(s, static_cast<std::uint32_t>(4 + chunks.size()), 4);
    return s + type + chunks;
}

// The 18 fixed bytes of a common chunk, big-endian, with the rate as an 80-bit float; AIFF-C puts
// its compression type and name after them. The frame count stands here, so the duration needs no
// byte rate: 22050 frames at 44100 Hz are 500 ms.
std::string commBody(int channels, std::uint32_t frames, int bits, double rate,
                     const std::string& compression = "") {
    std::string s;
    be(s, static_cast<std::uint32_t>(channels), 2);
    be(s, frames, 4);
    be(s, static_cast<std::uint32_t>(bits), 2);
    return s + test::extended80(rate) + compression;
}

std::string repeated(const std::string& piece, int times) {
    std::string s;
    for (int i = 0; i < times; ++i)
        s += piece;
    return s;
}

// A body of 28 bytes, each 64-bit size written as two halves with the low one first. Its length is
// the same for all sizes, so a test can build a file with zeros to learn how long the real one
// will be.
std::string ds64(std::uint64_t riffSize, std::uint64_t dataSize) {
    std::string body;
    le(body, static_cast<std::uint32_t>(riffSize), 4);
    le(body, static_cast<std::uint32_t>(riffSize >> 32), 4);
    le(body, static_cast<std::uint32_t>(dataSize), 4);
    le(body, static_cast<std::uint32_t>(dataSize >> 32), 4);
    body += std::string(8, '\0'); // sample count
    body += std::string(4, '\0'); // table length
    return chunk("ds64", body);
}

// The numbers of a WAV whose size field holds the file's length minus 8.
SoundFileInfo wavNumbers(const std::string& file, int channels, int rate, int bits,
                         std::uint32_t byteRate) {
    // In 64 bits the product with 1000 cannot wrap for these files; in 32 bits it would from about
    // 4.3 million bytes on.
    const std::uint64_t size = file.size() - 8;
    return {static_cast<std::int32_t>(size), channels, rate, bits,
            static_cast<std::int32_t>(size * 1000 / byteRate)};
}

// Bytes past the end count as 0, so that an expectation can also be worked out for a file that is
// cut short.
std::uint32_t le32At(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(at + i < s.size() ? s[at + i] : 0);
    return v;
}

// One byte with its sign: of a two-byte field just the low byte counts, and 0xFF would come out as
// -1.
std::int32_t byteAt(const std::string& s, std::size_t at) {
    return static_cast<std::int8_t>(at < s.size() ? s[at] : 0);
}

// What the fixed offsets of the canonical WAV header hold.
SoundFileInfo atFixedWavOffsets(const std::string& file) {
    // A canonical format chunk has its body at offset 20, which puts the channels at 22, the rate
    // at 24, the byte rate at 28 and the bits at 34. The values are taken from there whatever the
    // file really holds at those places.
    const std::uint32_t size = le32At(file, 4);
    // Filler or a missing end can make this 0, which gives a duration of 0 instead of a division
    // by zero.
    const std::uint32_t byteRate = le32At(file, 28);
    return {static_cast<std::int32_t>(size), byteAt(file, 22),
            static_cast<std::int32_t>(le32At(file, 24)),
            byteAt(file, 34) == 10 ? 16 : byteAt(file, 34),
            byteRate == 0 ? 0
                          : static_cast<std::int32_t>(std::min<std::uint64_t>(
                                std::uint64_t{size} * 1000 / byteRate, int32Max))};
}

// The name is more than a label: its extension decides whether the WAV or the AIFF layout is read,
// for the bytes in memory too. A FORM file named .wav is therefore expected at the WAV offsets.
struct WalkCase {
    const char* what;
    const char* name;
    std::string content;
    SoundFileInfo expected;
};

// Each case is read from a file and from memory; both give the expected numbers.
void expectCases(const std::vector<WalkCase>& cases) {
    TempDir dir;
    for (const WalkCase& c : cases) {
        const std::string path = dir.write(c.name, c.content);
        EXPECT_EQ(readSoundFileInfo(path), c.expected) << c.what << " (file)";
        EXPECT_EQ(soundFileInfoFromHeader(path,
                                          reinterpret_cast<const unsigned char*>(c.content.data()),
                                          c.content.size()),
                  c.expected)
            << c.what << " (memory)";
    }
}

TEST(ChunkWalk, WavChunksBeforeTheFormatChunk) {
    // The junk is as long as a ds64 body, 28 bytes, so one can take the other's place. It moves
    // the format chunk's header to offset 48, beyond all the fixed offsets.
    const std::string junk =
        riff(chunk("JUNK", std::string(28, '\0')) + stereo16() + samples(17640));
    const std::string bextAndList =
        riff(chunk("bext", std::string(602, ' ')) + chunk("LIST", "INFOICMT\x05\0\0\0odd!!"s) +
             chunk("fmt ", fmtBody(1, 48000, 24)) + samples(14400));
    // The s suffix keeps the zero bytes; a plain literal would end at the first of them and leave
    // a body of 2 bytes.
    const std::string fact = riff(chunk("fact", "\x10\x27\0\0"s) + stereo16() + samples(1000));
    // The format chunk starts at 24. A walk that left out the pad byte would look at 23 and find
    // an id beginning with a zero byte.
    const std::string odd =
        riff(chunk("JUNK", "abc") + chunk("fmt ", fmtBody(1, 22050, 8)) + samples(2205));
    // The duration is expected from the RIFF size, not from the sample data: 40036 bytes at 16000
    // a second give 2502 ms, where the 40000 bytes of data alone would give 2500.
    const std::string afterData = riff(samples(40000) + chunk("fmt ", fmtBody(1, 8000, 16)));
    // Empty chunks of 8 bytes stay far below the 1 MiB bound, so here the count alone can end the
    // walk. After 63 of them the format chunk is the 64th header and is found; after 64 it is not.
    const std::string tiny63 = riff(repeated(header("JUNK", 0), 63) + stereo16() + samples(400));
    const std::string tiny64 = riff(repeated(header("JUNK", 0), 64) + stereo16() + samples(400));
    // An extended format chunk of 24 valid bits in 32-bit containers.
    std::string extensible = fmtBody(2, 96000, 32, 0xFFFE);
    // The length of the extension that follows: 2 bytes of valid bits, 4 for the next field and 16
    // for the last.
    le(extensible, 22, 2);
    le(extensible, 24, 2);
    le(extensible, 3, 4);
    // The length is given because the bytes contain zeros, at which a plain literal would end.
    extensible +=
        std::string("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 16);
    const std::string ext =
        riff(chunk("JUNK", std::string(52, '\0')) + chunk("fmt ", extensible) + samples(7680));
    // 10 is the one value expected to change, to 16; bits of 8, 24 and 32 are expected as written.
    std::string tenBits = fmtBody(1, 11025, 10);
    const std::string bits10 = riff(chunk("LIST", "INFO") + chunk("fmt ", tenBits) + samples(300));
    // The last chunk header that lies within the first MiB, and one just beyond it.
    const std::string atLimit =
        riff(chunk("JUNK", std::string(walkLimitBytes - 28, '\0')) + stereo16() + samples(100));
    // The form header and the JUNK header take 20 bytes. A body of the limit less 28 leaves the
    // next header just the last 8 bytes; less 26 puts its end 2 bytes too far. An odd body would
    // be padded, hence the step of 2. The format body lies past the limit in both files, so the
    // bound holds for headers, not for what they describe.
    const std::string pastLimit =
        riff(chunk("JUNK", std::string(walkLimitBytes - 26, '\0')) + stereo16() + samples(100));
    expectCases({
        {"JUNK first, as a writer that may grow to RF64 leaves it", "junk.wav", junk,
         wavNumbers(junk, 2, 44100, 16, 176400)},
        {"bext and an odd LIST", "bext.WAV", bextAndList,
         wavNumbers(bextAndList, 1, 48000, 24, 144000)},
        {"fact first", "fact.wave", fact, wavNumbers(fact, 2, 44100, 16, 176400)},
        {"an odd chunk and its pad byte", "odd.wav", odd, wavNumbers(odd, 1, 22050, 8, 22050)},
        {"the format after the sample data", "late.wav", afterData,
         wavNumbers(afterData, 1, 8000, 16, 16000)},
        {"63 chunks and the format chunk: 64 headers", "tiny63.wav", tiny63,
         wavNumbers(tiny63, 2, 44100, 16, 176400)},
        {"64 chunks before the format chunk: the fixed offsets", "tiny64.wav", tiny64,
         atFixedWavOffsets(tiny64)},
        {"extensible, 24 bits in 32: the container's bits", "ext.wav", ext,
         wavNumbers(ext, 2, 96000, 32, 768000)},
        {"bits field 10 reads 16", "ten.wav", bits10, wavNumbers(bits10, 1, 11025, 16, 22050)},
        {"a header that ends at 1 MiB", "limit.wav", atLimit,
         wavNumbers(atLimit, 2, 44100, 16, 176400)},
        {"a header that ends past 1 MiB: the fixed offsets", "past.wav", pastLimit,
         atFixedWavOffsets(pastLimit)},
    });
}

TEST(ChunkWalk, Rf64AndBw64TakeTheirSizeFromDs64) {
    auto rf64 = [](const char* id, const std::string& ds, std::uint32_t dataBytes) {
        return riff(ds + stereo16() + header("data", 0xFFFFFFFF) + std::string(dataBytes, '\0'), id,
                    "WAVE", 0xFFFFFFFF);
    };
    // The ds64 RIFF size is the length after the first 8 bytes, as in a plain RIFF.
    const std::size_t length = rf64("RF64", ds64(0, 0), 88200).size();
    // The length is 88280, so the size is 88272 and the duration 500 ms.
    const std::string own = rf64("RF64", ds64(length - 8, 88200), 88200);
    const std::string bw64 = rf64("BW64", ds64(length - 8, 88200), 88200);
    // The size stops at int32Max, but the duration still comes from the full 2^33 bytes: 48695774
    // ms, where the capped size would give 12173943.
    const std::string big = rf64("RF64", ds64(std::uint64_t{1} << 33, std::uint64_t{1} << 33), 100);
    // This size times 1000 would wrap even in 64 bits, so the reader has to guard the product as
    // well as the result.
    const std::string absurd = rf64("RF64", ds64(~std::uint64_t{0}, ~std::uint64_t{0}), 100);
    // Four bytes cannot hold the 64-bit RIFF size. The field's 0xFFFFFFFF reads as -1 in a signed
    // size, while the duration takes it unsigned: 24347887 ms.
    const std::string shortDs64 = rf64("RF64", chunk("ds64", "1234"), 100);
    const std::string noDs64 = riff(stereo16() + samples(100), "RF64", "WAVE", 0xFFFFFFFF);
    expectCases({
        {"RF64", "rf.wav", own, wavNumbers(own, 2, 44100, 16, 176400)},
        {"BW64", "bw.wav", bw64, wavNumbers(bw64, 2, 44100, 16, 176400)},
        {"above 4 GiB: the largest size",
         "big.wav",
         big,
         {int32Max, 2, 44100, 16,
          static_cast<std::int32_t>((std::uint64_t{1} << 33) * 1000 / 176400)}},
        {"absurd ds64 sizes", "absurd.wav", absurd, {int32Max, 2, 44100, 16, int32Max}},
        {"a ds64 too short for its size: the RIFF field",
         "short.wav",
         shortDs64,
         {-1, 2, 44100, 16, static_cast<std::int32_t>(0xFFFFFFFFull * 1000 / 176400)}},
        {"no ds64, format chunk first: the fixed offsets", "plain.wav", noDs64,
         atFixedWavOffsets(noDs64)},
    });
}

TEST(ChunkWalk, AiffAndAifcChunksBeforeTheCommonChunk) {
    const std::string comt = form(chunk("COMT", std::string(26, '\x07'), true) +
                                  chunk("COMM", commBody(2, 22050, 16, 44100), true) +
                                  chunk("SSND", std::string(8 + 88200, '\0'), true));
    // The compression text is NONE, a count of 14, the 14 characters and a zero byte, 20 in all;
    // the given length keeps that last zero.
    const std::string aifc = form(
        chunk("FVER", "\xa2\x80\x51\x40", true) +
            chunk("COMM", commBody(1, 4000, 24, 8000, std::string("NONE\x0enot compressed\0", 20)),
                  true) +
            chunk("SSND", std::string(8 + 12000, '\0'), true),
        "AIFC");
    // 1500 frames at 22050 Hz are 68.03 ms, cut to 68.
    const std::string afterSound = form(chunk("SSND", std::string(8 + 3000, '\0'), true) +
                                        chunk("COMM", commBody(1, 1500, 16, 22050), true));
    const std::string odd =
        form(chunk("ANNO", "hello", true) + chunk("COMM", commBody(2, 48000, 8, 48000), true) +
             chunk("SSND", std::string(8 + 96000, '\0'), true));
    // The channel field holds 0x0105, of which the low byte, 5, is expected. The rate lies past
    // the chunk's end and reads 0, and so does the duration.
    const std::string shortComm =
        form(chunk("NAME", "x", true) + chunk("COMM", "\x01\x05\0\0"s, true));
    // The expected channel count 'N' is a letter of the second ANNO, which lies where a canonical
    // file has the low byte of that field.
    const std::string tiny64 = form(repeated(header("ANNO", 0, true), 64) +
                                    chunk("COMM", commBody(1, 100, 16, 44100), true));
    const std::string otherForm = form(chunk("COMT", std::string(40, '\0'), true), "8SVX");
    // The size of 64 is stored low byte first; read big-endian, as the name asks, it becomes
    // 0x40000000. The zeros of the junk cover the other fixed offsets.
    const std::string riffUnderAif = riff(chunk("JUNK", std::string(28, '\0')) + stereo16());
    auto size = [](const std::string& file) { return static_cast<std::int32_t>(file.size() - 8); };
    expectCases({
        {"COMT first, as sox writes AIFF", "sox.aiff", comt, {size(comt), 2, 44100, 16, 500}},
        {"FVER first, as AIFF-C has it", "sox.aifc", aifc, {size(aifc), 1, 8000, 24, 500}},
        {"AIFF-C under .AIFC", "SOX.AIFC", aifc, {size(aifc), 1, 8000, 24, 500}},
        {"the common chunk after the sound",
         "late.aif",
         afterSound,
         {size(afterSound), 1, 22050, 16, 68}},
        {"an odd chunk and its pad byte", "odd.aif", odd, {size(odd), 2, 48000, 8, 1000}},
        {"a common chunk of 4 bytes: the rest reads 0",
         "short.aif",
         shortComm,
         {size(shortComm), 5, 0, 0, 0}},
        {"64 chunks before the common chunk: the fixed offsets",
         "tiny.aif",
         tiny64,
         {size(tiny64), 'N', 0, 0, 0}},
        {"another FORM type: the fixed offsets",
         "8svx.aif",
         otherForm,
         {size(otherForm), 0, 0, 0, 0}},
        {"RIFF under an AIFF name: the fixed offsets",
         "riff.aif",
         riffUnderAif,
         {0x40000000, 0, 0, 0, 0}},
    });
}

TEST(ChunkWalk, BrokenChunksEndTheWalkAtTheFixedOffsets) {
    // The filler shows in the result: 3 channels, 3 bits and a rate of 0x03030303.
    const std::string hugeJunk = riff(header("JUNK", 0xFFFFFFFF) + std::string(36, '\x03'));
    const std::string pastEnd = riff(header("JUNK", 1000) + std::string(60, '\x05'));
    const std::string truncated = riff(chunk("JUNK", std::string(28, '\x09')) + "fmt");
    // The channels would follow the 2 bytes that are there. Reading on would take the 'd' of
    // "data" for them, and the fixed offsets would give the 't' of "fmt ", so the expected 0 rules
    // out both.
    const std::string twoByteFmt =
        riff(chunk("JUNK", "") + chunk("fmt ", "\x01\x00"s) + samples(10));
    // The chunk's body starts at 20, and 20 + 0xFFFFFFF6 is 10 in 32 bits: a wrapped offset would
    // lead the walk back into the file's first bytes.
    std::string wrapping = riff(header("LIST", 0xFFFFFFF6) + std::string(40, '\x02'));
    // The 2 channels of the common chunk must not appear; the COMT filler at offset 22 gives 1.
    const std::string formUnderWav = form(chunk("COMT", std::string(26, '\x01'), true) +
                                          chunk("COMM", commBody(2, 100, 16, 44100), true));
    expectCases({
        {"a JUNK chunk of 4 GiB", "huge.wav", hugeJunk, atFixedWavOffsets(hugeJunk)},
        {"a chunk that ends past the file", "past.wav", pastEnd, atFixedWavOffsets(pastEnd)},
        {"a truncated chunk header", "cut.wav", truncated, atFixedWavOffsets(truncated)},
        {"a size that would wrap a 32-bit offset", "wrap.wav", wrapping,
         atFixedWavOffsets(wrapping)},
        {"a format chunk of 2 bytes: the rest reads 0",
         "two.wav",
         twoByteFmt,
         {static_cast<std::int32_t>(twoByteFmt.size() - 8), 0, 0, 0, 0}},
        {"FORM under a WAV name: the fixed offsets", "form.wav", formUnderWav,
         atFixedWavOffsets(formUnderWav)},
        {"a file that ends in the first chunk header", "head.wav", hugeJunk.substr(0, 16),
         atFixedWavOffsets(hugeJunk.substr(0, 16))},
    });
}

} // namespace
} // namespace kalvendo
