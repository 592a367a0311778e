#include "audio/sndfile_guard.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>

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

// libsndfile's walk of the sub-chunks of a LIST chunk whose body starts at from and
// holds length bytes (cut at the end of the file): true when it would jump back.
bool listWalkGoesBack(const Read32& read32, std::uint64_t from, std::uint32_t length) {
    if (length <= 8)
        return false;
    std::uint32_t done = 0; // libsndfile's count, with its 32-bit arithmetic
    std::uint64_t at = from;
    auto next = [&](std::uint32_t& value) {
        if (!read32(at, value))
            return false;
        at += 4;
        done += 4;
        return true;
    };
    while (done < length) {
        std::uint32_t marker = 0, size = 0;
        if (!next(marker))
            return false;
        switch (marker) {
        case fourCc("INFO"):
        case fourCc("adtl"):
            continue;
        case fourCc("exif"): // walked forwards to the chunk's end
        case fourCc("data"):
        case 0:
        case fourCc("DISP"):
        case fourCc("ltxt"):
        case fourCc("note"):
            return false;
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
            if (!next(size))
                return false;
            std::uint32_t skip = 0;
            if (marker == fourCc("labl") && !next(skip))
                return false;
            size -= marker == fourCc("labl") ? 4 : 0;
            size += size & 1;
            if (size < (marker == fourCc("labl") ? 1u : 0u) || size >= 2048 || size >= length)
                return false;
            at += size;
            done += size;
            continue;
        }
        default:
            break;
        }
        if (!next(size))
            return false;
        size += size & 1;
        if (done + size > length) {
            const std::uint32_t jump = length - done + 4;
            at += jump;
            done += jump;
            continue;
        }
        // libsndfile jumps by the size as a signed number.
        if (size >= 0x80000000u)
            return true;
        at += size;
        done += size;
        if (size >= length)
            return false;
    }
    return false;
}

bool walkTraps(const Read32& read32, std::uint64_t fileLength) {
    std::uint32_t riff = 0, wave = 0;
    if (!read32(0, riff) || !read32(8, wave) || wave != fourCc("WAVE") ||
        (riff != fourCc("RIFF") && riff != fourCc("RF64")))
        return false;
    // The top-level chunks, as libsndfile walks them: it goes on past the sound.
    for (std::uint64_t at = 12; at + 8 <= fileLength;) {
        std::uint32_t id = 0, size = 0;
        if (!read32(at, id) || !read32(at + 4, size))
            return false;
        const std::uint64_t body = at + 8;
        if (id == fourCc("LIST") || id == fourCc("adtl")) {
            const auto length =
                static_cast<std::uint32_t>(std::min<std::uint64_t>(size, fileLength - body));
            if (listWalkGoesBack(read32, body, length))
                return true;
        }
        if (size >= 0xffff0000u)
            return false;
        at = body + size + (size & 1);
    }
    return false;
}

std::uint32_t le32(const unsigned char* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

} // namespace

bool trapsLibsndfile(std::string_view file) {
    return walkTraps(
        [file](std::uint64_t at, std::uint32_t& value) {
            if (at > file.size() || file.size() - at < 4)
                return false;
            value = le32(reinterpret_cast<const unsigned char*>(file.data() + at));
            return true;
        },
        file.size());
}

bool trapsLibsndfile(const ReadAt& readAt, std::uint64_t length) {
    return walkTraps(
        [&readAt](std::uint64_t at, std::uint32_t& value) {
            unsigned char bytes[4];
            if (readAt(at, bytes, 4) != 4)
                return false;
            value = le32(bytes);
            return true;
        },
        length);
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
        [&in](std::uint64_t at, std::uint32_t& value) {
            unsigned char bytes[4];
            in.clear();
            if (!in.seekg(static_cast<std::streamoff>(at)) ||
                !in.read(reinterpret_cast<char*>(bytes), 4))
                return false;
            value = le32(bytes);
            return true;
        },
        static_cast<std::uint64_t>(end));
}

} // namespace kalvendo
