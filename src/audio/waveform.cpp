/*
 * Turns a decoded sound file into per-column sample extremes, and copies a range of frames of one
 * file into a new WAV file. Both jobs go through a file block by block as interleaved floats, so
 * memory does not grow with its length. The first reads through SoundDecoder and fills the columns
 * left without frames at the end; the second uses libsndfile directly for reading and writing.
 * They share only the block size.
 */
#include "audio/waveform.h"

#include "audio/sndfile_guard.h"
#include "audio/sound_decoder.h"
#include "platform/file_system.h"

#include <sndfile.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace kalvendo {

namespace {

constexpr std::size_t blockFrames = 16384;

// unique_ptr skips its deleter for a null pointer, so a failed sf_open never reaches sf_close.
struct FileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using File = std::unique_ptr<SNDFILE, FileCloser>;

} // namespace

std::optional<WaveformColumns> waveformOf(const std::string& path, int columns) {
    if (columns < 1)
        return std::nullopt;
    std::optional<SoundDecoder> decoder = SoundDecoder::open(path);
    if (!decoder || decoder->frames() < 1)
        return std::nullopt;
    WaveformColumns w;
    w.channels = decoder->channels();
    w.columns = columns;
    w.sampleRate = decoder->sampleRate();
    w.frames = decoder->frames();
    const auto cells = static_cast<std::size_t>(w.channels) * static_cast<std::size_t>(columns);
    // The lowest starts above the highest, which marks a column as empty: the first ordinary
    // sample replaces both, and the last loop looks for columns still in this state.
    w.mins.assign(cells, std::numeric_limits<float>::max());
    w.maxs.assign(cells, std::numeric_limits<float>::lowest());
    const auto channels = static_cast<std::size_t>(w.channels);
    const auto width = static_cast<std::int64_t>(columns);
    std::vector<float> block(blockFrames * channels);
    std::int64_t frame = 0;
    while (frame < w.frames) {
        const std::size_t got = decoder->read(block.data(), blockFrames);
        if (got == 0)
            break;
        std::size_t i = 0;
        while (i < got) {
            // The frames of this block that fall in one column, taken in one pass.
            const std::int64_t column = std::min(width - 1, (frame * width) / w.frames);
            // Rounded up, so that it agrees with the rounding down of column. With 10 frames in 4
            // columns the ends are 3, 5, 8 and 10: frame 2 gives 2 * 4 / 10 = 0 and frame 3 gives
            // 1.
            const std::int64_t columnEnd = ((column + 1) * w.frames + width - 1) / width;
            // The upper bound keeps the pass inside the block; a column cut there goes on in the
            // next block from its stored extremes. The lower bound of 1 keeps the loop moving even
            // if more frames arrive than were announced.
            const auto run = static_cast<std::size_t>(
                std::clamp<std::int64_t>(columnEnd - frame, 1, static_cast<std::int64_t>(got - i)));
            for (std::size_t c = 0; c < channels; ++c) {
                float lo = w.mins[c * static_cast<std::size_t>(columns) +
                                  static_cast<std::size_t>(column)];
                float hi = w.maxs[c * static_cast<std::size_t>(columns) +
                                  static_cast<std::size_t>(column)];
                for (std::size_t k = i; k < i + run; ++k) {
                    const float s = block[k * channels + c];
                    lo = std::min(lo, s);
                    hi = std::max(hi, s);
                }
                w.mins[c * static_cast<std::size_t>(columns) + static_cast<std::size_t>(column)] =
                    lo;
                w.maxs[c * static_cast<std::size_t>(columns) + static_cast<std::size_t>(column)] =
                    hi;
            }
            i += run;
            frame += static_cast<std::int64_t>(run);
        }
    }
    // Columns that no frame fell in: past a short read, or more columns than frames.
    for (std::size_t c = 0; c < channels; ++c) {
        // An empty column takes over its left neighbour. With 2 frames in 5 columns, the frames
        // land in columns 0 and 2; column 1 repeats 0, and columns 3 and 4 repeat 2. If nothing
        // was read, the channel is flat at zero.
        float lastLo = 0, lastHi = 0;
        for (std::size_t i = 0; i < static_cast<std::size_t>(columns); ++i) {
            float& lo = w.mins[c * static_cast<std::size_t>(columns) + i];
            float& hi = w.maxs[c * static_cast<std::size_t>(columns) + i];
            if (lo > hi) {
                lo = lastLo;
                hi = lastHi;
            }
            lastLo = lo;
            lastHi = hi;
        }
    }
    return w;
}

bool writeWavExcerpt(const std::string& source, std::int64_t start, std::int64_t end,
                     const std::string& target) {
    if (isRegularFile(source) && trapsLibsndfile(source))
        return false;
    SF_INFO in{};
    File reader(sf_open(source.c_str(), SFM_READ, &in));
    // The range is checked before the target is opened, since opening it for writing would already
    // empty an existing file.
    if (!reader || start < 0 || end <= start || start >= in.frames)
        return false;
    end = std::min<std::int64_t>(end, in.frames);
    SF_INFO out{};
    out.samplerate = in.samplerate;
    out.channels = in.channels;
    // Only the sample coding is kept; container and byte order bits are dropped. 24-bit AIFF
    // becomes 24-bit WAV, while signed 8-bit, which WAV lacks, fails the check and becomes float.
    out.format = SF_FORMAT_WAV | (in.format & SF_FORMAT_SUBMASK);
    if (sf_format_check(&out) == SF_FALSE)
        out.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    File writer(sf_open(target.c_str(), SFM_WRITE, &out));
    if (!writer || sf_seek(reader.get(), start, SF_SEEK_SET) != start)
        return false;
    std::vector<float> block(blockFrames * static_cast<std::size_t>(in.channels));
    std::int64_t left = end - start;
    while (left > 0) {
        const auto want = std::min<sf_count_t>(left, static_cast<sf_count_t>(blockFrames));
        const sf_count_t got = sf_readf_float(reader.get(), block.data(), want);
        if (got <= 0 || sf_writef_float(writer.get(), block.data(), got) != got)
            return false;
        left -= got;
    }
    return true;
}

} // namespace kalvendo
