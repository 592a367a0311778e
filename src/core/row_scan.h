#pragma once

#include "core/parallel.h"
#include "core/sorted_rows.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kalvendo {

// The rows a pass over many rows reads, in an order that follows memory: rows in
// list order lie far from their entries, and the entries far from each other, so
// that each row read in list order waits for memory twice. The rows are grouped by
// the region of memory their entries lie in (entries of one region, and their
// names, are then read from the processor's caches), and cut into pieces for the
// threads. Costs 4 bytes per row while it lives.
class RowScanPlan {
  public:
    // The rows at the positions given (row numbers), or every settled row; grouped
    // by memory, or in the order given (for passes that read little beyond the
    // entry, where the grouping did not pay on the benchmarks).
    RowScanPlan(const SortedRows& rows, std::optional<std::span<const std::uint32_t>> given,
                int threads, bool grouped = true);

    // How many rows, and the row at place i of the rows given.
    std::size_t count() const { return count_; }
    std::uint32_t rowAt(std::size_t i) const {
        return given_ ? (*given_)[i] : static_cast<std::uint32_t>(i);
    }
    // The pieces: places of rows given, grouped by region.
    std::size_t pieces() const { return starts_.empty() ? 0 : starts_.size() - 1; }
    std::span<const std::uint32_t> piece(std::size_t p) const {
        return std::span<const std::uint32_t>(order_).subspan(starts_[p],
                                                              starts_[p + 1] - starts_[p]);
    }

  private:
    std::optional<std::span<const std::uint32_t>> given_;
    std::size_t count_;
    std::vector<std::uint32_t> order_;
    std::vector<std::size_t> starts_;
};

// Places of the rows given that a pass marked, one bit each, set from any thread.
class RowMarks {
  public:
    explicit RowMarks(std::size_t count) : words_((count + 63) / 64) {}
    void mark(std::size_t place) {
        std::atomic_ref<std::uint64_t>(words_[place / 64])
            .fetch_or(std::uint64_t{1} << (place % 64), std::memory_order_relaxed);
    }
    // The rows marked, in the order of the rows given.
    std::vector<std::uint32_t> rows(const RowScanPlan& plan, int threads) const;

  private:
    std::vector<std::uint64_t> words_;
};

// The rows of the plan for which test (one made by makeTest on each thread, called
// with a const Row&) is true, in the order of the rows given; nothing when cancel
// is set before the end. Rows whose removal is pending are left out, as their
// entries may be gone. The rows must not change meanwhile.
template <typename MakeTest>
std::optional<std::vector<std::uint32_t>>
matchingRows(const SortedRows& rows, const RowScanPlan& plan, int threads,
             const std::atomic<bool>* cancel, MakeTest&& makeTest) {
    const bool noRemovals = !rows.anyRemovalPending();
    const auto settled = static_cast<std::uint32_t>(rows.settledCount());
    auto cancelled = [cancel] { return cancel && cancel->load(std::memory_order_relaxed); };
    RowMarks marks(plan.count());
    std::atomic<std::size_t> next{0};
    auto work = [&](std::size_t) {
        auto test = makeTest();
        for (;;) {
            const std::size_t p = next.fetch_add(1, std::memory_order_relaxed);
            if (p >= plan.pieces() || cancelled())
                return;
            const std::span<const std::uint32_t> piece = plan.piece(p);
            // The rows ahead are fetched in steps: the row, then its entry, then
            // the texts the entry points to, so that many are on their way at once.
            constexpr std::size_t rowsAhead = 48, entriesAhead = 32, textsAhead = 16;
            auto rowOf = [&](std::size_t k) -> const Row* {
                const std::uint32_t row = plan.rowAt(piece[k]);
                return row < settled ? &rows.settledAt(static_cast<int>(row)) : nullptr;
            };
            const std::size_t n = piece.size();
            for (std::size_t k = 0; k < n; ++k) {
                if (k + rowsAhead < n)
                    if (const Row* r = rowOf(k + rowsAhead))
                        __builtin_prefetch(r);
                if (k + entriesAhead < n)
                    if (const Row* r = rowOf(k + entriesAhead))
                        __builtin_prefetch(&r->entry());
                if (k + textsAhead < n)
                    if (const Row* r = rowOf(k + textsAhead)) {
                        r->name().prefetch();
                        r->path().prefetch();
                    }
                const Row* row = rowOf(k);
                if (row == nullptr)
                    continue;
                if (!noRemovals && rows.removalPending(static_cast<int>(plan.rowAt(piece[k]))))
                    continue;
                if (test(*row))
                    marks.mark(piece[k]);
            }
        }
    };
    runTasks(std::min(plan.pieces(), static_cast<std::size_t>(std::max(threads, 1))), threads,
             work);
    if (cancelled())
        return std::nullopt;
    return marks.rows(plan, threads);
}

} // namespace kalvendo
