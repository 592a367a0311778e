#include "core/row_texts.h"

#include <algorithm>
#include <cstring>

namespace kalvendo {

const std::array<ColumnInfo, ColumnCount> columns = {{{"Name", 120},
                                                      {"Path", 0},
                                                      {"Size", 80},
                                                      {"Time", 80},
                                                      {"Date", 0},
                                                      {"Bit", 40},
                                                      {"M/S", 70},
                                                      {"Frequency", 80},
                                                      {"Description", 170},
                                                      {"Medium", 0}}};

std::string sizeText(std::int32_t sizeBytes, bool kilobytes, KilobyteRounding rounding) {
    if (!kilobytes)
        return std::to_string(sizeBytes);
    std::int64_t q = sizeBytes / 1024;
    if (rounding == KilobyteRounding::PlusOne)
        ++q;
    return std::to_string(q) + "k";
}

std::string timeText(std::int32_t durationMs) {
    // A negative time only comes from an edited catalogue file; it is shown with a
    // minus sign before the same digits as its positive counterpart.
    const std::int64_t ms = durationMs;
    const std::int64_t magnitude = ms < 0 ? -ms : ms;
    std::string millis = std::to_string(magnitude % 1000);
    millis.insert(0, 3 - millis.size(), '0');
    return (ms < 0 ? "-" : "") + std::to_string(magnitude / 1000) + "." + millis + "sec";
}

std::string_view channelsText(std::int32_t channels) {
    return channels == 2 ? "Stereo" : "Mono";
}

namespace {

bool isDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}
unsigned char lower(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

// The significant digits of the run starting at i; i moves past the run.
std::string_view digitRun(std::string_view s, std::size_t& i) {
    while (i < s.size() && s[i] == '0')
        ++i;
    const std::size_t start = i;
    while (i < s.size() && isDigit(static_cast<unsigned char>(s[i])))
        ++i;
    return s.substr(start, i - start);
}

} // namespace

int compareRowNames(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[j]);
        if (isDigit(ca) && isDigit(cb)) {
            const std::string_view ra = digitRun(a, i);
            const std::string_view rb = digitRun(b, j);
            if (ra.size() != rb.size())
                return ra.size() < rb.size() ? -1 : 1;
            if (const int c = ra.compare(rb); c != 0)
                return c;
            continue;
        }
        if (lower(ca) != lower(cb))
            return lower(ca) < lower(cb) ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size())
        return 1;
    return j < b.size() ? -1 : 0;
}

RowKey makeRowKey(std::string_view name) {
    // A digit run becomes '0', its number of significant digits, and those digits:
    // memcmp then orders runs by value, and a run against any other character as
    // its first digit would be (no other character lies between '0' and '9').
    RowKey key;
    std::size_t n = 0;
    auto put = [&](unsigned char c) {
        if (n < key.bytes.size())
            key.bytes[n++] = c;
    };
    for (std::size_t i = 0; i < name.size() && n < key.bytes.size();) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (!isDigit(c)) {
            put(lower(c));
            ++i;
            continue;
        }
        const std::string_view run = digitRun(name, i);
        if (run.size() > 200)
            break;
        put('0');
        put(static_cast<unsigned char>(run.size()));
        for (char d : run)
            put(static_cast<unsigned char>(d));
    }
    key.length = static_cast<std::uint8_t>(n);
    return key;
}

bool rowLess(const Row& a, const Row& b) {
    const std::size_t common = std::min(a.key.length, b.key.length);
    if (const int c = std::memcmp(a.key.bytes.data(), b.key.bytes.data(), common); c != 0)
        return c < 0;
    return compareRowNames(a.name, b.name) < 0;
}

Row makeRow(const SampleRecord& record, const Settings& settings, KilobyteRounding rounding) {
    Row row;
    row.name = record.fileName;
    row.path = record.folderPath;
    row.size = SharedText(sizeText(record.sizeBytes, settings.sizeInKilobytes, rounding));
    row.date = record.dateText;
    row.description = record.description;
    row.medium = record.medium;
    row.durationMs = record.durationMs;
    row.bitsPerSample = record.bitsPerSample;
    row.channels = record.channels;
    row.sampleRate = record.sampleRate;
    row.key = makeRowKey(record.fileName);
    return row;
}

std::string cellText(const Row& row, int column) {
    switch (column) {
    case NameColumn:
        return row.name.str();
    case PathColumn:
        return row.path.str();
    case SizeColumn:
        return row.size.str();
    case TimeColumn:
        return timeText(row.durationMs);
    case DateColumn:
        return row.date.str();
    case BitColumn:
        return std::to_string(row.bitsPerSample);
    case ChannelsColumn:
        return std::string(channelsText(row.channels));
    case FrequencyColumn:
        return std::to_string(row.sampleRate);
    case DescriptionColumn:
        return row.description.str();
    case MediumColumn:
        return row.medium.str();
    default:
        return {};
    }
}

} // namespace kalvendo
