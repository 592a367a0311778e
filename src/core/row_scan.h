#pragma once

#include "core/catalogue.h"
#include "core/parallel.h"
#include "core/sorted_rows.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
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
    std::optional<std::span<const std::uint32_t>> given() const { return given_; }
    // The pieces: places of rows given, grouped by region (or one after another).
    struct Piece {
        std::size_t first, places;
        const std::uint32_t* order; // nullptr: places first, first + 1, ...
        std::size_t size() const { return places; }
        std::size_t operator[](std::size_t k) const {
            return order != nullptr ? order[k] : first + k;
        }
    };
    std::size_t pieces() const { return starts_.empty() ? 0 : starts_.size() - 1; }
    Piece piece(std::size_t p) const {
        return {starts_[p], starts_[p + 1] - starts_[p],
                order_.empty() ? nullptr : order_.data() + starts_[p]};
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
    // The rows marked, in the order of the rows given (or of every row).
    std::vector<std::uint32_t> rows(std::optional<std::span<const std::uint32_t>> given,
                                    int threads) const;
    std::vector<std::uint32_t> rows(const RowScanPlan& plan, int threads) const {
        return rows(plan.given(), threads);
    }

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
            const RowScanPlan::Piece piece = plan.piece(p);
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

// The places of a catalogue's entries in the order they lie in memory, for a pass
// that reads every entry one after another (and the processor fetches ahead)
// instead of through the rows, whose entries lie scattered: rows in list order
// wait for memory at every entry and at every name. Taken on the thread that
// changes the catalogue; until the pass ends, the entries that rows show must stay
// (they leave only after whatever reads the rows has let go of them). Entries added
// meanwhile lie beyond these places or on places that held none, which are passed over.
class EntryPlaces {
  public:
    // Nothing when too many places hold no entry for a pass over them to pay.
    static std::optional<EntryPlaces> of(const Catalogue& catalogue);

    std::size_t count() const { return count_; }
    static constexpr std::size_t none = ~std::size_t{0};
    // The place of the entry at this address, or none when it is not one of these.
    std::size_t placeOf(const SampleRecord* entry) const {
        const auto address = reinterpret_cast<std::uintptr_t>(entry);
        const std::uint64_t window = address >> windowShift;
        for (std::size_t slot = windowSlot(window);; slot = (slot + 1) & (windows_.size() - 1)) {
            const Window& w = windows_[slot];
            if (w.stretch == noStretch)
                return none;
            if (w.window != window)
                continue;
            for (std::size_t s = w.stretch; s < stretches_.size() && stretches_[s].start <= address;
                 ++s) {
                const Stretch& stretch = stretches_[s];
                const std::uintptr_t offset = address - stretch.start;
                // offset / stride, exact: the stride's odd part times its inverse
                // gives a small quotient only for a multiple of it.
                if ((offset & lowMask_) != 0)
                    continue;
                const std::uint64_t q = (offset >> strideShift_) * oddInverse_;
                if (q < stretch.places)
                    return stretch.firstPlace + q;
            }
            return none;
        }
    }

    // The pieces of places that a pass hands to its threads, and the record at a place
    // of a piece.
    struct Piece {
        std::size_t stretch, first, places; // first: the first place of all in the piece
    };
    const std::vector<Piece>& pieces() const { return pieces_; }
    const SampleRecord& record(const Piece& piece, std::size_t k) const {
        const Stretch& stretch = stretches_[piece.stretch];
        return *reinterpret_cast<const SampleRecord*>(
            stretch.start + (piece.first - stretch.firstPlace + k) * stride_);
    }
    // The places that hold no entry, ascending.
    const std::vector<std::size_t>& freePlaces() const { return free_; }

  private:
    static constexpr unsigned windowShift = 21;
    static constexpr std::uint32_t noStretch = ~std::uint32_t{0};
    struct Stretch {
        std::uintptr_t start;
        std::size_t places, firstPlace;
    };
    // The first stretch (by address) that reaches into a window of 2 MiB.
    struct Window {
        std::uint64_t window = 0;
        std::uint32_t stretch = noStretch;
    };
    std::size_t windowSlot(std::uint64_t window) const {
        return static_cast<std::size_t>((window * 0x9e3779b97f4a7c15u) >> 40) &
               (windows_.size() - 1);
    }

    std::vector<Stretch> stretches_; // by address
    std::vector<Window> windows_;
    std::vector<Piece> pieces_;
    std::vector<std::size_t> free_;
    std::size_t count_ = 0, stride_ = 0;
    unsigned strideShift_ = 0;
    std::uintptr_t lowMask_ = 0;
    std::uint64_t oddInverse_ = 1;
};

// One byte for each of count places, in huge pages where the system has them: the
// rows in list order read them from anywhere, which costs a walk of the page tables
// at nearly every row in pages of the ordinary size.
class PlaceAnswers {
  public:
    explicit PlaceAnswers(std::size_t count);
    ~PlaceAnswers();
    PlaceAnswers(const PlaceAnswers&) = delete;
    PlaceAnswers& operator=(const PlaceAnswers&) = delete;
    std::uint8_t* data() const { return data_; }

  private:
    std::uint8_t* data_;
    std::size_t bytes_;
};

// The rows given (or every settled row) for which the tests made by makeTests (one
// set on each thread of each pass) hold, in the order given; nothing when cancel is
// set before the end. The tests are asked in two passes: entry(const SampleRecord&)
// for every entry in places, in the order of memory, gives one byte: 0, its row does
// not match; 1, it matches; anything else, row(const Row&, that byte) decides, in a
// pass over the rows in the order given. whole(const Row&) decides for a row whose
// entry is not in places (a row of its own copy). Rows whose removal is pending are
// left out. The rows must not change meanwhile. Costs one byte a place while it runs.
template <typename MakeTests>
std::optional<std::vector<std::uint32_t>>
matchingRowsByEntries(const SortedRows& rows, const EntryPlaces& places,
                      std::optional<std::span<const std::uint32_t>> given, int threads,
                      const std::atomic<bool>* cancel, MakeTests&& makeTests) {
    auto cancelled = [cancel] { return cancel && cancel->load(std::memory_order_relaxed); };
    threads = std::max(threads, 1);
    const PlaceAnswers answers(places.count());
    {
        const std::vector<EntryPlaces::Piece>& pieces = places.pieces();
        const std::vector<std::size_t>& free = places.freePlaces();
        std::atomic<std::size_t> next{0};
        runTasks(std::min(pieces.size(), static_cast<std::size_t>(threads)), threads,
                 [&](std::size_t) {
                     auto tests = makeTests();
                     for (;;) {
                         const std::size_t p = next.fetch_add(1, std::memory_order_relaxed);
                         if (p >= pieces.size() || cancelled())
                             return;
                         const EntryPlaces::Piece& piece = pieces[p];
                         auto gap = std::lower_bound(free.begin(), free.end(), piece.first);
                         constexpr std::size_t textsAhead = 8;
                         for (std::size_t k = 0; k < piece.places; ++k) {
                             if (k + textsAhead < piece.places) {
                                 const SampleRecord& ahead = places.record(piece, k + textsAhead);
                                 ahead.fileName.prefetch();
                             }
                             const std::size_t place = piece.first + k;
                             if (gap != free.end() && *gap == place) {
                                 ++gap;
                                 answers.data()[place] = 0;
                                 continue;
                             }
                             answers.data()[place] = tests.entry(places.record(piece, k));
                         }
                     }
                 });
    }
    if (cancelled())
        return std::nullopt;
    const bool noRemovals = !rows.anyRemovalPending();
    const auto settled = static_cast<std::uint32_t>(rows.settledCount());
    const std::size_t count = given ? given->size() : settled;
    constexpr std::size_t pieceRows = 8192;
    const std::size_t pieces = (count + pieceRows - 1) / pieceRows;
    RowMarks marks(count);
    std::atomic<std::size_t> next{0};
    runTasks(std::min(pieces, static_cast<std::size_t>(threads)), threads, [&](std::size_t) {
        auto tests = makeTests();
        for (;;) {
            const std::size_t p = next.fetch_add(1, std::memory_order_relaxed);
            if (p >= pieces || cancelled())
                return;
            const std::size_t end = std::min(count, (p + 1) * pieceRows);
            // The answers of rows in list order lie anywhere: a batch of rows finds
            // its places and asks for their answers first, then reads them.
            constexpr std::size_t batch = 32;
            std::array<std::size_t, batch> placeOfRow;
            std::array<const Row*, batch> rowAt;
            for (std::size_t from = p * pieceRows; from < end; from += batch) {
                const std::size_t n = std::min(batch, end - from);
                for (std::size_t j = 0; j < n; ++j) {
                    const std::size_t i = from + j;
                    const std::uint32_t r = given ? (*given)[i] : static_cast<std::uint32_t>(i);
                    rowAt[j] = nullptr;
                    if (r >= settled || (!noRemovals && rows.removalPending(static_cast<int>(r))))
                        continue;
                    const Row& row = rows.settledAt(static_cast<int>(r));
                    rowAt[j] = &row;
                    placeOfRow[j] =
                        row.ownsCopy() ? EntryPlaces::none : places.placeOf(&row.entry());
                    if (placeOfRow[j] != EntryPlaces::none)
                        __builtin_prefetch(answers.data() + placeOfRow[j]);
                }
                for (std::size_t j = 0; j < n; ++j) {
                    const Row* row = rowAt[j];
                    if (row == nullptr)
                        continue;
                    bool match;
                    if (placeOfRow[j] == EntryPlaces::none) {
                        match = tests.whole(*row);
                    } else {
                        const std::uint8_t answer = answers.data()[placeOfRow[j]];
                        match = answer == 1 || (answer > 1 && tests.row(*row, answer));
                    }
                    if (match)
                        marks.mark(from + j);
                }
            }
        }
    });
    if (cancelled())
        return std::nullopt;
    return marks.rows(given, threads);
}

} // namespace kalvendo
