/*
 * Turns figures and embedded metadata into display text. A value that is unknown or cannot be
 * shown becomes an empty string, and embeddedSummary relies on that: its line helper drops a label
 * whose text is empty.
 */
#include "analysis/facts_texts.h"

#include <cmath>
#include <cstdio>

namespace kalvendo {

std::string levelText(double level) {
    // Minus infinity is silence; NaN and plus infinity give no text.
    if (!std::isfinite(level))
        return level < 0 ? "-inf" : "";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", level);
    // A level such as -0.004 rounds to "-0.00"; the sign is dropped.
    return std::string(text) == "-0.00" ? "0.00" : text;
}

std::string tempoText(double tempo) {
    // Written as a negation so that NaN is caught as well.
    if (!(tempo > 0) || !std::isfinite(tempo))
        return {};
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", tempo);
    std::string out = text;
    // 120 goes from "120.00" to "120." and then "120". The point stops the loop before it reaches
    // zeros of the whole part.
    while (out.back() == '0')
        out.pop_back();
    if (out.back() == '.')
        out.pop_back();
    return out;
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
    // Loops from 4 to 40 and 10 to 20 read "4-40, 10-20".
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
