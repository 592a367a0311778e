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
// "Mono" for one channel (and for a count of 0 or less), "Stereo" for two, and the
// count for more ("6 ch").
std::string channelsText(std::int32_t channels);

// The order of the list. Letter case is ignored and letters with marks sort with
// their base letters ("Ärger" with "arger", "ß" as "ss", a mark written as a
// combining character too); runs of digits compare as numbers ("kick2" before
// "kick10"). Names are bytes, usually UTF-8; a byte that is not part of valid UTF-8
// stands for its character in the old single-byte code page (Windows-1252), so old
// catalogues sort by the same rules. Returns <0, 0 or >0: names compare as their
// sort keys (below) do, byte by byte, which makes it a strict weak order for any
// bytes.
int compareRowNames(std::string_view a, std::string_view b);

// A text with its letters as the row order sees them, for looking texts up: case
// and marks taken out as above, digits kept as written. Every other character
// is its UTF-8 bytes, a byte that is not UTF-8 that of its Windows-1252
// character. A text of ASCII bytes only has its capitals made small.
void foldRowLetters(std::string_view text, std::string& out);

// Fifteen bytes of a name's sort key from key byte offset on, in high and in all
// but the last byte of low, and in that byte how many there are (16 when the key
// goes on past them). Two names compare as their keys at the same offset do,
// high first, wherever these differ; where they agree and go on, the keys at
// offset + 15 decide. A sort can so compare keys and read a name again only where
// a whole key agrees.
struct RowKey {
    static constexpr std::size_t bytes = 15;
    std::uint64_t high = 0, low = 0;
    bool goesOn() const { return (low & 0xff) == bytes + 1; }
    friend bool operator==(const RowKey&, const RowKey&) = default;
    friend bool operator<(const RowKey& a, const RowKey& b) {
        return a.high != b.high ? a.high < b.high : a.low < b.low;
    }
};
RowKey makeRowKey(std::string_view name, std::size_t offset = 0);
// How many key bytes from offset on the keys of a and b have in common, counted up
// to limit.
std::size_t sharedKeyLength(std::string_view a, std::string_view b, std::size_t offset,
                            std::size_t limit = std::size_t(-1));

// One row of the list. It shows the texts and numbers of its entry, with two
// exceptions that are its own: the size text, fixed when the row is built, and
// the Description cell, which a command may change without the entry or the other
// way round. A row of a catalogue entry shares the entry itself: the entry must
// stay in the catalogue while the row is in a list. A row made from any other
// record keeps a copy of it, shared by the copies of the row.
class Row {
  public:
    Row() noexcept = default;
    Row(const Row& other) noexcept : entry_(other.entry_), description_(other.description_) {
        retain();
    }
    Row(Row&& other) noexcept : entry_(other.entry_), description_(std::move(other.description_)) {
        other.entry_ = 0;
    }
    Row& operator=(const Row& other) noexcept {
        Row copy(other);
        swap(copy);
        return *this;
    }
    Row& operator=(Row&& other) noexcept {
        Row moved(std::move(other));
        swap(moved);
        return *this;
    }
    ~Row() { release(); }

    static Row ofEntry(const SampleRecord& entry, bool kilobytes, KilobyteRounding rounding);
    static Row ofCopy(const SampleRecord& record, bool kilobytes, KilobyteRounding rounding);

    // The texts and numbers shown, but for the size text and the description.
    const SampleRecord& entry() const noexcept {
        if (ownsCopy())
            return reinterpret_cast<const OwnedCopy*>(entry_ & ~flagBits)->record;
        return entry_ != 0 ? *reinterpret_cast<const SampleRecord*>(entry_ & ~flagBits) : noEntry();
    }
    const SharedText& name() const noexcept { return entry().fileName; }
    const SharedText& path() const noexcept { return entry().folderPath; }
    const SharedText& date() const noexcept { return entry().dateText; }
    const SharedText& medium() const noexcept { return entry().medium; }
    const SharedText& description() const noexcept { return description_; }
    void setDescription(SharedText text) noexcept { description_ = std::move(text); }
    std::string sizeText() const;
    // True when the row shows this very entry of the catalogue.
    bool shows(const SampleRecord& entry) const noexcept {
        return !ownsCopy() && &this->entry() == &entry;
    }
    bool ownsCopy() const noexcept { return (entry_ & ownedBit) != 0; }
    // Takes a copy of the entry, so that the entry can leave the catalogue.
    void detach();

  private:
    struct OwnedCopy {
        std::uint32_t refs;
        SampleRecord record;
    };
    static const SampleRecord& noEntry() noexcept;
    static constexpr std::uintptr_t ownedBit = 1, kilobytesBit = 2, plusOneBit = 4;
    static constexpr std::uintptr_t flagBits = ownedBit | kilobytesBit | plusOneBit;

    Row(std::uintptr_t entry, SharedText description) noexcept
        : entry_(entry), description_(std::move(description)) {}
    void swap(Row& other) noexcept;
    void retain() const noexcept;
    void release() noexcept;

    // The entry's address; the low bits tell whether the row owns a copy and how the
    // size text is made.
    std::uintptr_t entry_ = 0;
    SharedText description_;
};

static_assert(sizeof(Row) == 16, "a million rows cost 16 MB");

Row makeRow(const SampleRecord& record, const Settings& settings, KilobyteRounding rounding);
std::string cellText(const Row& row, int column);
// The text of a cell without copying it: a view of the row's own texts, or of
// buffer for the cells made from numbers.
std::string_view cellView(const Row& row, int column, std::string& buffer);
// True when a sorts before b.
bool rowLess(const Row& a, const Row& b);

} // namespace kalvendo
