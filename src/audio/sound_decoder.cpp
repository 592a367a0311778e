#include "audio/sound_decoder.h"

#include "audio/sndfile_guard.h"
#include "platform/file_system.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace kalvendo {

namespace {

// Files up to this size are read whole, in one read; larger ones are read as they play.
constexpr std::size_t wholeFileLimit = std::size_t{16} << 20;
// What open decodes at once, so that a file that gives no frame is refused there.
constexpr std::size_t firstBlockFrames = 4096;
// The server plays at most 32 channels and rates up to 384 kHz.
constexpr int maxChannels = 32;
constexpr int maxRate = 384000;

struct FileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};

// The bytes of a file read whole, seen by libsndfile as a file.
struct MemoryFile {
    std::string bytes;
    sf_count_t position = 0;

    static sf_count_t length(void* self) {
        return static_cast<sf_count_t>(static_cast<MemoryFile*>(self)->bytes.size());
    }
    static sf_count_t seek(sf_count_t offset, int whence, void* self) {
        auto& file = *static_cast<MemoryFile*>(self);
        const sf_count_t base = whence == SF_SEEK_CUR   ? file.position
                                : whence == SF_SEEK_END ? length(self)
                                                        : 0;
        file.position = std::clamp<sf_count_t>(base + offset, 0, length(self));
        return file.position;
    }
    static sf_count_t read(void* out, sf_count_t count, void* self) {
        auto& file = *static_cast<MemoryFile*>(self);
        const sf_count_t n = std::clamp<sf_count_t>(length(self) - file.position, 0, count);
        std::memcpy(out, file.bytes.data() + file.position, static_cast<std::size_t>(n));
        file.position += n;
        return n;
    }
    static sf_count_t write(const void*, sf_count_t, void*) { return 0; }
    static sf_count_t tell(void* self) { return static_cast<MemoryFile*>(self)->position; }
};

// Reads up to wholeFileLimit bytes in one read that never waits on a named pipe.
// Returns nullopt when the file is larger, an empty text when it cannot be read.
std::optional<std::string> readSmallFile(const std::string& path) {
    auto buffer = std::make_unique_for_overwrite<char[]>(wholeFileLimit);
    const std::size_t got = readFileHead(path, buffer.get(), wholeFileLimit);
    if (got == wholeFileLimit)
        return std::nullopt;
    return std::string(buffer.get(), got);
}

} // namespace

struct SoundDecoder::State {
    std::unique_ptr<MemoryFile> memory; // outlives file
    std::unique_ptr<SNDFILE, FileCloser> file;
    SF_INFO info{};
    std::vector<float> firstBlock;
    std::size_t firstBlockUsed = 0;
};

SoundDecoder::SoundDecoder(std::unique_ptr<State> state) : state_(std::move(state)) {}
SoundDecoder::SoundDecoder(SoundDecoder&&) noexcept = default;
SoundDecoder& SoundDecoder::operator=(SoundDecoder&&) noexcept = default;
SoundDecoder::~SoundDecoder() = default;

std::optional<SoundDecoder> SoundDecoder::open(const std::string& path) {
    auto state = std::make_unique<State>();
    std::optional<std::string> small = readSmallFile(path);
    if (small) {
        if (small->empty() || trapsLibsndfile(std::string_view(*small)))
            return std::nullopt;
        state->memory = std::make_unique<MemoryFile>(MemoryFile{std::move(*small)});
        SF_VIRTUAL_IO io{&MemoryFile::length, &MemoryFile::seek, &MemoryFile::read,
                         &MemoryFile::write, &MemoryFile::tell};
        state->file.reset(sf_open_virtual(&io, SFM_READ, &state->info, state->memory.get()));
    } else {
        if (isRegularFile(path) && trapsLibsndfile(path))
            return std::nullopt;
        state->file.reset(sf_open(path.c_str(), SFM_READ, &state->info));
    }
    const SF_INFO& info = state->info;
    if (!state->file || info.channels < 1 || info.channels > maxChannels || info.samplerate < 1 ||
        info.samplerate > maxRate)
        return std::nullopt;
    state->firstBlock.resize(firstBlockFrames * static_cast<std::size_t>(info.channels));
    const sf_count_t got = sf_readf_float(state->file.get(), state->firstBlock.data(),
                                          static_cast<sf_count_t>(firstBlockFrames));
    if (got <= 0)
        return std::nullopt;
    state->firstBlock.resize(static_cast<std::size_t>(got) *
                             static_cast<std::size_t>(info.channels));
    return SoundDecoder(std::move(state));
}

int SoundDecoder::channels() const {
    return state_->info.channels;
}

int SoundDecoder::sampleRate() const {
    return state_->info.samplerate;
}

std::int64_t SoundDecoder::frames() const {
    return state_->info.frames;
}

std::size_t SoundDecoder::read(float* out, std::size_t frames) {
    State& s = *state_;
    const auto channels = static_cast<std::size_t>(s.info.channels);
    const std::size_t buffered = (s.firstBlock.size() - s.firstBlockUsed) / channels;
    if (buffered > 0) {
        const std::size_t n = std::min(buffered, frames);
        std::memcpy(out, s.firstBlock.data() + s.firstBlockUsed, n * channels * sizeof(float));
        s.firstBlockUsed += n * channels;
        return n;
    }
    const sf_count_t got = sf_readf_float(s.file.get(), out, static_cast<sf_count_t>(frames));
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

bool SoundDecoder::seek(std::int64_t frame) {
    State& s = *state_;
    if (frame < 0 || (s.info.frames > 0 && frame > s.info.frames))
        return false;
    // The first block is the start of the file: it only serves a read from frame 0.
    s.firstBlockUsed = s.firstBlock.size();
    return sf_seek(s.file.get(), static_cast<sf_count_t>(frame), SF_SEEK_SET) ==
           static_cast<sf_count_t>(frame);
}

std::optional<SoundDecoder::LoopRegion> SoundDecoder::loopRegion() const {
    SF_INSTRUMENT instrument{};
    if (sf_command(state_->file.get(), SFC_GET_INSTRUMENT, &instrument, sizeof instrument) ==
            SF_FALSE ||
        instrument.loop_count < 1 || instrument.loops[0].mode == SF_LOOP_NONE)
        return std::nullopt;
    // libsndfile gives the end one past the loop's last frame.
    const LoopRegion loop{instrument.loops[0].start, instrument.loops[0].end};
    if (loop.start < 0 || loop.end <= loop.start || loop.end > state_->info.frames)
        return std::nullopt;
    return loop;
}

} // namespace kalvendo
