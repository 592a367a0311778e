#include "audio/sound_file_info.h"

#include "audio/sndfile_guard.h"
#include "platform/file_system.h"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>

namespace kalvendo {

namespace {

using Header = std::array<unsigned char, soundHeaderSize>;

std::uint32_t littleEndian32(const Header& h, std::size_t at) {
    return std::uint32_t{h[at]} | std::uint32_t{h[at + 1]} << 8 | std::uint32_t{h[at + 2]} << 16 |
           std::uint32_t{h[at + 3]} << 24;
}

std::uint32_t bigEndian32(const unsigned char* b) {
    return std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 |
           std::uint32_t{b[3]};
}

std::int32_t signedByte(const Header& h, std::size_t at) {
    return static_cast<std::int8_t>(h[at]);
}

std::int32_t asSigned(std::uint32_t value) {
    return static_cast<std::int32_t>(value);
}

std::int32_t saturate(std::int64_t value) {
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

std::int32_t sizeField(std::uint64_t size) {
    // A 32-bit field as it stands (above 2^31 negative); a 64-bit one that does not fit
    // is held as the largest positive number.
    if (size > std::numeric_limits<std::uint32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    return asSigned(static_cast<std::uint32_t>(size));
}

// size × 1000 ÷ rate, rounded down, formed without overflow.
std::int32_t millisecondsOf(std::uint64_t size, std::uint32_t rate) {
    const std::uint64_t whole = size / rate;
    if (whole > std::numeric_limits<std::int32_t>::max() / 1000u)
        return std::numeric_limits<std::int32_t>::max();
    return saturate(static_cast<std::int64_t>(whole * 1000 + size % rate * 1000 / rate));
}

SoundFileInfo wavInfo(const Header& h, std::uint64_t size) {
    SoundFileInfo info;
    info.sizeBytes = sizeField(size);
    info.channels = signedByte(h, 22);
    info.sampleRate = asSigned(littleEndian32(h, 24));
    const std::uint32_t byteRate = littleEndian32(h, 28);
    if (byteRate != 0)
        info.durationMs = millisecondsOf(size, byteRate);
    info.bitsPerSample = h[34] == 10 ? 16 : signedByte(h, 34);
    return info;
}

SoundFileInfo wavInfo(const Header& h) {
    return wavInfo(h, littleEndian32(h, 4));
}

SoundFileInfo aiffInfo(const Header& h) {
    SoundFileInfo info;
    info.sizeBytes = asSigned(bigEndian32(&h[4]));
    info.channels = signedByte(h, 21);
    const std::int64_t frames = asSigned(bigEndian32(&h[22]));
    info.bitsPerSample = signedByte(h, 27);
    const double rate = std::trunc(decodeExtended80(&h[28]));
    // A rate that does not fit the field (infinity and NaN included) gives no rate and no time.
    if (!(rate >= std::numeric_limits<std::int32_t>::min() &&
          rate <= std::numeric_limits<std::int32_t>::max()))
        return info;
    info.sampleRate = static_cast<std::int32_t>(rate);
    if (info.sampleRate != 0)
        info.durationMs = saturate(frames * 1000 / info.sampleRate);
    return info;
}

// The bytes of a file at offsets: its first bytes, already read, and the rest from
// the file or from memory.
class Bytes {
  public:
    virtual ~Bytes() = default;
    // Up to size bytes at offset; the number read.
    virtual std::size_t readAt(std::uint64_t offset, unsigned char* out,
                               std::size_t size) const = 0;
    virtual bool isRegular() const = 0;
    virtual std::uint64_t length() const = 0;
};

class FileBytes final : public Bytes {
  public:
    explicit FileBytes(const HeadFile& file) : file_(file) {}
    std::size_t readAt(std::uint64_t offset, unsigned char* out, std::size_t size) const override {
        return file_.readAt(offset, out, size);
    }
    bool isRegular() const override { return file_.isRegular(); }
    std::uint64_t length() const override { return file_.length(); }

  private:
    const HeadFile& file_;
};

class MemoryBytes final : public Bytes {
  public:
    MemoryBytes(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}
    std::size_t readAt(std::uint64_t offset, unsigned char* out, std::size_t size) const override {
        if (offset >= size_)
            return 0;
        const std::size_t n = std::min<std::uint64_t>(size, size_ - offset);
        std::memcpy(out, data_ + offset, n);
        return n;
    }
    bool isRegular() const override { return true; }
    std::uint64_t length() const override { return size_; }

  private:
    const unsigned char* data_;
    std::size_t size_;
};

bool idIs(const unsigned char* at, std::string_view id) {
    return std::memcmp(at, id.data(), 4) == 0;
}

// The chunk headers of a RIFF or FORM file from offset 12, read from the head where it
// holds them and from the file beyond it.
class ChunkWalk {
  public:
    ChunkWalk(const Bytes& bytes, const Header& head, std::size_t headBytes, bool bigEndian)
        : bytes_(bytes), head_(head), headBytes_(headBytes), bigEndian_(bigEndian) {}

    // Calls visit(id, body offset, body size) for each chunk header in turn until it
    // returns true, the headers run out, or a bound is reached.
    template <class Visit> void walk(Visit visit) const {
        std::uint64_t at = 12;
        for (std::size_t n = 0; n < maxChunkHeaders && at + 8 <= walkLimitBytes; ++n) {
            unsigned char header[8];
            if (read(at, header, sizeof header) < sizeof header)
                return;
            const std::uint32_t size =
                bigEndian_ ? bigEndian32(header + 4)
                           : (std::uint32_t{header[4]} | std::uint32_t{header[5]} << 8 |
                              std::uint32_t{header[6]} << 16 | std::uint32_t{header[7]} << 24);
            if (visit(header, at + 8, size))
                return;
            at += 8 + std::uint64_t{size} + (size & 1);
        }
    }

    // Up to size bytes at offset; the number read. Bytes beyond the head come
    // through a window of the file read at once, so that the chunk headers and the
    // format chunk that lie close behind the head cost one read together.
    std::size_t read(std::uint64_t at, unsigned char* out, std::size_t size) const {
        if (at + size <= headBytes_) {
            std::memcpy(out, head_.data() + at, size);
            return size;
        }
        if (size > window_.size())
            return bytes_.readAt(at, out, size);
        if (windowBytes_ == 0 || at < windowAt_ || at + size > windowAt_ + window_.size()) {
            windowAt_ = at;
            windowBytes_ = bytes_.readAt(at, window_.data(), window_.size());
        }
        const std::uint64_t skip = at - windowAt_;
        const std::size_t n =
            skip >= windowBytes_ ? 0 : std::min<std::size_t>(size, windowBytes_ - skip);
        std::memcpy(out, window_.data() + skip, n);
        return n;
    }

  private:
    const Bytes& bytes_;
    const Header& head_;
    const std::size_t headBytes_;
    const bool bigEndian_;
    mutable std::array<unsigned char, 512> window_{};
    mutable std::uint64_t windowAt_ = 0;
    mutable std::size_t windowBytes_ = 0;
};

// A canonical header made of the file's first 12 bytes and the chunk found, bytes
// beyond the chunk's end or the file's end counting as 0.
std::optional<Header> canonicalWith(const ChunkWalk& walk, const Header& head, const char* id,
                                    std::size_t bodyNeeded) {
    std::optional<Header> found;
    walk.walk([&](const unsigned char* header, std::uint64_t bodyAt, std::uint32_t size) {
        if (!idIs(header, id))
            return false;
        found.emplace();
        std::memcpy(found->data(), head.data(), 12);
        std::memcpy(found->data() + 12, header, 8);
        walk.read(bodyAt, found->data() + 20, std::min<std::size_t>(size, bodyNeeded));
        return true;
    });
    return found;
}

SoundFileInfo wavRules(const Header& h, std::size_t got, const Bytes& bytes) {
    const bool riff = idIs(&h[0], "RIFF");
    const bool rf64 = idIs(&h[0], "RF64") || idIs(&h[0], "BW64");
    if (!(riff || rf64) || !idIs(&h[8], "WAVE") || idIs(&h[12], "fmt "))
        return wavInfo(h);
    const ChunkWalk walk(bytes, h, got, false);
    // The ds64 chunk stands before the format chunk; its first field is the RIFF size.
    std::optional<std::uint64_t> riffSize;
    std::optional<Header> fmt;
    walk.walk([&](const unsigned char* header, std::uint64_t bodyAt, std::uint32_t size) {
        if (rf64 && idIs(header, "ds64") && size >= 8) {
            unsigned char field[8] = {};
            if (walk.read(bodyAt, field, sizeof field) == sizeof field) {
                std::uint64_t value = 0;
                for (int i = 7; i >= 0; --i)
                    value = value << 8 | field[i];
                riffSize = value;
            }
            return false;
        }
        if (!idIs(header, "fmt "))
            return false;
        fmt.emplace();
        std::memcpy(fmt->data(), h.data(), 12);
        std::memcpy(fmt->data() + 12, header, 8);
        // The format chunk's numbers end with the bits field, 16 bytes into its body.
        walk.read(bodyAt, fmt->data() + 20, std::min<std::size_t>(size, 16));
        return true;
    });
    if (!fmt)
        return wavInfo(h);
    return riffSize ? wavInfo(*fmt, *riffSize) : wavInfo(*fmt);
}

SoundFileInfo aiffRules(const Header& h, std::size_t got, const Bytes& bytes) {
    if (!idIs(&h[0], "FORM") || !(idIs(&h[8], "AIFF") || idIs(&h[8], "AIFC")) ||
        idIs(&h[12], "COMM"))
        return aiffInfo(h);
    // The common chunk's numbers end with the rate, 18 bytes into its body.
    const std::optional<Header> comm = canonicalWith(ChunkWalk(bytes, h, got, true), h, "COMM", 18);
    return aiffInfo(comm ? *comm : h);
}

// A file as libsndfile reads it: at a position that it moves.
struct SoundFileBytes {
    const Bytes& bytes;
    sf_count_t position = 0;

    static SoundFileBytes& of(void* self) { return *static_cast<SoundFileBytes*>(self); }
    static sf_count_t length(void* self) {
        return static_cast<sf_count_t>(std::min<std::uint64_t>(
            of(self).bytes.length(), std::numeric_limits<sf_count_t>::max()));
    }
    static sf_count_t seek(sf_count_t offset, int whence, void* self) {
        SoundFileBytes& file = of(self);
        const sf_count_t base = whence == SF_SEEK_CUR   ? file.position
                                : whence == SF_SEEK_END ? length(self)
                                                        : 0;
        if ((offset > 0 && base > std::numeric_limits<sf_count_t>::max() - offset) ||
            base + offset < 0)
            return -1;
        file.position = base + offset;
        return file.position;
    }
    static sf_count_t read(void* out, sf_count_t count, void* self) {
        SoundFileBytes& file = of(self);
        if (count <= 0)
            return 0;
        const std::size_t got =
            file.bytes.readAt(static_cast<std::uint64_t>(file.position),
                              static_cast<unsigned char*>(out), static_cast<std::size_t>(count));
        file.position += static_cast<sf_count_t>(got);
        return static_cast<sf_count_t>(got);
    }
    static sf_count_t write(const void*, sf_count_t, void*) { return 0; }
    static sf_count_t tell(void* self) { return of(self).position; }
};

struct SoundFileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};

std::int32_t bitsOf(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        return 8;
    case SF_FORMAT_PCM_16:
        return 16;
    case SF_FORMAT_PCM_24:
        return 24;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
        return 32;
    case SF_FORMAT_DOUBLE:
        return 64;
    default:
        // Vorbis, Opus, MPEG and the other coded formats keep no sample size.
        return 0;
    }
}

SoundFileInfo compressedSoundInfo(const Bytes& bytes) {
    // A named pipe or a device is not read: nothing would come, or nothing would end.
    if (!bytes.isRegular())
        return {};
    SoundFileInfo info;
    info.sizeBytes = static_cast<std::int32_t>(
        std::min<std::uint64_t>(bytes.length(), std::numeric_limits<std::int32_t>::max()));
    // libsndfile would never return from some damaged WAV files, whatever their name.
    if (trapsLibsndfile([&bytes](std::uint64_t at, unsigned char* out,
                                 std::size_t size) { return bytes.readAt(at, out, size); },
                        bytes.length()))
        return info;
    SoundFileBytes file{bytes};
    SF_VIRTUAL_IO io{&SoundFileBytes::length, &SoundFileBytes::seek, &SoundFileBytes::read,
                     &SoundFileBytes::write, &SoundFileBytes::tell};
    SF_INFO sf{};
    const std::unique_ptr<SNDFILE, SoundFileCloser> open(
        sf_open_virtual(&io, SFM_READ, &sf, &file));
    if (!open)
        return info;
    info.channels = sf.channels;
    info.sampleRate = sf.samplerate;
    info.bitsPerSample = bitsOf(sf.format);
    // A stream that does not tell its length has no time.
    if (sf.samplerate > 0 && sf.frames > 0 && sf.frames != SF_COUNT_MAX)
        info.durationMs = millisecondsOf(static_cast<std::uint64_t>(sf.frames),
                                         static_cast<std::uint32_t>(sf.samplerate));
    return info;
}

SoundFileInfo headerRules(SoundKind kind, const Bytes& bytes) {
    if (kind == SoundKind::None)
        return {};
    if (kind == SoundKind::Compressed)
        return compressedSoundInfo(bytes);
    Header h{};
    const std::size_t got = bytes.readAt(0, h.data(), h.size());
    return kind == SoundKind::Wav ? wavRules(h, got, bytes) : aiffRules(h, got, bytes);
}

char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// True when the path ends in ending (upper case), letter case ignored.
bool endsInUpper(std::string_view path, std::string_view ending) {
    if (path.size() < ending.size())
        return false;
    const std::string_view tail = path.substr(path.size() - ending.size());
    for (std::size_t i = 0; i < ending.size(); ++i)
        if (upper(tail[i]) != ending[i])
            return false;
    return true;
}

} // namespace

double decodeExtended80(const unsigned char b[10]) {
    const bool negative = (b[0] & 0x80) != 0;
    const int exponent = (b[0] & 0x7f) << 8 | b[1];
    const std::uint32_t high = bigEndian32(b + 2);
    const std::uint32_t low = bigEndian32(b + 6);
    double magnitude;
    if (exponent == 0 && high == 0 && low == 0)
        magnitude = 0.0;
    else if (exponent == 0x7fff)
        magnitude = HUGE_VAL;
    else {
        const int e = exponent - 16383;
        magnitude = std::ldexp(static_cast<double>(high), e - 31) +
                    std::ldexp(static_cast<double>(low), e - 63);
    }
    return negative ? -magnitude : magnitude;
}

SoundKind soundKindOf(const std::string& path) {
    if (endsInUpper(path, "WAV") || endsInUpper(path, "WAVE"))
        return SoundKind::Wav;
    if (endsInUpper(path, "AIF") || endsInUpper(path, "AIFF") || endsInUpper(path, "AIFC"))
        return SoundKind::Aiff;
    for (std::string_view ending : {".FLAC", ".OGG", ".OGA", ".OPUS", ".MP3"})
        if (endsInUpper(path, ending))
            return SoundKind::Compressed;
    return SoundKind::None;
}

SoundFileInfo soundFileInfoFromHeader(const std::string& path, const unsigned char* bytes,
                                      std::size_t size) {
    return headerRules(soundKindOf(path), MemoryBytes(bytes, size));
}

SoundFileInfo readSoundFileInfo(const std::string& name, const HeadFile& file) {
    return headerRules(soundKindOf(name), FileBytes(file));
}

SoundFileInfo readSoundFileInfo(const std::string& path) {
    const SoundKind kind = soundKindOf(path);
    if (kind == SoundKind::None)
        return {};
    return readSoundFileInfo(path, HeadFile::open(path));
}

} // namespace kalvendo
