#include "core/row_scan.h"

#include "platform/memory_pages.h"

#include <algorithm>
#include <numeric>

namespace kalvendo {

namespace {

// Rows are handed to the threads in pieces: small enough that a cancel is seen
// within a fraction of a millisecond and that the threads end together, large
// enough that handing them out costs nothing.
constexpr std::size_t pieceRows = 8192;
// Fewer rows than this are read in the order given.
constexpr std::size_t groupedFrom = 4 * pieceRows;
// A region of memory is 256 KiB: its entries (some three thousand) and their
// names stay in a processor's own cache while they are read. Regions further
// apart than the buckets reach share a bucket, which only mixes their rows.
constexpr unsigned regionShift = 18;
constexpr std::size_t buckets = std::size_t{1} << 14;

std::size_t sliceStart(std::size_t count, std::size_t slices, std::size_t s) {
    return count / slices * s + std::min(s, count % slices);
}

} // namespace

RowScanPlan::RowScanPlan(const SortedRows& rows,
                         std::optional<std::span<const std::uint32_t>> given, int threads,
                         bool grouped)
    : given_(given), count_(given ? given->size() : static_cast<std::size_t>(rows.settledCount())) {
    for (std::size_t start = 0; start < count_; start += pieceRows)
        starts_.push_back(start);
    starts_.push_back(count_);
    // In the order given, the pieces are runs of places and need no array.
    if (!grouped || count_ < groupedFrom)
        return;
    order_.resize(count_);
    // A counting sort by bucket, each thread counting and then placing the rows of
    // its own slice, so that the rows of a bucket stay in the order given.
    const auto settled = static_cast<std::uint32_t>(rows.settledCount());
    auto bucketOf = [&](std::size_t i) -> std::size_t {
        const std::uint32_t row = rowAt(i);
        if (row >= settled)
            return 0;
        const auto address =
            reinterpret_cast<std::uintptr_t>(&rows.settledAt(static_cast<int>(row)).entry());
        return (address >> regionShift) & (buckets - 1);
    };
    const std::size_t slices = std::clamp<std::size_t>(
        count_ / groupedFrom, 1, static_cast<std::size_t>(std::max(threads, 1)));
    std::vector<std::vector<std::uint32_t>> counts(slices, std::vector<std::uint32_t>(buckets));
    runTasks(slices, threads, [&](std::size_t s) {
        std::vector<std::uint32_t>& counted = counts[s];
        const std::size_t end = sliceStart(count_, slices, s + 1);
        for (std::size_t i = sliceStart(count_, slices, s); i < end; ++i)
            ++counted[bucketOf(i)];
    });
    std::uint32_t at = 0;
    for (std::size_t b = 0; b < buckets; ++b)
        for (std::size_t s = 0; s < slices; ++s)
            at += std::exchange(counts[s][b], at);
    runTasks(slices, threads, [&](std::size_t s) {
        std::vector<std::uint32_t>& next = counts[s];
        const std::size_t end = sliceStart(count_, slices, s + 1);
        for (std::size_t i = sliceStart(count_, slices, s); i < end; ++i)
            order_[next[bucketOf(i)]++] = static_cast<std::uint32_t>(i);
    });
}

std::vector<std::uint32_t> RowMarks::rows(std::optional<std::span<const std::uint32_t>> given,
                                          int threads) const {
    const std::size_t words = words_.size();
    const std::size_t slices = std::clamp<std::size_t>(
        words / (pieceRows / 64), 1, static_cast<std::size_t>(std::max(threads, 1)));
    std::vector<std::size_t> firsts(slices + 1);
    runTasks(slices, threads, [&](std::size_t s) {
        std::size_t marked = 0;
        const std::size_t end = sliceStart(words, slices, s + 1);
        for (std::size_t w = sliceStart(words, slices, s); w < end; ++w)
            marked += static_cast<std::size_t>(__builtin_popcountll(words_[w]));
        firsts[s + 1] = marked;
    });
    std::partial_sum(firsts.begin(), firsts.end(), firsts.begin());
    std::vector<std::uint32_t> found(firsts.back());
    runTasks(slices, threads, [&](std::size_t s) {
        std::uint32_t* out = found.data() + firsts[s];
        const std::size_t end = sliceStart(words, slices, s + 1);
        for (std::size_t w = sliceStart(words, slices, s); w < end; ++w)
            for (std::uint64_t bits = words_[w]; bits != 0; bits &= bits - 1) {
                const std::size_t place = w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
                *out++ = given ? (*given)[place] : static_cast<std::uint32_t>(place);
            }
    });
    return found;
}

std::optional<EntryPlaces> EntryPlaces::of(const Catalogue& catalogue) {
    // The places without an entry are found one by one, on the thread that changes
    // the catalogue; after many have gone (a delete of many rows), the rows are read
    // in list order instead, until the catalogue is read or made afresh.
    constexpr std::size_t mostFree = 65536;
    Catalogue::Storage storage = catalogue.storage(mostFree);
    if (!storage.free || storage.stride == 0)
        return std::nullopt;
    EntryPlaces places;
    places.stride_ = storage.stride;
    places.strideShift_ = static_cast<unsigned>(__builtin_ctzll(storage.stride));
    places.lowMask_ = (std::uintptr_t{1} << places.strideShift_) - 1;
    // The inverse of the stride's odd part modulo 2^64, by Newton's steps: each
    // doubles the bits that are right, from three.
    const std::uint64_t odd = storage.stride >> places.strideShift_;
    std::uint64_t inverse = odd;
    for (int step = 0; step < 5; ++step)
        inverse *= 2 - odd * inverse;
    places.oddInverse_ = inverse;
    std::sort(storage.stretches.begin(), storage.stretches.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::size_t windows = 0;
    for (const Catalogue::Storage::Stretch& stretch : storage.stretches) {
        const auto start = reinterpret_cast<std::uintptr_t>(stretch.first);
        places.stretches_.push_back({start, stretch.places, places.count_});
        places.count_ += stretch.places;
        const std::uintptr_t last = start + (stretch.places - 1) * storage.stride;
        windows += (last >> windowShift) - (start >> windowShift) + 1;
    }
    std::size_t slots = 16;
    while (slots < 2 * windows)
        slots *= 2;
    places.windows_.resize(slots);
    for (std::size_t s = 0; s < places.stretches_.size(); ++s) {
        const Stretch& stretch = places.stretches_[s];
        const std::uintptr_t last = stretch.start + (stretch.places - 1) * storage.stride;
        for (std::uint64_t w = stretch.start >> windowShift; w <= last >> windowShift; ++w) {
            std::size_t slot = places.windowSlot(w);
            while (places.windows_[slot].stretch != noStretch && places.windows_[slot].window != w)
                slot = (slot + 1) & (slots - 1);
            // Stretches come by address: the first one to reach a window stays its first.
            if (places.windows_[slot].stretch == noStretch)
                places.windows_[slot] = {w, static_cast<std::uint32_t>(s)};
        }
        constexpr std::size_t piecePlaces = 16384;
        for (std::size_t at = 0; at < stretch.places; at += piecePlaces)
            places.pieces_.push_back(
                {s, stretch.firstPlace + at, std::min(piecePlaces, stretch.places - at)});
    }
    for (const SampleRecord* record : *storage.free)
        if (const std::size_t place = places.placeOf(record); place != none)
            places.free_.push_back(place);
    std::sort(places.free_.begin(), places.free_.end());
    return places;
}

PlaceAnswers::PlaceAnswers(std::size_t count) : bytes_(std::size_t{4} << 10) {
    // A power of two, as the pages are aligned to their size; pages beyond count
    // are never touched and so never taken.
    while (bytes_ < count)
        bytes_ *= 2;
    data_ = static_cast<std::uint8_t*>(mapZeroedPages(bytes_, bytes_ >= (std::size_t{2} << 20)));
}

PlaceAnswers::~PlaceAnswers() {
    unmapPages(data_, bytes_);
}

} // namespace kalvendo
