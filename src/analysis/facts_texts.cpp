#include "analysis/facts_texts.h"

#include <cmath>
#include <cstdio>

namespace kalvendo {

std::string levelText(double level) {
    if (!std::isfinite(level))
        return level < 0 ? "-inf" : "";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", level);
    return std::string(text) == "-0.00" ? "0.00" : text;
}

std::string tempoText(double tempo) {
    if (!(tempo > 0) || !std::isfinite(tempo))
        return {};
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", tempo);
    std::string out = text;
    while (out.back() == '0')
        out.pop_back();
    if (out.back() == '.')
        out.pop_back();
    return out;
}

namespace {
constexpr const char* noteNames[] = {"C",  "C#", "D",  "D#", "E",  "F",
                                     "F#", "G",  "G#", "A",  "A#", "B"};
}

std::string noteName(int note) {
    if (note < 0 || note > 127)
        return {};
    return std::string(noteNames[note % 12]) + std::to_string(note / 12 - 1);
}

int parseNote(std::string_view text, bool& octave) {
    octave = false;
    if (text.empty())
        return -1;
    if (text[0] >= '0' && text[0] <= '9') {
        int n = 0;
        for (char c : text) {
            if (c < '0' || c > '9' || n > 127)
                return -1;
            n = n * 10 + (c - '0');
        }
        octave = true;
        return n <= 127 ? n : -1;
    }
    static constexpr int letters[] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    const char letter = static_cast<char>(text[0] | 0x20);
    if (letter < 'a' || letter > 'g')
        return -1;
    int pitch = letters[letter - 'a'];
    std::size_t at = 1;
    if (at < text.size() && text[at] == '#') {
        ++pitch;
        ++at;
    } else if (at < text.size() && (text[at] == 'b')) {
        --pitch;
        ++at;
    }
    pitch = (pitch + 12) % 12;
    if (at == text.size())
        return pitch;
    bool negative = false;
    if (text[at] == '-') {
        negative = true;
        ++at;
    }
    if (at == text.size())
        return -1;
    int number = 0;
    for (; at < text.size(); ++at) {
        if (text[at] < '0' || text[at] > '9' || number > 10)
            return -1;
        number = number * 10 + (text[at] - '0');
    }
    const int midi = (negative ? -number : number) * 12 + 12 + pitch;
    if (midi < 0 || midi > 127)
        return -1;
    octave = true;
    return midi;
}

std::string loopText(EmbeddedMetadata::Loop loop) {
    switch (loop) {
    case EmbeddedMetadata::Loop::Loop:
        return "loop";
    case EmbeddedMetadata::Loop::OneShot:
        return "one-shot";
    case EmbeddedMetadata::Loop::Unknown:
        break;
    }
    return {};
}

std::string embeddedSummary(const EmbeddedMetadata& m) {
    std::string out;
    auto line = [&](const char* label, const std::string& text) {
        if (text.empty())
            return;
        if (!out.empty())
            out += '\n';
        out += label;
        out += ": ";
        out += text;
    };
    line("Description", m.description);
    line("Originator", m.originator);
    line("Origination date", m.originationDate);
    line("Title", m.title);
    line("Comment", m.comment);
    line("Artist", m.artist);
    line("Genre", m.genre);
    line("Keywords", m.keywords);
    line("Tempo", tempoText(m.tempo));
    line("Beats", m.beats > 0 ? std::to_string(m.beats) : "");
    line("Root note", noteName(m.rootNote));
    line("Loop", loopText(m.loop));
    line("Root key", noteName(m.rootKey));
    std::string loops;
    for (const auto& loop : m.loops)
        loops += (loops.empty() ? "" : ", ") + std::to_string(loop.start) + "-" +
                 std::to_string(loop.end);
    line("Loop points", loops);
    std::string cues;
    for (std::int64_t cue : m.cues)
        cues += (cues.empty() ? "" : ", ") + std::to_string(cue);
    line("Cue points", cues);
    return out;
}

} // namespace kalvendo
