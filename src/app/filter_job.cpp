#include "app/filter_job.h"

#include "core/row_scan.h"

#include <algorithm>

namespace kalvendo {

std::optional<std::vector<std::uint32_t>> filterRows(const FilterCandidates& candidates,
                                                     const FilterQuery& query, int threads,
                                                     const std::atomic<bool>* cancel) {
    // In list order: grouping the rows by memory made the filter no faster at 10M
    // rows and slower at 1M (it reads the rows themselves out of order instead).
    const RowScanPlan plan(candidates.rows, candidates.given, threads, false);
    const RowFactsSource* facts = candidates.rows.facts();
    return matchingRows(candidates.rows, plan, threads, cancel, [&query, facts] {
        return [matcher = std::make_shared<FilterMatcher>(query, facts)](const Row& row) {
            return matcher->matches(row);
        };
    });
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
