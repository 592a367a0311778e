#pragma once

#include "analysis/facts_table.h"

#include <string>
#include <string_view>
#include <vector>

namespace kalvendo {

// A level in dB or LUFS with two decimals ("-14.20"), "-inf" for silence.
std::string levelText(double level);
// A tempo with up to two decimals and no trailing zeros ("120", "126.5"); empty for 0.
std::string tempoText(double tempo);
// A MIDI note number as a name with its octave, middle C (60) being "C4"; empty
// for none.
std::string noteName(int note);
// The note of a name such as "C#", "Db", "c#3" or "60": the pitch class 0 to 11 when
// no octave is given (octave is then false), the MIDI number with one. -1 when the
// text names no note.
int parseNote(std::string_view text, bool& octave);
// "loop", "one-shot" or empty.
std::string loopText(EmbeddedMetadata::Loop loop);
// Whether the record holds facts of a decoded sound.
inline bool isDecoded(const FactsRecord& record) {
    return record.facts.frames >= 0;
}
// The embedded texts, one "label: text" per line, for a tooltip; empty when none.
std::string embeddedSummary(const EmbeddedMetadata& meta);

} // namespace kalvendo
