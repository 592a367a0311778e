/*
 * Works out the order in which rows are shown for a chosen column. A whole list is ordered by
 * giving each row a 32-bit key and sorting the places by key; texts are first ranked among
 * themselves, so that their keys are plain numbers too. Two single rows are compared straight from
 * their values, without keys. Both ways have to agree: equal rows stand by place in either
 * direction, and rows lacking a fact stay last. The name column needs no key, as the rows' places
 * themselves serve as its order.
 */
#include "core/row_order.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

namespace kalvendo {

namespace {

bool isTextColumn(int column) {
    return column == PathColumn || column == DescriptionColumn || column == MediumColumn;
}

// Any column but path and description yields the medium, so callers ask isTextColumn first.
const SharedText& textOf(const Row& row, int column) {
    switch (column) {
    case PathColumn:
        return row.path();
    case DescriptionColumn:
        return row.description();
    default:
        return row.medium();
    }
}

// Signed numbers as unsigned ones of the same order.
std::uint32_t biased(std::int32_t value) {
    // Flipping the sign bit moves the lowest negative number to 0, -1 to 0x7fffffff and 0 to
    // 0x80000000.
    return static_cast<std::uint32_t>(value) ^ 0x8000'0000u;
}

std::uint32_t numberOf(const Row& row, int column) {
    const SampleRecord& entry = row.entry();
    switch (column) {
    case SizeColumn:
        return biased(entry.sizeBytes);
    case TimeColumn:
        return biased(entry.durationMs);
    case DateColumn:
        return dateValue(entry.dateText);
    case BitColumn:
        return biased(entry.bitsPerSample);
    case ChannelsColumn:
        // Two channels sort after every other count, and all the other counts tie.
        return entry.channels == 2 ? 1 : 0;
    default:
        return biased(entry.sampleRate);
    }
}

// The places 0 to n - 1 by their keys, equal keys by place: a stable sort in two
// passes of sixteen bits, each skipped when all keys agree in its digit.
std::vector<std::uint32_t> byKey(const std::vector<std::uint32_t>& keys) {
    const std::size_t n = keys.size();
    std::vector<std::uint32_t> order(n), scratch(n);
    std::iota(order.begin(), order.end(), 0u);
    // Counts are entered one slot up, hence the extra slot: after the sums, starts[d] is how many
    // keys have a digit below d, which is where the first key with digit d goes.
    std::vector<std::uint32_t> starts(65537);
    // The low half has to come first: the pass over the high half keeps the order it finds among
    // equal digits, and so keeps what the low half settled.
    for (const int shift : {0, 16}) {
        std::fill(starts.begin(), starts.end(), 0u);
        for (const std::uint32_t key : keys)
            ++starts[((key >> shift) & 0xffff) + 1];
        // A count of n means that one digit holds all the keys, so the pass would move nothing.
        if (std::find(starts.begin(), starts.end(), static_cast<std::uint32_t>(n)) != starts.end())
            continue;
        std::partial_sum(starts.begin(), starts.end(), starts.begin());
        // Places are taken in their present order and each start moves on after use, which is what
        // keeps equal keys in place order.
        for (const std::uint32_t place : order)
            scratch[starts[(keys[place] >> shift) & 0xffff]++] = place;
        order.swap(scratch);
    }
    return order;
}

// A table from text identities to small numbers, one for each text told apart.
class DistinctTexts {
  public:
    DistinctTexts() { grow(1024); }
    // Finds the number of a text by its storage, not its letters, adding the text when it is new.
    // Numbers run from 0 in order of first appearance and index texts(). Equal letters in two
    // storages get two numbers; ranksOf gives those the same rank later.
    std::uint32_t numberOf(const SharedText& text) {
        const std::uintptr_t id = text.storageKey();
        for (std::size_t at = slotOf(id);; at = (at + 1) & mask_) {
            Slot& slot = slots_[at];
            if (slot.used && slot.id == id)
                return slot.number;
            if (!slot.used) {
                slot = {id, static_cast<std::uint32_t>(texts_.size()), true};
                texts_.push_back(text.view());
                // Copied before growing, because grow replaces the slots and leaves the reference
                // dangling.
                const std::uint32_t number = slot.number;
                // At most half of the slots are used, so a probe always reaches an unused one and
                // ends. With 1024 slots the 513th text doubles them.
                if (texts_.size() * 2 > slots_.size())
                    grow(slots_.size() * 2);
                return number;
            }
        }
    }
    const std::vector<std::string_view>& texts() const { return texts_; }

  private:
    struct Slot {
        std::uintptr_t id = 0;
        std::uint32_t number = 0;
        // Told apart from the id, so that no id value has to be reserved for an unused slot.
        bool used = false;
    };
    std::size_t slotOf(std::uintptr_t id) const {
        return static_cast<std::size_t>((id * 0x9e3779b97f4a7c15u) >> 20) & mask_;
    }
    // size must be a power of two, as mask_ takes the low bits of a hash. The slots are placed
    // anew because their positions depend on the mask; the ids are known to differ, so only an
    // unused slot is looked for.
    void grow(std::size_t size) {
        std::vector<Slot> old(size);
        old.swap(slots_);
        mask_ = size - 1;
        for (const Slot& slot : old)
            if (slot.used) {
                std::size_t at = slotOf(slot.id);
                while (slots_[at].used)
                    at = (at + 1) & mask_;
                slots_[at] = slot;
            }
    }
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    std::vector<std::string_view> texts_;
};

// For each distinct text its rank in name order; texts that compare equal share one.
std::vector<std::uint32_t> ranksOf(const std::vector<std::string_view>& texts) {
    // Folders often share a long beginning: the keys start after it.
    std::size_t shared = texts.size() > 1 ? std::size_t(-1) : 0;
    for (std::size_t i = 1; i < texts.size() && shared > 0; ++i)
        shared = sharedKeyLength(texts[0], texts[i], 0, shared);
    std::vector<RowKey> keys(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i)
        keys[i] = makeRowKey(texts[i], shared);
    // Different keys decide at once. Equal keys decide only when the text does not go on past
    // them; otherwise the full names are compared.
    auto compare = [&](std::uint32_t a, std::uint32_t b) {
        if (keys[a] != keys[b])
            return keys[a] < keys[b] ? -1 : 1;
        return keys[a].goesOn() ? compareRowNames(texts[a], texts[b]) : 0;
    };
    std::vector<std::uint32_t> sorted(texts.size());
    std::iota(sorted.begin(), sorted.end(), 0u);
    std::sort(sorted.begin(), sorted.end(),
              [&](std::uint32_t a, std::uint32_t b) { return compare(a, b) < 0; });
    std::vector<std::uint32_t> ranks(texts.size());
    std::uint32_t rank = 0;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        // The rank rises only where neighbours differ: "b", "a", "a" sort as places 1, 2, 0 and
        // get the ranks 1, 0, 0.
        if (i > 0 && compare(sorted[i - 1], sorted[i]) != 0)
            ++rank;
        ranks[sorted[i]] = rank;
    }
    return ranks;
}

std::vector<std::uint32_t> keysOf(const std::deque<Row>& rows, int column) {
    std::vector<std::uint32_t> keys(rows.size());
    if (column == DateColumn) {
        // Entries of one day share their date text: each is read once.
        DistinctTexts distinct;
        // The keys first hold the number of each row's text and are then exchanged for the value
        // of that text.
        for (std::size_t i = 0; i < rows.size(); ++i)
            keys[i] = distinct.numberOf(rows[i].date());
        std::vector<std::uint32_t> values;
        for (const std::string_view text : distinct.texts())
            values.push_back(dateValue(text));
        for (std::uint32_t& key : keys)
            key = values[key];
        return keys;
    }
    if (!isTextColumn(column)) {
        for (std::size_t i = 0; i < rows.size(); ++i)
            keys[i] = numberOf(rows[i], column);
        return keys;
    }
    // Rows share their texts: each distinct text is ranked once, not once per row.
    DistinctTexts distinct;
    for (std::size_t i = 0; i < rows.size(); ++i)
        keys[i] = distinct.numberOf(textOf(rows[i], column));
    const std::vector<std::uint32_t> ranks = ranksOf(distinct.texts());
    for (std::uint32_t& key : keys)
        key = ranks[key];
    return keys;
}

// Keys of the columns of facts: rows without the value take lastKey, which stays
// last in either direction; every other key lies between it and 0.
constexpr std::uint32_t lastKey = 0xffff'ffffu;

// A number as a key of the same order, from 1 to 2^31.
std::uint32_t numberKey(double value) {
    // Positive floats gain the top bit and negative ones have all bits inverted, so that a larger
    // magnitude sorts lower among negatives. Dropping the last bit makes room for the range, at
    // the price that two neighbouring floats may tie. For example, -1 becomes 0x20400000 and 1
    // becomes 0x5fc00001.
    const float single = static_cast<float>(value);
    std::uint32_t bits;
    std::memcpy(&bits, &single, sizeof bits);
    bits = (bits & 0x8000'0000u) != 0 ? ~bits : bits | 0x8000'0000u;
    return (bits >> 1) + 1;
}

// The key of a row's facts in a column of numbers; lastKey without the value.
std::uint32_t factNumberKey(const RowFacts& facts, int column) {
    switch (column) {
    case LoudnessColumn:
        // Silence is -inf and so counts as having no value: it stays last in both directions
        // instead of leading the ascending order.
        return std::isfinite(facts.loudnessLufs) ? numberKey(facts.loudnessLufs) : lastKey;
    case PeakColumn:
        return std::isfinite(facts.peakDb) ? numberKey(facts.peakDb) : lastKey;
    case TempoColumn:
        return facts.tempo > 0 && std::isfinite(facts.tempo) ? numberKey(facts.tempo) : lastKey;
    case KeyColumn:
        // Note 0 gets key 1. A key of 0 would invert to lastKey in a descending order and mix with
        // the rows that have no value.
        return facts.key >= 0 ? static_cast<std::uint32_t>(facts.key) + 1 : lastKey;
    case LoopColumn:
        return facts.loop == RowFacts::Loop::Loop      ? 1
               : facts.loop == RowFacts::Loop::OneShot ? 2
                                                       : lastKey;
    default:
        return lastKey;
    }
}

bool isFactTextOrder(int column) {
    return column == EmbeddedDescriptionColumn || column == SoundHashOrder;
}

// The facts of a row, when it has those of a decoded sound.
bool decodedFacts(const Row& row, const RowFactsSource* source, RowFacts& facts) {
    // A file that has facts but could not be decoded is treated like a row without any.
    return source != nullptr && source->factsOf(row.entry(), facts) && facts.decoded;
}

std::vector<std::uint32_t> factKeysOf(const std::deque<Row>& rows, int column,
                                      const RowFactsSource* source) {
    std::vector<std::uint32_t> keys(rows.size(), lastKey);
    // With every key at lastKey the rows simply keep their places.
    if (source == nullptr || !source->anyFacts())
        return keys;
    RowFacts facts;
    if (!isFactTextOrder(column)) {
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (decodedFacts(rows[i], source, facts))
                keys[i] = factNumberKey(facts, column);
        return keys;
    }
    // Descriptions as names compare, hashes by their bytes: each row that has one
    // gets its rank among them.
    std::vector<std::uint32_t> having;
    std::vector<std::string_view> texts;
    std::vector<std::array<std::uint8_t, 16>> hashes;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!decodedFacts(rows[i], source, facts))
            continue;
        if (column == SoundHashOrder) {
            hashes.push_back(facts.hash);
        } else if (!facts.description.empty()) {
            // The view is used after facts has been refilled for later rows, so it must point into
            // what the source keeps, not into facts.
            texts.push_back(facts.description);
        } else {
            continue;
        }
        having.push_back(static_cast<std::uint32_t>(i));
    }
    std::vector<std::uint32_t> ranks;
    if (column == SoundHashOrder) {
        std::vector<std::uint32_t> sorted(hashes.size());
        std::iota(sorted.begin(), sorted.end(), 0u);
        std::sort(sorted.begin(), sorted.end(),
                  [&](std::uint32_t a, std::uint32_t b) { return hashes[a] < hashes[b]; });
        ranks.resize(hashes.size());
        std::uint32_t rank = 0;
        for (std::size_t i = 0; i < sorted.size(); ++i) {
            if (i > 0 && hashes[sorted[i - 1]] != hashes[sorted[i]])
                ++rank;
            ranks[sorted[i]] = rank;
        }
    } else {
        ranks = ranksOf(texts);
    }
    // Ranks start at 0 and keys at 1, which again keeps 0 free of use.
    for (std::size_t i = 0; i < having.size(); ++i)
        keys[having[i]] = ranks[i] + 1;
    return keys;
}

} // namespace

// Reads day.month.year into a number that sorts by date: "5.3.98" gives 19980305. Text that does
// not fit gives 0 and so comes first when ascending. The day is checked only against 31, not
// against its month.
std::uint32_t dateValue(std::string_view text) {
    std::uint32_t parts[3] = {};
    int part = 0, digits = 0;
    for (const char c : text) {
        if (c == '.' && digits > 0 && part < 2) {
            ++part;
            // Counted anew for each part: a dot needs a digit before it, and four digits at most
            // keep the result well within 32 bits.
            digits = 0;
        } else if (c >= '0' && c <= '9' && digits < 4) {
            parts[part] = parts[part] * 10 + static_cast<std::uint32_t>(c - '0');
            ++digits;
        } else {
            return 0;
        }
    }
    const auto [day, month, year] = parts;
    if (part != 2 || digits == 0 || day < 1 || day > 31 || month < 1 || month > 12)
        return 0;
    // Years of one or two digits are split at 70: 70 means 1970 and 69 means 2069. Longer ones are
    // taken as written.
    const std::uint32_t fullYear = digits > 2 ? year : year >= 70 ? 1900 + year : 2000 + year;
    return fullYear * 10000 + month * 100 + day;
}

std::vector<std::uint32_t> shownOrder(const std::deque<Row>& rows, RowOrder order,
                                      const RowFactsSource* facts) {
    std::vector<std::uint32_t> places(rows.size());
    if (order.column == NameColumn) {
        std::iota(places.begin(), places.end(), 0u);
        if (order.descending)
            std::reverse(places.begin(), places.end());
        return places;
    }
    const bool ofFacts = isFactOrder(order.column);
    std::vector<std::uint32_t> keys =
        ofFacts ? factKeysOf(rows, order.column, facts) : keysOf(rows, order.column);
    // Inverting the keys turns their order round but leaves ties by ascending place, which
    // reversing the finished list would not. lastKey is left as it is to stay last.
    if (order.descending)
        for (std::uint32_t& key : keys)
            key = ofFacts && key == lastKey ? key : ~key;
    return byKey(keys);
}

// Tells whether row a stands before row b, as shownOrder would place them, without building keys
// for the whole list. A change to the order in one of the two must be made in the other as well.
bool shownBefore(const std::deque<Row>& rows, std::uint32_t a, std::uint32_t b, RowOrder order,
                 const RowFactsSource* facts) {
    if (order.column == NameColumn)
        return order.descending ? a > b : a < b;
    int c;
    if (isFactOrder(order.column)) {
        RowFacts fa, fb;
        // Each row needs its own facts here, since both are compared at once.
        bool hasA = decodedFacts(rows[a], facts, fa), hasB = decodedFacts(rows[b], facts, fb);
        if (order.column == SoundHashOrder) {
            c = !hasA || !hasB       ? (hasA == hasB ? 0
                                        : hasA       ? -1
                                                     : 1)
                : fa.hash == fb.hash ? 0
                : fa.hash < fb.hash  ? -1
                                     : 1;
        } else if (order.column == EmbeddedDescriptionColumn) {
            // An empty description counts as none, just as factKeysOf leaves it out.
            hasA = hasA && !fa.description.empty();
            hasB = hasB && !fb.description.empty();
            c = !hasA || !hasB ? (hasA == hasB ? 0
                                  : hasA       ? -1
                                               : 1)
                               : compareRowNames(fa.description, fb.description);
        } else {
            const std::uint32_t ka = hasA ? factNumberKey(fa, order.column) : lastKey;
            const std::uint32_t kb = hasB ? factNumberKey(fb, order.column) : lastKey;
            c = ka == kb ? 0 : ka < kb ? -1 : 1;
            // A row may have facts and still lack this value, such as a tempo of 0; it must then
            // not take part in the turning round below.
            hasA = ka != lastKey;
            hasB = kb != lastKey;
        }
        // Rows without the value stay last either way.
        if (order.descending && hasA && hasB)
            c = -c;
        return c != 0 ? c < 0 : a < b;
    }
    if (isTextColumn(order.column)) {
        c = compareRowNames(textOf(rows[a], order.column), textOf(rows[b], order.column));
    } else {
        const std::uint32_t ka = numberOf(rows[a], order.column);
        const std::uint32_t kb = numberOf(rows[b], order.column);
        c = ka == kb ? 0 : ka < kb ? -1 : 1;
    }
    if (order.descending)
        c = -c;
    // Equal rows fall back to their places, not turned round when descending, as the stable sort
    // leaves them.
    return c != 0 ? c < 0 : a < b;
}

} // namespace kalvendo
