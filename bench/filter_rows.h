// Rows for the filter's benchmarks, made in memory.
#pragma once

#include "core/catalogue.h"
#include "core/sorted_rows.h"

#include <array>
#include <cstdint>
#include <string>

namespace kalvendo::bench {

// A number that looks random, so that the rows' order in the list has nothing to do
// with where their entries lie (a step of the same size from row to row would be
// one that the processor learns to fetch ahead).
inline std::uint64_t mixed(std::uint64_t x) {
    x += 0x9e3779b97f4a7c15u;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9u;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebu;
    return x ^ (x >> 31);
}

// A catalogue of n entries whose names, folders and numbers vary as a sample
// library's do; names are scattered, so list order is far from memory order.
template <typename AddRow> void fill(Catalogue& catalogue, int n, AddRow&& addRow) {
    constexpr std::array<const char*, 12> kinds = {"kick", "snare", "hat",  "clap", "tom",  "crash",
                                                   "ride", "perc",  "bass", "pad",  "lead", "vox"};
    constexpr std::array<const char*, 9> flavours = {"snappy", "dry",  "wet",  "room",    "tape",
                                                     "vinyl",  "soft", "hard", "Ambiance"};
    constexpr std::array<const char*, 7> groups = {"Drums",  "Bass",  "Keys", "FX",
                                                   "Vocals", "Loops", "Field"};
    constexpr std::array<int, 4> rates = {22050, 44100, 48000, 96000};
    constexpr std::array<int, 4> bits = {8, 16, 24, 32};
    SampleRecord r;
    r.dateText = "21.11.97";
    std::string folder;
    for (int i = 0; i < n; ++i) {
        if (i % 50 == 0)
            r.folderPath = "/home/musician/Samples/Library/" +
                           std::string(groups[static_cast<std::size_t>(i / 5000 % 7)]) + "/Kit_" +
                           std::to_string(i / 50) + "/Room";
        const std::uint64_t scattered =
            mixed(static_cast<std::uint64_t>(i)) % static_cast<std::uint64_t>(n);
        const char* kind =
            i % 1000000 == 777 ? "zanzibar" : kinds[static_cast<std::size_t>(i * 7 % 12)];
        r.fileName = std::string(kind) + " " + std::to_string(scattered) + " " +
                     flavours[static_cast<std::size_t>(i % 9)] + ".wav";
        r.medium = i % 100 == 0 ? "CD Vol 3" : "HDD";
        r.description = i % 20 == 0 ? "punchy" : "";
        r.sizeBytes = 1000 + (i * 37 % 5000000);
        r.durationMs = i * 13 % 20000;
        r.channels = 1 + i % 2;
        r.sampleRate = rates[static_cast<std::size_t>(i % 4)];
        r.bitsPerSample = bits[static_cast<std::size_t>(i / 4 % 4)];
        addRow(catalogue.addTail(r));
    }
}

inline void fill(Catalogue& catalogue, SortedRows& rows, int n) {
    fill(catalogue, n, [&rows](const SampleRecord& entry) {
        rows.add(Row::ofEntry(entry, true, KilobyteRounding::Truncated));
    });
    rows.setEntries(&catalogue);
    rows.settle();
}

} // namespace kalvendo::bench
