#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kalvendo {

// The lowest and highest sample of every channel in each of a number of equal
// stretches of a file, one stretch per pixel column of a drawing.
struct WaveformColumns {
    int channels = 0;
    int columns = 0;
    int sampleRate = 0;
    std::int64_t frames = 0;
    // By channel, then column: channel c's column i is at c * columns + i.
    std::vector<float> mins, maxs;

    float min(int channel, int column) const { return mins[index(channel, column)]; }
    float max(int channel, int column) const { return maxs[index(channel, column)]; }

  private:
    std::size_t index(int channel, int column) const {
        return static_cast<std::size_t>(channel) * static_cast<std::size_t>(columns) +
               static_cast<std::size_t>(column);
    }
};

// Column i holds frames [i * frames / columns, (i + 1) * frames / columns); a column
// with no frame of its own (more columns than frames) shows the frame it lies on.
// nullopt when the file cannot be decoded or columns is below 1.
std::optional<WaveformColumns> waveformOf(const std::string& path, int columns);

// Writes frames [start, end) of a sound file as a new WAV file in the source's sample
// coding where WAV has it, else as 32-bit floats. False when nothing could be written.
bool writeWavExcerpt(const std::string& source, std::int64_t start, std::int64_t end,
                     const std::string& target);

} // namespace kalvendo
