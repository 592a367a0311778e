#include "app/filter_job.h"

#include <algorithm>
#include <array>

namespace kalvendo {

namespace {

// Rows are handed out in chunks: small enough that a cancel is seen within a
// fraction of a millisecond and that threads end together, large enough that
// handing them out costs nothing.
constexpr std::size_t chunkRows = 8192;
// How far ahead the entries, and then their names, are fetched from memory: rows
// in list order lie far apart from their entries.
constexpr std::size_t entriesAhead = 16, textsAhead = 8, ringSize = 64;

class Scan {
  public:
    Scan(const FilterCandidates& candidates, const FilterQuery& query,
         const std::atomic<bool>* cancel)
        : rows_(candidates.rows), given_(candidates.given), query_(query), cancel_(cancel),
          count_(given_ ? given_->size() : static_cast<std::size_t>(rows_.settledCount())),
          chunks_((count_ + chunkRows - 1) / chunkRows), noRemovals_(!rows_.anyRemovalPending()) {}

    void work() {
        FilterMatcher matcher(query_);
        for (;;) {
            const std::size_t chunk = next_.fetch_add(1, std::memory_order_relaxed);
            if (chunk >= chunks_.size() || cancelled())
                return;
            scanChunk(chunk, matcher);
        }
    }

    std::optional<std::vector<std::uint32_t>> result() const {
        if (cancelled())
            return std::nullopt;
        std::size_t total = 0;
        for (const auto& chunk : chunks_)
            total += chunk.size();
        std::vector<std::uint32_t> rows;
        rows.reserve(total);
        for (const auto& chunk : chunks_)
            rows.insert(rows.end(), chunk.begin(), chunk.end());
        return rows;
    }

  private:
    bool cancelled() const { return cancel_ && cancel_->load(std::memory_order_relaxed); }

    std::uint32_t rowAt(std::size_t i) const {
        return given_ ? (*given_)[i] : static_cast<std::uint32_t>(i);
    }

    void scanChunk(std::size_t chunk, FilterMatcher& matcher) {
        const std::size_t first = chunk * chunkRows, end = std::min(count_, first + chunkRows);
        const auto settled = static_cast<std::uint32_t>(rows_.settledCount());
        // The rows ahead, fetched in two steps: first their entries, and once an
        // entry is in, the texts it points to. Rows in list order lie far from their
        // entries, and the entries from their texts, so each row waits on memory
        // unless many are on their way at once.
        std::array<const Row*, ringSize> ahead{};
        auto fetchEntry = [&](std::size_t i) {
            const std::uint32_t row = rowAt(i);
            const Row* r = row < settled ? &rows_.settledAt(static_cast<int>(row)) : nullptr;
            ahead[i % ringSize] = r;
            if (r) {
                const auto* entry = reinterpret_cast<const char*>(&r->entry());
                __builtin_prefetch(entry);
            }
        };
        auto fetchTexts = [&](std::size_t i) {
            if (const Row* r = ahead[i % ringSize]) {
                r->name().prefetch();
                r->path().prefetch();
            }
        };
        for (std::size_t i = first; i < std::min(end, first + entriesAhead); ++i)
            fetchEntry(i);
        for (std::size_t i = first; i < std::min(end, first + textsAhead); ++i)
            fetchTexts(i);
        std::vector<std::uint32_t>& found = chunks_[chunk];
        for (std::size_t i = first; i < end; ++i) {
            if (i + entriesAhead < end)
                fetchEntry(i + entriesAhead);
            if (i + textsAhead < end)
                fetchTexts(i + textsAhead);
            const Row* row = ahead[i % ringSize];
            // A row on its way out may show an entry that is already gone.
            if (row && (noRemovals_ || !rows_.removalPending(static_cast<int>(rowAt(i)))) &&
                matcher.matches(*row))
                found.push_back(rowAt(i));
        }
    }

    const SortedRows& rows_;
    const std::optional<std::span<const std::uint32_t>> given_;
    const FilterQuery& query_;
    const std::atomic<bool>* cancel_;
    const std::size_t count_;
    std::vector<std::vector<std::uint32_t>> chunks_;
    std::atomic<std::size_t> next_{0};
    const bool noRemovals_;
};

} // namespace

std::optional<std::vector<std::uint32_t>> filterRows(const FilterCandidates& candidates,
                                                     const FilterQuery& query, int threads,
                                                     const std::atomic<bool>* cancel) {
    Scan scan(candidates, query, cancel);
    const std::size_t count = candidates.given
                                  ? candidates.given->size()
                                  : static_cast<std::size_t>(candidates.rows.settledCount());
    // A few rows are not worth a thread.
    const std::size_t helpers = std::min<std::size_t>(
        static_cast<std::size_t>(std::max(threads, 1)) - 1, count / (4 * chunkRows));
    std::vector<std::thread> pool;
    pool.reserve(helpers);
    for (std::size_t t = 0; t < helpers; ++t)
        pool.emplace_back([&scan] { scan.work(); });
    scan.work();
    for (std::thread& thread : pool)
        thread.join();
    return scan.result();
}

FilterJob::FilterJob(int threads, Finished finished)
    : threads_(std::max(threads, 1)), finished_(std::move(finished)) {}

FilterJob::~FilterJob() {
    stop();
}

std::uint64_t FilterJob::start(std::shared_ptr<const FilterQuery> query,
                               FilterCandidates candidates) {
    stop();
    const std::uint64_t run = ++runs_;
    cancel_ = false;
    ended_ = false;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        result_.reset();
    }
    worker_ = std::thread([this, run, query = std::move(query), candidates] {
        std::optional<std::vector<std::uint32_t>> rows =
            filterRows(candidates, *query, threads_, &cancel_);
        const bool found = rows.has_value();
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            result_ = Result{run, std::move(rows)};
        }
        ended_ = true;
        if (found && finished_)
            finished_(run);
    });
    return run;
}

void FilterJob::stop() {
    if (worker_.joinable()) {
        cancel_ = true;
        worker_.join();
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    result_.reset();
}

std::optional<FilterJob::Result> FilterJob::takeResult() {
    const std::lock_guard<std::mutex> lock(mutex_);
    std::optional<Result> result = std::move(result_);
    result_.reset();
    return result;
}

} // namespace kalvendo
