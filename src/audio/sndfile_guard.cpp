#include "audio/sndfile_guard.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace kalvendo {

namespace {

constexpr std::uint32_t fourCc(const char (&id)[5]) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(id[0])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(id[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(id[2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(id[3])) << 24;
}

// Reads four little-endian bytes at an offset of the file; nothing past its end.
using Read32 = std::function<bool(std::uint64_t, std::uint32_t&)>;

// libsndfile's walk of the sub-chunks of a LIST or INFO chunk whose body starts at
// from, given the size the chunk claims: how far past from the walk leaves the file,
// or nothing when it would jump back over the same bytes for ever. Each sub-chunk
// it steps over takes one of the steps left; nothing is said when none are left.
std::optional<std::uint64_t> listWalk(const Read32& read32, std::uint64_t from, std::uint32_t size,
                                      std::uint64_t fileLength, std::uint64_t& stepsLeft) {
    // A claimed size of 8 bytes or less is skipped whole.
    if (size <= 8)
        return size;
    // The walk is cut at the end of the file.
    const auto length = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(size, fileLength - std::min(from, fileLength)));
    std::uint32_t done = 0; // libsndfile's count, with its 32-bit arithmetic
    std::uint64_t at = from;
    auto next = [&](std::uint32_t& value) {
        if (!read32(at, value))
            return false;
        at += 4;
        done += 4;
        return true;
    };
    // Where a walk that stops early leaves off: at the end of the chunk, or further.
    auto toTheEnd = [&] { return std::max<std::uint64_t>(at - from, length); };
    while (done < length) {
        if (stepsLeft == 0)
            return std::nullopt;
        --stepsLeft;
        std::uint32_t marker = 0, subSize = 0;
        if (!next(marker))
            return toTheEnd();
        switch (marker) {
        case fourCc("INFO"):
        case fourCc("adtl"):
            continue;
        case fourCc("data"): // backed out of, for the walk above to read
            return at - from - 4;
        case fourCc("exif"): // walked forwards to the chunk's end
        case 0:
        case fourCc("DISP"):
        case fourCc("ltxt"):
        case fourCc("note"):
            return toTheEnd();
        case fourCc("ISFT"):
        case fourCc("ICOP"):
        case fourCc("IARL"):
        case fourCc("IART"):
        case fourCc("ICMT"):
        case fourCc("ICRD"):
        case fourCc("IENG"):
        case fourCc("IGNR"):
        case fourCc("INAM"):
        case fourCc("IPRD"):
        case fourCc("ISBJ"):
        case fourCc("ISRC"):
        case fourCc("IAUT"):
        case fourCc("ITRK"):
        case fourCc("labl"): {
            if (!next(subSize))
                return toTheEnd();
            std::uint32_t skip = 0;
            if (marker == fourCc("labl") && !next(skip))
                return toTheEnd();
            subSize -= marker == fourCc("labl") ? 4 : 0;
            subSize += subSize & 1;
            if (subSize < (marker == fourCc("labl") ? 1u : 0u) || subSize >= 2048 ||
                subSize >= length)
                return toTheEnd();
            at += subSize;
            done += subSize;
            continue;
        }
        default:
            break;
        }
        if (!next(subSize))
            return toTheEnd();
        subSize += subSize & 1;
        if (done + subSize > length) {
            const std::uint32_t jump = length - done + 4;
            at += jump;
            done += jump;
            continue;
        }
        // libsndfile jumps by the size as a signed number.
        if (subSize >= 0x80000000u)
            return std::nullopt;
        at += subSize;
        done += subSize;
        if (subSize >= length)
            return at - from;
    }
    return toTheEnd();
}

std::uint32_t le32(const unsigned char* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Whether libsndfile would be caught in a LIST or INFO chunk. Its walk of the chunks
// around such a chunk does not always keep to the chunks' own bounds (a chunk it
// reads in its own way, a walk that runs on past a LIST, a step back to find its
// feet), so every place before and after the sound where it could meet one is tried:
// each LIST or INFO marker at any offset. A WAV file without a sound chunk has
// nothing to decode and is not handed to libsndfile either.
bool walkTraps(const ReadAt& readAt, std::uint64_t fileLength) {
    // The walks read four bytes at a time, mostly a few bytes past the last ones: they
    // are read from a block of the file read at once, not each from the file.
    constexpr std::size_t walkBlock = 4096;
    std::vector<unsigned char> walked;
    std::uint64_t walkedFrom = 0;
    const Read32 read32 = [&](std::uint64_t at, std::uint32_t& value) {
        if (at < walkedFrom || at - walkedFrom + 4 > walked.size()) {
            walked.resize(walkBlock);
            walkedFrom = at;
            walked.resize(readAt(at, walked.data(), walkBlock));
            if (walked.size() < 4)
                return false;
        }
        value = le32(walked.data() + (at - walkedFrom));
        return true;
    };
    std::uint32_t riff = 0, wave = 0;
    if (!read32(0, riff) || !read32(8, wave) || wave != fourCc("WAVE") ||
        (riff != fourCc("RIFF") && riff != fourCc("RF64")))
        return false;
    std::optional<std::uint64_t> soundFrom, soundTo;
    // An RF64 file gives the sound's size in its ds64 chunk, and 0xFFFFFFFF in place of
    // it in the sound chunk; libsndfile reads on past the sound as that size says.
    std::optional<std::uint64_t> rf64SoundSize;
    for (std::uint64_t at = 12; at + 8 <= fileLength;) {
        std::uint32_t id = 0, size = 0;
        if (!read32(at, id) || !read32(at + 4, size))
            break;
        std::uint32_t low = 0, high = 0;
        if (riff == fourCc("RF64") && id == fourCc("ds64") && size >= 16 && read32(at + 16, low) &&
            read32(at + 20, high))
            rf64SoundSize = std::uint64_t{high} << 32 | low;
        if (id == fourCc("data")) {
            soundFrom = at + 8;
            std::uint64_t claimed = rf64SoundSize && size == 0xffffffffu ? *rf64SoundSize : size;
            // A WAV file whose writer never came back to give the sizes (the sound's 0,
            // the whole's 8): libsndfile takes the sound to run to the file's end.
            std::uint32_t riffSize = 0;
            if (size == 0 && read32(4, riffSize) && riffSize == 8 && fileLength > 44)
                claimed = fileLength;
            soundTo = at + 8 + std::min<std::uint64_t>(claimed, fileLength - (at + 8));
            break;
        }
        if (size >= 0xffff0000u)
            break;
        at += 8 + std::uint64_t{size} + (size & 1);
    }
    if (!soundFrom)
        return true;
    const std::pair<std::uint64_t, std::uint64_t> around[] = {{12, *soundFrom},
                                                              {*soundTo, fileLength}};
    // The walks from markers close together can each run over all the markers after
    // them (a sub-chunk that holds the next marker, then another), so that their steps
    // grow as the square of the file's length. A file that wants more steps than any
    // true WAV file's comments need is taken as one that traps.
    std::uint64_t stepsLeft = std::uint64_t{1} << 24;
    constexpr std::size_t block = 64 * 1024;
    std::vector<unsigned char> bytes(block + 3);
    for (const auto& [from, to] : around) {
        for (std::uint64_t start = from; start + 4 <= to; start += block) {
            const std::size_t got =
                readAt(start, bytes.data(), std::min<std::uint64_t>(block + 3, to - start));
            for (std::size_t i = 0; i + 4 <= got; ++i) {
                const std::uint32_t marker = le32(bytes.data() + i);
                if (marker != fourCc("LIST") && marker != fourCc("INFO"))
                    continue;
                std::uint32_t size = 0;
                const std::uint64_t at = start + i;
                if (read32(at + 4, size) && !listWalk(read32, at + 8, size, fileLength, stepsLeft))
                    return true;
            }
        }
    }
    return false;
}

} // namespace

bool trapsLibsndfile(std::string_view file) {
    return walkTraps(
        [file](std::uint64_t at, unsigned char* out, std::size_t size) -> std::size_t {
            if (at >= file.size())
                return 0;
            const std::size_t n = std::min<std::uint64_t>(size, file.size() - at);
            std::memcpy(out, file.data() + at, n);
            return n;
        },
        file.size());
}

bool trapsLibsndfile(const ReadAt& readAt, std::uint64_t length) {
    return walkTraps(readAt, length);
}

bool trapsLibsndfile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    in.seekg(0, std::ios::end);
    const auto end = in.tellg();
    if (end < 0)
        return false;
    return walkTraps(
        [&in](std::uint64_t at, unsigned char* out, std::size_t size) -> std::size_t {
            in.clear();
            if (!in.seekg(static_cast<std::streamoff>(at)))
                return 0;
            in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(size));
            return static_cast<std::size_t>(in.gcount());
        },
        static_cast<std::uint64_t>(end));
}

} // namespace kalvendo
