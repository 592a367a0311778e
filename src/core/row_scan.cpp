#include "core/row_scan.h"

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
    order_.resize(count_);
    for (std::size_t start = 0; start < count_; start += pieceRows)
        starts_.push_back(start);
    starts_.push_back(count_);
    if (!grouped || count_ < groupedFrom) {
        std::iota(order_.begin(), order_.end(), std::uint32_t{0});
        return;
    }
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

std::vector<std::uint32_t> RowMarks::rows(const RowScanPlan& plan, int threads) const {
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
            for (std::uint64_t bits = words_[w]; bits != 0; bits &= bits - 1)
                *out++ = plan.rowAt(w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits)));
    });
    return found;
}

} // namespace kalvendo
