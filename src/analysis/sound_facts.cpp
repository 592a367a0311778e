/*
 * Decodes one sound file and works out its length, peak, loudness, thumbnail and hash, along with
 * the texts, tempo, notes, loops and cue points embedded in it. analyseSound checks and opens the
 * file, reads the metadata through libsndfile, then lets decodeAll run through the sound block by
 * block. The stored values go to the hash and their float copies to FrameAnalyser, which passes
 * them on to the peak, the thumbnail and the loudness meter. finish runs once, after the last
 * block, so the facts are complete only when the status is Done.
 */
#include "analysis/sound_facts.h"

#include "analysis/loudness_meter.h"
#include "audio/sndfile_guard.h"
#include "platform/file_system.h"

#include <sndfile.h>
#include <xxhash.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace kalvendo {

namespace {

constexpr sf_count_t blockFrames = analysisBlockFrames;
// Also bounds the memory of decodeAll, whose buffers hold blockFrames times the channel count.
constexpr int maxChannels = 64;
constexpr int minRate = 16;
constexpr int maxRate = 768000;
// Sounds shorter than this have no gating block; their loudness is the highest
// momentary loudness.
constexpr double gatingBlockSeconds = 0.4;

struct FileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
struct HashStateFree {
    void operator()(XXH3_state_t* state) const { XXH3_freeState(state); }
};

// The bytes of a fixed-size text field up to its first NUL or its end.
std::string fieldText(const char* field, std::size_t size) {
    // A field may be full and have no NUL: then its whole size is the text. "Door" stored with its
    // NUL in 5 bytes gives 4 characters.
    const void* nul = std::memchr(field, '\0', size);
    return std::string(field, nul ? static_cast<const char*>(nul) - field : size);
}

} // namespace

// Picks the type in which libsndfile is asked for the samples: 16-bit integers where they hold the
// decoded values, 32-bit ones for wider integer formats, and float for what is not listed, such as
// Vorbis. The kind and the values read both enter the hash, so moving a format to another kind
// changes the hashes of its files.
SampleKind sampleKindOf(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_16:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
    case SF_FORMAT_IMA_ADPCM:
    case SF_FORMAT_MS_ADPCM:
    case SF_FORMAT_GSM610:
    case SF_FORMAT_DWVW_12:
    case SF_FORMAT_DWVW_16:
    case SF_FORMAT_DPCM_8:
    case SF_FORMAT_DPCM_16:
        return SampleKind::Int16;
    case SF_FORMAT_PCM_24:
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_DWVW_24:
    case SF_FORMAT_ALAC_20:
    case SF_FORMAT_ALAC_24:
    case SF_FORMAT_ALAC_32:
        return SampleKind::Int32;
    case SF_FORMAT_DOUBLE:
        return SampleKind::Float64;
    default:
        return SampleKind::Float32;
    }
}

namespace {

struct Range {
    float low, high;
};

// The range widened to the values; four lanes, so that each waits on its own
// comparisons only.
Range widened(Range range, const float* values, std::size_t count) {
    float low[4] = {range.low, range.low, range.low, range.low};
    float high[4] = {range.high, range.high, range.high, range.high};
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4)
        for (std::size_t k = 0; k < 4; ++k) {
            const float v = values[i + k];
            // The old bound stays when the comparison fails, so a NaN would leave the range as it
            // is.
            low[k] = v < low[k] ? v : low[k];
            high[k] = v > high[k] ? v : high[k];
        }
    // The last one to three values go into the first lane; with a count of 0 the range comes back
    // unchanged.
    for (; i < count; ++i) {
        low[0] = values[i] < low[0] ? values[i] : low[0];
        high[0] = values[i] > high[0] ? values[i] : high[0];
    }
    return {std::min(std::min(low[0], low[1]), std::min(low[2], low[3])),
            std::max(std::max(high[0], high[1]), std::max(high[2], high[3]))};
}

// Min and max per column, halving the resolution whenever the columns run out, so
// that the sound's length need not be known in advance.
class ThumbnailBuilder {
  public:
    // Adds the mixed values of count frames.
    void add(const float* values, std::size_t count) {
        while (count > 0) {
            if (inColumn_ == 0) {
                // Halving happens only when a new column is due, so the existing ones are full and
                // stay equally wide. After one frame per column fills them, the next frame leaves
                // half as many columns of two frames each.
                if (columns_.size() == thumbnailColumns)
                    halve();
                // Starts from the column's first value rather than 0, so that a column lying
                // wholly above or below zero keeps its true range.
                columns_.push_back({values[0], values[0]});
            }
            const auto take = static_cast<std::size_t>(
                std::min<std::uint64_t>(count, framesPerColumn_ - inColumn_));
            Column& column = columns_.back();
            const Range range = widened({column.low, column.high}, values, take);
            column = {range.low, range.high};
            values += take;
            count -= take;
            inColumn_ += take;
            if (inColumn_ == framesPerColumn_)
                inColumn_ = 0;
        }
    }

    // Two bytes per column, low before high. A sound with fewer frames than thumbnailColumns gives
    // one column per frame, and an empty one gives no bytes.
    std::string bytes() const {
        std::string out;
        out.reserve(columns_.size() * 2);
        for (const Column& column : columns_) {
            out.push_back(toByte(column.low));
            out.push_back(toByte(column.high));
        }
        return out;
    }

  private:
    struct Column {
        float low, high;
    };

    void halve() {
        // Works in place because column i is written after 2i and 2i + 1 have been read, and later
        // pairs lie further on. The number of columns has to be even, as resize would cut off an
        // unpaired last one.
        for (std::size_t i = 0; i < columns_.size() / 2; ++i)
            columns_[i] = {std::min(columns_[2 * i].low, columns_[2 * i + 1].low),
                           std::max(columns_[2 * i].high, columns_[2 * i + 1].high)};
        columns_.resize(columns_.size() / 2);
        framesPerColumn_ *= 2;
    }

    static char toByte(float value) {
        // Float sounds can exceed full scale, hence the clamp. Scaling by 127 on both sides keeps
        // zero at 0: -1 gives -127, 1 gives 127 and 0.5 gives 64, since lround takes 63.5 away
        // from zero.
        const long scaled = std::lround(std::clamp(value, -1.0f, 1.0f) * 127.0f);
        return static_cast<char>(static_cast<signed char>(scaled));
    }

    std::vector<Column> columns_;
    std::uint64_t framesPerColumn_ = 1;
    // Frames already in the last column; 0 means that the next frame opens a new one.
    std::uint64_t inColumn_ = 0;
};

// One pass over the decoded frames: peak, loudness, thumbnail and hash.
class FrameAnalyser {
  public:
    FrameAnalyser(int channels, int rate, SampleKind kind)
        : channels_(static_cast<std::size_t>(channels)), rate_(rate), meter_(channels, rate),
          hash_(XXH3_createState()) {
        XXH3_128bits_reset(hash_.get());
        // Channels, rate and kind go in ahead of the samples. Without them, stereo at 44100 and
        // mono at 88200 with the same interleaved values would share a hash.
        const std::uint32_t head[3] = {static_cast<std::uint32_t>(channels),
                                       static_cast<std::uint32_t>(rate),
                                       static_cast<std::uint32_t>(kind)};
        XXH3_128bits_update(hash_.get(), head, sizeof head);
    }

    bool ready() const { return hash_ != nullptr; }

    void addStored(const void* data, std::size_t bytes) {
        XXH3_128bits_update(hash_.get(), data, bytes);
    }

    void addFrames(const float* samples, std::size_t frames) {
        const Range range = widened({0, 0}, samples, frames * channels_);
        // The largest magnitude on either side: a range from -0.8 to 0.5 gives 0.8. The range
        // starts at zero, so neither term is negative.
        peak_ = std::max({peak_, -range.low, range.high});
        if (channels_ == 1) {
            thumbnail_.add(samples, frames);
        } else {
            // The thumbnail shows the mean of the channels, while peak and loudness use them
            // separately. Opposite signals of 1 and -1 therefore draw a flat line although the
            // peak is 1.
            mixed_.resize(frames);
            if (channels_ == 2) {
                for (std::size_t f = 0; f < frames; ++f)
                    mixed_[f] = (samples[2 * f] + samples[2 * f + 1]) * 0.5f;
            } else {
                const float share = 1.0f / static_cast<float>(channels_);
                for (std::size_t f = 0; f < frames; ++f) {
                    const float* frame = samples + f * channels_;
                    float sum = 0;
                    for (std::size_t c = 0; c < channels_; ++c)
                        sum += frame[c];
                    mixed_[f] = sum * share;
                }
            }
            thumbnail_.add(mixed_.data(), frames);
        }
        meter_.add(samples, frames);
        frames_ += static_cast<std::int64_t>(frames);
    }

    void finish(SoundFacts& facts) {
        facts.frames = frames_;
        // Full scale is 0 dB: a peak of 0.5 gives about -6.02 dB, and a float sound above 1 gives
        // a positive figure.
        facts.peakDb = peak_ > 0 ? 20.0 * std::log10(static_cast<double>(peak_))
                                 : -std::numeric_limits<double>::infinity();
        facts.thumbnail = thumbnail_.bytes();
        // A sound shorter than a gating block lies wholly inside the momentary
        // window when it ends, which is when that loudness is highest.
        if (static_cast<double>(frames_) < gatingBlockSeconds * rate_) {
            // At 44100 this is for fewer than 17640 frames. momentaryOfAll divides by the full
            // window, so a sound of 100 ms reads about 6 dB below the same signal held for 400 ms,
            // having a quarter of its energy.
            facts.loudnessLufs = meter_.momentaryOfAll();
            facts.loudnessIsMomentary = true;
        } else {
            facts.loudnessLufs = meter_.integrated();
        }
        // Gives silence and a loudness that came out as NaN or infinite the same value, which
        // levelText shows as "-inf".
        if (!std::isfinite(facts.loudnessLufs) || peak_ == 0)
            facts.loudnessLufs = -std::numeric_limits<double>::infinity();
        const XXH128_hash_t digest = XXH3_128bits_digest(hash_.get());
        // The canonical form has a fixed byte order, whereas the digest's two integers are laid
        // out as the machine does it. facts.hash may be no longer than its 16 bytes.
        XXH128_canonical_t canonical;
        XXH128_canonicalFromHash(&canonical, digest);
        std::memcpy(facts.hash.data(), canonical.digest, facts.hash.size());
    }

  private:
    std::size_t channels_;
    int rate_;
    LoudnessMeter meter_;
    std::unique_ptr<XXH3_state_t, HashStateFree> hash_;
    ThumbnailBuilder thumbnail_;
    // Kept between blocks so that its memory is reused.
    std::vector<float> mixed_;
    float peak_ = 0;
    std::int64_t frames_ = 0;
};

// The values converted in groups of eight, which the compiler turns into vector
// instructions.
template <typename T, typename Convert>
void toFloats(const T* in, float* out, std::size_t count, Convert convert) {
    // A count of 20 makes two groups of eight and leaves four values to the second loop.
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8)
        for (std::size_t k = 0; k < 8; ++k)
            out[i + k] = convert(in[i + k]);
    for (; i < count; ++i)
        out[i] = convert(in[i]);
}

// Reads every frame in its stored resolution, hands the stored values to the hash
// and their float values to the rest. False when cancelled.
bool decodeAll(SNDFILE* file, std::size_t channels, SampleKind kind, FrameAnalyser& analyser,
               const std::atomic<bool>* cancel) {
    const std::size_t samples = static_cast<std::size_t>(blockFrames) * channels;
    std::vector<float> floats(samples);
    // Only the buffer of the kind in use gets memory; floats is needed for each kind, since the
    // analyser works on it.
    std::vector<std::int16_t> shorts(kind == SampleKind::Int16 ? samples : 0);
    std::vector<std::int32_t> ints(kind == SampleKind::Int32 ? samples : 0);
    std::vector<double> doubles(kind == SampleKind::Float64 ? samples : 0);
    for (;;) {
        // Looked at once per block, so a cancel takes effect after at most one more block. Relaxed
        // order is enough because the flag announces no other data.
        if (cancel && cancel->load(std::memory_order_relaxed))
            return false;
        sf_count_t got = 0;
        switch (kind) {
        case SampleKind::Int16:
            got = sf_readf_short(file, shorts.data(), blockFrames);
            // Dividing by 32768 maps -32768 to exactly -1 and 32767 to just below 1. Samples of 8
            // bits fit the same scale, as libsndfile widens them to the full range of a short.
            toFloats(shorts.data(), floats.data(), static_cast<std::size_t>(got) * channels,
                     [](std::int16_t v) { return static_cast<float>(v) * (1.0f / 32768.0f); });
            analyser.addStored(shorts.data(), static_cast<std::size_t>(got) * channels * 2);
            break;
        case SampleKind::Int32:
            got = sf_readf_int(file, ints.data(), blockFrames);
            toFloats(ints.data(), floats.data(), static_cast<std::size_t>(got) * channels,
                     [](std::int32_t v) {
                         // A double holds each 32-bit value exactly, so only the final cast
                         // rounds.
                         return static_cast<float>(static_cast<double>(v) * (1.0 / 2147483648.0));
                     });
            analyser.addStored(ints.data(), static_cast<std::size_t>(got) * channels * 4);
            break;
        case SampleKind::Float32:
            got = sf_readf_float(file, floats.data(), blockFrames);
            // Has to happen before non-finite values are zeroed below: here floats is both the
            // stored data and the working copy, and the hash is to see what was stored.
            analyser.addStored(floats.data(), static_cast<std::size_t>(got) * channels * 4);
            break;
        case SampleKind::Float64:
            got = sf_readf_double(file, doubles.data(), blockFrames);
            for (std::size_t i = 0; i < static_cast<std::size_t>(got) * channels; ++i)
                floats[i] = static_cast<float>(doubles[i]);
            analyser.addStored(doubles.data(), static_cast<std::size_t>(got) * channels * 8);
            break;
        }
        // The end of the sound and a failed read both arrive here, so a file that breaks off gives
        // the facts of the frames read so far. The empty block added just before leaves the hash
        // unchanged.
        if (got <= 0)
            return true;
        // Non-finite floats would poison the meter; they count as silence. Integers
        // are always finite.
        if (kind == SampleKind::Float32 || kind == SampleKind::Float64)
            for (std::size_t i = 0; i < static_cast<std::size_t>(got) * channels; ++i)
                if (!std::isfinite(floats[i]))
                    floats[i] = 0;
        analyser.addFrames(floats.data(), static_cast<std::size_t>(got));
    }
}

std::uint32_t le32(const unsigned char* p) {
    // The top byte is made unsigned before the shift, because 0x80 or more shifted by 24 does not
    // fit a signed int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// The texts of one LIST chunk of type INFO: sub-chunks of a four-letter id, a
// 32-bit size and the text, padded to an even length.
void readInfoList(std::string_view data, EmbeddedMetadata& meta) {
    if (data.size() < 4 || data.substr(0, 4) != "INFO")
        return;
    std::size_t at = 4;
    while (at + 8 <= data.size()) {
        const std::string_view id = data.substr(at, 4);
        const std::size_t size = le32(reinterpret_cast<const unsigned char*>(data.data() + at + 4));
        at += 8;
        // Subtracting instead of adding keeps a huge size from overflowing; at is within the data
        // here. A size beyond the end stops the walk, and the texts found before it are kept.
        if (size > data.size() - at)
            break;
        const std::string text = fieldText(data.data() + at, size);
        std::string* into = id == "INAM"   ? &meta.title
                            : id == "ICMT" ? &meta.comment
                            : id == "IART" ? &meta.artist
                            : id == "IGNR" ? &meta.genre
                            : id == "IKEY" ? &meta.keywords
                                           : nullptr;
        // The first text that is not empty wins, also across several LIST chunks, since they share
        // meta.
        if (into && into->empty())
            *into = text;
        // An odd size is followed by a pad byte: "Door" with its NUL starts at 12 with size 5, and
        // the next sub-chunk is at 18.
        at += size + (size & 1);
    }
}

// The INFO texts of every LIST chunk, read from the chunk's own bytes so that
// keywords come too; formats without LIST chunks give libsndfile's strings.
void readInfoTexts(SNDFILE* file, EmbeddedMetadata& meta) {
    SF_CHUNK_INFO wanted{};
    std::memcpy(wanted.id, "LIST", 4);
    wanted.id_size = 4;
    bool anyList = false;
    for (SF_CHUNK_ITERATOR* it = sf_get_chunk_iterator(file, &wanted); it;
         it = sf_next_chunk_iterator(it)) {
        SF_CHUNK_INFO chunk{};
        // The size comes from the file, so it is checked before memory is taken: empty chunks and
        // those over 16 MiB (1 << 24) are passed over.
        if (sf_get_chunk_size(it, &chunk) != SF_ERR_NO_ERROR || chunk.datalen == 0 ||
            chunk.datalen > (1u << 24))
            continue;
        std::string data(chunk.datalen, '\0');
        chunk.data = data.data();
        if (sf_get_chunk_data(it, &chunk) != SF_ERR_NO_ERROR)
            continue;
        anyList = true;
        readInfoList(data, meta);
    }
    if (anyList)
        return;
    auto text = [&](int type) {
        // sf_get_string gives null for a text that is absent, from which a std::string must not be
        // built.
        const char* s = sf_get_string(file, type);
        return s ? std::string(s) : std::string();
    };
    meta.title = text(SF_STR_TITLE);
    meta.comment = text(SF_STR_COMMENT);
    meta.artist = text(SF_STR_ARTIST);
    meta.genre = text(SF_STR_GENRE);
}

void readBroadcastInfo(SNDFILE* file, EmbeddedMetadata& meta) {
    SF_BROADCAST_INFO bext{};
    if (sf_command(file, SFC_GET_BROADCAST_INFO, &bext, sizeof bext) != SF_TRUE)
        return;
    meta.description = fieldText(bext.description, sizeof bext.description);
    meta.originator = fieldText(bext.originator, sizeof bext.originator);
    // A date such as 2026-12-25 fills its ten bytes with no room for a NUL, so the size has to
    // limit it.
    meta.originationDate = fieldText(bext.origination_date, sizeof bext.origination_date);
}

void readLoopInfo(SNDFILE* file, EmbeddedMetadata& meta) {
    SF_LOOP_INFO acid{};
    if (sf_command(file, SFC_GET_LOOP_INFO, &acid, sizeof acid) != SF_TRUE)
        return;
    if (std::isfinite(acid.bpm) && acid.bpm > 0)
        meta.tempo = acid.bpm;
    // Beats and root note become -1 when out of range, which factsOf and embeddedSummary take as
    // unknown.
    meta.beats = acid.num_beats > 0 ? acid.num_beats : -1;
    meta.rootNote = acid.root_key >= 0 && acid.root_key <= 127 ? acid.root_key : -1;
    // Loop::Unknown remains for files without this information, as the function has returned by
    // then.
    meta.loop = acid.loop_mode == SF_LOOP_NONE ? EmbeddedMetadata::Loop::OneShot
                                               : EmbeddedMetadata::Loop::Loop;
}

void readInstrument(SNDFILE* file, EmbeddedMetadata& meta) {
    SF_INSTRUMENT instrument{};
    if (sf_command(file, SFC_GET_INSTRUMENT, &instrument, sizeof instrument) != SF_TRUE)
        return;
    if (instrument.basenote >= 0)
        meta.rootKey = instrument.basenote;
    // SF_INSTRUMENT has room for 16 loops, so a larger count must not be followed.
    const int loops = std::clamp(instrument.loop_count, 0, 16);
    for (int i = 0; i < loops; ++i)
        meta.loops.push_back({instrument.loops[i].start, instrument.loops[i].end});
}

void readCues(SNDFILE* file, EmbeddedMetadata& meta) {
    std::uint32_t count = 0;
    if (sf_command(file, SFC_GET_CUE_COUNT, &count, sizeof count) != SF_TRUE || count == 0)
        return;
    // SF_CUES holds 100 points with a 256-byte name each, about 28 kB, so it lives on the heap and
    // is made only when there are cues.
    auto cues = std::make_unique<SF_CUES>();
    if (sf_command(file, SFC_GET_CUE, cues.get(), sizeof(SF_CUES)) != SF_TRUE)
        return;
    // The count may exceed the 100 points that the structure has room for.
    const std::uint32_t n = std::min<std::uint32_t>(cues->cue_count, 100);
    for (std::uint32_t i = 0; i < n; ++i)
        meta.cues.push_back(cues->cue_points[i].sample_offset);
}

} // namespace

AnalysisResult analyseSound(const std::string& path, const std::atomic<bool>* cancel) {
    AnalysisResult result;
    // sf_open would wait on a named pipe.
    if (!isRegularFile(path))
        return result;
    if (trapsLibsndfile(path)) {
        result.status = AnalysisStatus::NotDecodable;
        return result;
    }
    // libsndfile wants the format field to be zero when it opens a file for reading.
    SF_INFO info{};
    std::unique_ptr<SNDFILE, FileCloser> file(sf_open(path.c_str(), SFM_READ, &info));
    if (!file) {
        // Tells a file that cannot be read at all from one whose contents libsndfile does not
        // accept.
        result.status =
            canOpenForReading(path) ? AnalysisStatus::NotDecodable : AnalysisStatus::NotOpened;
        return result;
    }
    // Set ahead so that the early returns below report it; Cancelled or Done replaces it later.
    result.status = AnalysisStatus::NotDecodable;
    if (info.channels < 1 || info.channels > maxChannels || info.samplerate < minRate ||
        info.samplerate > maxRate)
        return result;
    // Filled before decoding, so a cancelled result already has the metadata but none of what
    // finish adds.
    EmbeddedMetadata& meta = result.facts.embedded;
    readBroadcastInfo(file.get(), meta);
    readInfoTexts(file.get(), meta);
    readLoopInfo(file.get(), meta);
    readInstrument(file.get(), meta);
    readCues(file.get(), meta);

    const SampleKind kind = sampleKindOf(info.format);
    FrameAnalyser analyser(info.channels, info.samplerate, kind);
    if (!analyser.ready())
        return result;
    if (!decodeAll(file.get(), static_cast<std::size_t>(info.channels), kind, analyser, cancel)) {
        result.status = AnalysisStatus::Cancelled;
        return result;
    }
    analyser.finish(result.facts);
    result.status = AnalysisStatus::Done;
    return result;
}

std::string hashText(const SoundHash& hash) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t byte : hash) {
        // High half first: the byte 0x4f becomes "4f".
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 15]);
    }
    return text;
}

} // namespace kalvendo
