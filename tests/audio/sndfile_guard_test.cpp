#include "audio/sndfile_guard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace kalvendo {
namespace {

std::string le32(std::uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i)
        s.push_back(static_cast<char>(v >> (8 * i) & 0xff));
    return s;
}

std::string chunk(const std::string& id, const std::string& body) {
    return id + le32(static_cast<std::uint32_t>(body.size())) + body +
           (body.size() % 2 ? std::string(1, '\0') : std::string());
}

const std::string fmt =
    chunk("fmt ", std::string("\x01\0\x01\0\x40\x1f\0\0\x80\x3e\0\0\x02\0\x10\0", 16));

// A file of a given length that begins with these bytes, then repeats a pattern to
// its end, read through the guard's reader; what it read is counted.
struct LongFile {
    std::string head, pattern;
    std::uint64_t length;
    std::uint64_t calls = 0, bytes = 0;

    bool traps() {
        return trapsLibsndfile(
            [this](std::uint64_t at, unsigned char* out, std::size_t size) -> std::size_t {
                ++calls;
                const std::size_t n = static_cast<std::size_t>(
                    std::min<std::uint64_t>(size, length - std::min(at, length)));
                for (std::size_t i = 0; i < n; ++i) {
                    const std::uint64_t offset = at + i;
                    out[i] = static_cast<unsigned char>(
                        offset < head.size() ? head[offset]
                        : pattern.empty()    ? '\0'
                                             : pattern[(offset - head.size()) % pattern.size()]);
                }
                bytes += n;
                return n;
            },
            length);
    }
};

// The guard reads the chunks around the sound, not the sound, and walks a LIST chunk
// of many small sub-chunks through blocks of the file rather than four bytes a read.
TEST(SndfileGuard, ReadsLittleOfALargeFile) {
    constexpr std::uint64_t gib = 1ull << 30;
    std::string ds64 =
        chunk("ds64", std::string(8, '\0') + le32(0) + le32(2) + le32(0) + le32(1) + le32(0));
    // Sound of 8 GiB as ds64 gives it, and 0xFFFFFFFF in the sound chunk.
    LongFile rf64{"RF64" + le32(0xffffffff) + "WAVE" + ds64 + fmt + "data" + le32(0xffffffff),
                  "\x01\x02", 0};
    rf64.length = rf64.head.size() + 8 * gib;
    EXPECT_FALSE(rf64.traps());
    EXPECT_LT(rf64.bytes, 1u << 20) << "RF64 of 8 GiB";

    LongFile riff{"RIFF" + le32(0x7ffffff0) + "WAVE" + fmt + "data" + le32(0x7fffffd4), "\x01\x02",
                  0x7ffffff8};
    EXPECT_FALSE(riff.traps());
    EXPECT_LT(riff.bytes, 1u << 20) << "WAV of 2 GiB";

    // A WAV file of 1 GiB whose writer never gave the sizes: the sound runs to the end.
    LongFile unfinished{"RIFF" + le32(8) + "WAVE" + fmt + "data" + le32(0), "\x01\x02", gib};
    EXPECT_FALSE(unfinished.traps());
    EXPECT_LT(unfinished.bytes, 1u << 20) << "WAV of 1 GiB without its sizes";

    // After the sound, a LIST chunk of 8 MiB of sub-chunks 8 bytes long each.
    LongFile list{"RIFF" + le32(0xfffffff0) + "WAVE" + fmt +
                      chunk("data", std::string(64, '\x01')) + "LIST" + le32(0xfffffff0),
                  std::string("abcd\0\0\0\0", 8), 0};
    list.length = list.head.size() + (8u << 20);
    EXPECT_FALSE(list.traps());
    EXPECT_LT(list.calls, 8 * 1024u) << "LIST of 8 MiB";
}

// LIST markers 16 bytes apart, each in a sub-chunk that the walk from the one before
// steps over: every walk would run to the end of the file, over all the markers after
// it. The guard's steps stay bounded, and a file that wants more is refused.
TEST(SndfileGuard, WalksOfMarkersOneInsideTheNextAreBounded) {
    LongFile file{"RIFF" + le32(0xfffffff0) + "WAVE" + fmt + chunk("data", std::string(64, '\x01')),
                  "abcd" + le32(8) + "LIST" + le32(0xfffffff0), 0};
    file.length = file.head.size() + (256u << 10);
    EXPECT_TRUE(file.traps());
    EXPECT_LT(file.calls, 128 * 1024u);
}

} // namespace
} // namespace kalvendo
