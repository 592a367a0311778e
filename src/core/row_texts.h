#pragma once

#include "core/sample_record.h"
#include "core/settings.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kalvendo {

enum class KilobyteRounding { Truncated, PlusOne };

enum Column : int {
    NameColumn = 0,
    PathColumn,
    SizeColumn,
    TimeColumn,
    DateColumn,
    BitColumn,
    ChannelsColumn,
    FrequencyColumn,
    DescriptionColumn,
    MediumColumn,
    ColumnCount
};

struct ColumnInfo {
    const char* title;
    int initialWidth;
};
extern const std::array<ColumnInfo, ColumnCount> columns;

std::string sizeText(std::int32_t sizeBytes, bool kilobytes, KilobyteRounding rounding);
std::string timeText(std::int32_t durationMs);
std::string_view channelsText(std::int32_t channels);

// The order of the list: letter case ignored, runs of digits compared as numbers
// ("kick2" before "kick10"). Returns <0, 0 or >0.
int compareRowNames(std::string_view a, std::string_view b);

// A short prefix of a name's sort order that memcmp can compare; names whose keys
// agree as far as both go are compared in full.
struct RowKey {
    std::array<unsigned char, 15> bytes{};
    std::uint8_t length = 0;
};
RowKey makeRowKey(std::string_view name);

// One row of the list. The size text is fixed when the row is built; the other
// texts are the entry's own, shared with it; numbers become texts when shown.
struct Row {
    SharedText name;
    SharedText path;
    SharedText size;
    SharedText date;
    SharedText description;
    SharedText medium;
    std::int32_t durationMs = 0;
    std::int32_t bitsPerSample = 0;
    std::int32_t channels = 0;
    std::int32_t sampleRate = 0;
    RowKey key;
};

Row makeRow(const SampleRecord& record, const Settings& settings, KilobyteRounding rounding);
std::string cellText(const Row& row, int column);
// True when a sorts before b.
bool rowLess(const Row& a, const Row& b);

} // namespace kalvendo
