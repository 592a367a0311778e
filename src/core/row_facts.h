#pragma once

#include "core/row_texts.h"
#include "core/sample_record.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kalvendo {

// What analysing a row's sound found, as the list shows, sorts and filters it. The
// texts point into the facts they were taken from and stay valid while those do.
struct RowFacts {
    // False for a file that could not be decoded: it has no levels, no hash.
    bool decoded = false;
    double loudnessLufs = 0; // -inf for silence
    bool loudnessIsMomentary = false;
    double peakDb = 0; // dBFS, -inf for silence
    double tempo = 0;  // beats per minute; 0: none given
    int key = -1;      // MIDI note number: the root note, else the root key; -1: none
    enum class Loop : std::uint8_t { Unknown, OneShot, Loop } loop = Loop::Unknown;
    // Another entry of the catalogue has a sound of the same hash.
    bool duplicate = false;
    std::array<std::uint8_t, 16> hash{};
    std::string_view description; // the broadcast-wave description
    // Every embedded text, the description first; textCount of them are used.
    std::array<std::string_view, 8> texts{};
    std::size_t textCount = 0;
    std::span<const std::string_view> embeddedTexts() const { return {texts.data(), textCount}; }
};

// Where the facts of rows are looked up. Many threads may ask at once while nobody
// changes the facts; whoever changes them first stops those readers.
class RowFactsSource {
  public:
    virtual ~RowFactsSource() = default;
    // Fills facts with those of the entry's sound; false when it has none.
    virtual bool factsOf(const SampleRecord& entry, RowFacts& facts) const = 0;
    // False when no sound has facts: nothing needs to be looked up.
    virtual bool anyFacts() const = 0;
};

// The columns of facts, which the list shows only when asked to, after the ten.
enum FactColumn : int {
    LoudnessColumn = ColumnCount,
    PeakColumn,
    TempoColumn,
    KeyColumn,
    LoopColumn,
    EmbeddedDescriptionColumn,
    FactColumnEnd
};
inline constexpr int factColumnCount = FactColumnEnd - LoudnessColumn;
// Not a column: rows by the hash of their sounds, so that rows of one sound stand
// together; rows without facts last.
inline constexpr int SoundHashOrder = FactColumnEnd;
inline bool isFactOrder(int column) {
    return column >= LoudnessColumn && column <= SoundHashOrder;
}

// A MIDI note number as a name with its octave, middle C (60) being "C4"; empty
// for none.
std::string noteName(int note);
// The note of a name such as "C#", "Db", "c#3" or "60": the pitch class 0 to 11 when
// no octave is given (octave is then false), the MIDI number with one. -1 when the
// text names no note.
int parseNote(std::string_view text, bool& octave);

} // namespace kalvendo
