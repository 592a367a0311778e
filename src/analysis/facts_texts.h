#pragma once

#include "analysis/facts_table.h"
#include "core/row_facts.h"

#include <string>
#include <string_view>
#include <vector>

namespace kalvendo {

// A level in dB or LUFS with two decimals ("-14.20"), "-inf" for silence.
std::string levelText(double level);
// A tempo with up to two decimals and no trailing zeros ("120", "126.5"); empty for 0.
std::string tempoText(double tempo);
// "loop", "one-shot" or empty.
std::string loopText(EmbeddedMetadata::Loop loop);
// Whether the record holds facts of a decoded sound.
inline bool isDecoded(const FactsRecord& record) {
    return record.facts.frames >= 0;
}
// The embedded texts, one "label: text" per line, for a tooltip; empty when none.
std::string embeddedSummary(const EmbeddedMetadata& meta);

} // namespace kalvendo
