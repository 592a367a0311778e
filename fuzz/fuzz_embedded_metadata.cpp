// The embedded metadata of a WAV file whose chunks are any bytes: a fmt and a data
// chunk that hold a short sound, and before, between or after them chunks of the
// ids the reader looks at (bext, LIST, acid, smpl, cue) and others, each with any
// contents and its true size or any other. Reading ends with a status, never a
// crash or a hang; the texts hold no NUL and fit their fields; the notes, tempo,
// beats, loops and cue points stay in their ranges; and a second reading of the
// same file gives the same facts.
#include "analysis/sound_facts.h"
#include "fuzz_file.h"

#include <cmath>
#include <cstring>

namespace {

void le(std::string& s, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        s.push_back(static_cast<char>(v >> (8 * i) & 0xff));
}

void chunk(std::string& s, std::string_view id, std::string_view body, std::uint32_t size) {
    s += id;
    le(s, size, 4);
    s += body;
    if (body.size() & 1)
        s.push_back('\0');
}

// The chunks of the input: a byte that names the id (its top bit: the size field
// is the next four bytes instead of the true size), two bytes of length, the body.
std::string fuzzedChunks(FuzzInput& in) {
    static const char* const ids[] = {"bext", "LIST", "acid", "smpl", "cue ", "fact", "junk"};
    std::string chunks;
    while (in.more()) {
        const std::uint8_t kind = in.byte();
        std::string id;
        if ((kind & 7) < 7)
            id = ids[kind & 7];
        else
            for (int i = 0; i < 4; ++i)
                id.push_back(static_cast<char>(in.byte()));
        const bool lies = kind & 0x80;
        const std::uint32_t lie = lies ? static_cast<std::uint32_t>(in.number()) : 0;
        std::size_t length = in.byte();
        length |= static_cast<std::size_t>(in.byte()) << 8;
        std::string body;
        while (length-- > 0 && in.more())
            body.push_back(static_cast<char>(in.byte()));
        chunk(chunks, id, body, lies ? lie : static_cast<std::uint32_t>(body.size()));
    }
    return chunks;
}

// The first byte: where the chunks go (before fmt, between fmt and data, after
// data), the sound's coding and whether the RIFF size is true.
std::string fuzzedWav(FuzzInput& in) {
    const std::uint8_t layout = in.byte();
    const int place = layout % 3;
    struct Coding {
        std::uint16_t tag, channels, bits;
        std::uint32_t rate;
    };
    static const Coding codings[] = {{1, 1, 16, 8000}, {1, 2, 24, 44100}, {3, 1, 32, 48000}};
    const Coding& coding = codings[layout / 3 % 3];
    const bool trueSize = layout / 9 % 2 == 0;
    const std::string chunks = fuzzedChunks(in);

    std::string fmt;
    const std::uint16_t blockAlign = static_cast<std::uint16_t>(coding.channels * coding.bits / 8);
    le(fmt, coding.tag, 2);
    le(fmt, coding.channels, 2);
    le(fmt, coding.rate, 4);
    le(fmt, coding.rate * blockAlign, 4);
    le(fmt, blockAlign, 2);
    le(fmt, coding.bits, 2);
    std::string data;
    for (int i = 0; i < 64 * blockAlign; ++i)
        data.push_back(static_cast<char>(i * 37 % 61));

    std::string body = "WAVE";
    if (place == 0)
        body += chunks;
    chunk(body, "fmt ", fmt, static_cast<std::uint32_t>(fmt.size()));
    if (place == 1)
        body += chunks;
    chunk(body, "data", data, static_cast<std::uint32_t>(data.size()));
    if (place == 2)
        body += chunks;
    std::string wav = "RIFF";
    le(wav, trueSize ? static_cast<std::uint32_t>(body.size()) : 0xFFFFFFFFu, 4);
    return wav + body;
}

bool fits(const std::string& text, std::size_t field) {
    return text.size() <= field && text.find('\0') == std::string::npos;
}

bool inRange(const kalvendo::EmbeddedMetadata& m) {
    for (const std::string* text : {&m.title, &m.comment, &m.artist, &m.genre, &m.keywords})
        if (text->find('\0') != std::string::npos)
            return false;
    auto note = [](int n) { return n >= -1 && n <= 127; };
    return fits(m.description, 256) && fits(m.originator, 32) && fits(m.originationDate, 10) &&
           std::isfinite(m.tempo) && m.tempo >= 0 && (m.beats == -1 || m.beats > 0) &&
           note(m.rootNote) && note(m.rootKey) && m.loops.size() <= 16 && m.cues.size() <= 100;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in{data, size};
    const std::string wav = fuzzedWav(in);
    const std::string path = ScratchFolder::get().file("s.wav");
    writeScratch(path, reinterpret_cast<const std::uint8_t*>(wav.data()), wav.size());
    const kalvendo::AnalysisResult first = kalvendo::analyseSound(path);
    if (first.status == kalvendo::AnalysisStatus::NotOpened ||
        first.status == kalvendo::AnalysisStatus::Cancelled)
        __builtin_trap();
    if (!inRange(first.facts.embedded))
        __builtin_trap();
    const kalvendo::AnalysisResult second = kalvendo::analyseSound(path);
    if (second.status != first.status || !(second.facts.embedded == first.facts.embedded))
        __builtin_trap();
    return 0;
}
