#pragma once

#include "core/sample_record.h"

#include <array>
#include <cstdint>

namespace kalvendo {

// The eleven fields of an entry line, in file order, and the entry field each one
// carries. Texts marked shared usually repeat from line to line (the folder, the
// date, the medium, the description that a whole folder was given), so a reader
// keeps the last one that was not empty and reuses it.
struct CatalogueField {
    SharedText SampleRecord::*text = nullptr;
    std::int32_t SampleRecord::*number = nullptr;
    bool shared = false;
    // A comma in this field would end it early; only the last field may hold one.
    bool commaEnds = true;
};

inline constexpr std::size_t catalogueFieldCount = 11;

inline constexpr std::array<CatalogueField, catalogueFieldCount> catalogueFields = {{
    {&SampleRecord::fileName, nullptr, false, true},
    {&SampleRecord::folderPath, nullptr, true, true},
    {nullptr, &SampleRecord::sizeBytes},
    {nullptr, &SampleRecord::durationMs},
    {&SampleRecord::dateText, nullptr, true, true},
    {nullptr, &SampleRecord::channels},
    {nullptr, &SampleRecord::sampleRate},
    {nullptr, &SampleRecord::bitsPerSample},
    {nullptr, &SampleRecord::reserved},
    {&SampleRecord::description, nullptr, true, true},
    {&SampleRecord::medium, nullptr, true, false},
}};

// The marker after the count of a file whose texts are escaped.
inline constexpr std::string_view escapedMarker = " escaped";

// White space as the reader skips it: blank, tab, LF, VT, FF and CR.
inline bool isCatalogueWhiteSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

} // namespace kalvendo
