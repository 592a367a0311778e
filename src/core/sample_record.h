#pragma once

#include "core/shared_text.h"

#include <cstdint>

namespace kalvendo {

// One catalogue entry: a sound file on a hard disk or a CD. The full path is
// always folderPath + separator + fileName; no field holds it whole. The texts lie
// together and the numbers together, so that no padding sits between them: ten
// million entries hold no 80 MB of gaps.
struct SampleRecord {
    SharedText fileName;
    SharedText folderPath;
    SharedText medium;
    SharedText dateText;
    SharedText description;
    std::int32_t sizeBytes = 0;
    std::int32_t channels = 0;
    std::int32_t sampleRate = 0;
    std::int32_t bitsPerSample = 0;
    std::int32_t reserved = 0;
    std::int32_t durationMs = 0;

    friend bool operator==(const SampleRecord&, const SampleRecord&) = default;
};
static_assert(sizeof(SampleRecord) == 64, "an entry holds no padding");

} // namespace kalvendo
