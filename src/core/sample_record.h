#pragma once

#include "core/shared_text.h"

#include <cstdint>

namespace kalvendo {

// One catalogue entry: a sound file on a hard disk or a CD. The full path is
// always folderPath + separator + fileName; no field holds it whole.
struct SampleRecord {
    SharedText fileName;
    SharedText folderPath;
    SharedText medium;
    std::int32_t sizeBytes = 0;
    SharedText dateText;
    std::int32_t channels = 0;
    std::int32_t sampleRate = 0;
    std::int32_t bitsPerSample = 0;
    std::int32_t reserved = 0;
    std::int32_t durationMs = 0;
    SharedText description;

    friend bool operator==(const SampleRecord&, const SampleRecord&) = default;
};

} // namespace kalvendo
