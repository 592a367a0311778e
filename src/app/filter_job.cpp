/*
 * Finds the rows a filter query matches, either while the caller waits or on a worker. filterRows
 * and FilterJob share filterRowsAmong, which tests by entries when entryPlacesFor gave places and
 * the query allows it, and goes row by row otherwise. Each start stops the run before it and takes
 * a new number; the worker leaves its result under the mutex for takeResult, while atomics carry
 * the cancel request and the end.
 */
#include "app/filter_job.h"

#include "core/row_scan.h"

#include <algorithm>

namespace kalvendo {

namespace {

std::optional<std::vector<std::uint32_t>> filterRowsAmong(const FilterCandidates& candidates,
                                                          const EntryPlaces* places,
                                                          const FilterQuery& query, int threads,
                                                          const std::atomic<bool>* cancel) {
    const RowFactsSource* facts = candidates.rows.facts();
    // Places alone are not enough: a query that cannot be answered by entry falls through to the
    // scan of rows below.
    if (places != nullptr && FilterMatcher::answersByEntry(query)) {
        struct Tests {
            std::unique_ptr<FilterMatcher> matcher;
            std::uint8_t entry(const SampleRecord& e) { return matcher->entryAnswer(e); }
            bool row(const Row& r, std::uint8_t answer) { return matcher->rowAnswer(r, answer); }
            bool whole(const Row& r) { return matcher->matches(r); }
        };
        return matchingRowsByEntries(
            candidates.rows, *places, candidates.given, threads, cancel,
            [&query, facts] { return Tests{std::make_unique<FilterMatcher>(query, facts)}; });
    }
    const RowScanPlan plan(candidates.rows, candidates.given, threads, false);
    return matchingRows(candidates.rows, plan, threads, cancel, [&query, facts] {
        return [matcher = std::make_shared<FilterMatcher>(query, facts)](const Row& row) {
            return matcher->matches(row);
        };
    });
}

} // namespace

std::optional<EntryPlaces> entryPlacesFor(const FilterCandidates& candidates) {
    const Catalogue* entries = candidates.rows.entries();
    if (entries == nullptr)
        return std::nullopt;
    // Few rows are read through the rows sooner than every entry in memory.
    const std::size_t rows = candidates.given
                                 ? candidates.given->size()
                                 : static_cast<std::size_t>(candidates.rows.settledCount());
    // With 80,000 entries, 9,999 rows give nothing and 10,000 give places. The max keeps a
    // negative count from turning into a huge unsigned one.
    if (rows < static_cast<std::size_t>(std::max(entries->count(), 0)) / 8)
        return std::nullopt;
    return EntryPlaces::of(*entries);
}

std::optional<std::vector<std::uint32_t>> filterRows(const FilterCandidates& candidates,
                                                     const FilterQuery& query, int threads,
                                                     const std::atomic<bool>* cancel) {
    const std::optional<EntryPlaces> places = entryPlacesFor(candidates);
    return filterRowsAmong(candidates, places ? &*places : nullptr, query, threads, cancel);
}

FilterJob::FilterJob(int threads, Finished finished)
    : threads_(std::max(threads, 1)), finished_(std::move(finished)) {}

FilterJob::~FilterJob() {
    stop();
}

std::uint64_t FilterJob::start(std::shared_ptr<const FilterQuery> query,
                               FilterCandidates candidates) {
    // The old worker is joined before the flags are reset; otherwise clearing cancel_ could let it
    // run on.
    stop();
    const std::uint64_t run = ++runs_;
    cancel_ = false;
    ended_ = false;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        result_.reset();
    }
    // Where the entries lie is taken here, where the catalogue changes.
    worker_ = std::thread([this, run, query = std::move(query), candidates,
                           places = entryPlacesFor(candidates)] {
        // candidates was copied, but the copy still refers to the caller's rows and row numbers,
        // so both must outlive the run.
        std::optional<std::vector<std::uint32_t>> rows =
            filterRowsAmong(candidates, places ? &*places : nullptr, *query, threads_, &cancel_);
        const bool found = rows.has_value();
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            result_ = Result{run, std::move(rows)};
        }
        // Set after the result is stored, so that once the run counts as ended its result can be
        // taken.
        ended_ = true;
        if (found && finished_)
            finished_(run);
    });
    return run;
}

void FilterJob::stop() {
    // A run that ended by itself is still joinable, and its thread must be joined before worker_
    // is assigned or destroyed.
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
    // A moved-from optional still holds a value, so without the reset a second call would get a
    // hollow result.
    result_.reset();
    return result;
}

} // namespace kalvendo
