/*
 * Turns MIDI note numbers into names and typed names back into numbers, both placing 60 at C4;
 * nothing is kept between calls.
 */
#include "core/row_facts.h"

namespace kalvendo {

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
            // n is tested before it grows, so a long run of digits is refused instead of
            // overflowing.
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
    // Without an octave the pitch class goes back and octave stays false, which tells the 1 of
    // "C#" from MIDI note 1.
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
    // Octave -1 begins at MIDI note 0, hence the added 12: "c#3" gives 3 * 12 + 12 + 1 = 49.
    const int midi = (negative ? -number : number) * 12 + 12 + pitch;
    if (midi < 0 || midi > 127)
        return -1;
    octave = true;
    return midi;
}

} // namespace kalvendo
