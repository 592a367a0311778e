#pragma once

#include "core/filter_query.h"
#include "core/row_scan.h"
#include "core/sorted_rows.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

namespace kalvendo {

// The rows among which a filter looks: the settled rows, all of them in list
// order or those given (row numbers, in the order they are to be shown).
struct FilterCandidates {
    const SortedRows& rows;
    std::optional<std::span<const std::uint32_t>> given; // none: every row
};

// Where the entries of the candidates' rows lie, when reading every entry in the
// order of memory pays: many candidates, and a catalogue known to the rows. Taken
// on the thread that changes the catalogue.
std::optional<EntryPlaces> entryPlacesFor(const FilterCandidates& candidates);

// The rows of candidates that match query, in the candidates' order, looked for on
// threads threads (the calling one among them). Rows whose removal is pending are
// left out. Nothing when cancel is set before the end. The rows and the candidates
// must not change meanwhile, nor the catalogue on other threads.
std::optional<std::vector<std::uint32_t>> filterRows(const FilterCandidates& candidates,
                                                     const FilterQuery& query, int threads,
                                                     const std::atomic<bool>* cancel = nullptr);

// A filter that runs while its caller goes on: each start cancels the run before.
// Until a run has ended or been stopped, the rows and the candidates it was given
// must not change: stop it first.
class FilterJob {
  public:
    // How a run ended: the rows that match (none when stopped), for the start that
    // returned run.
    struct Result {
        std::uint64_t run = 0;
        std::optional<std::vector<std::uint32_t>> rows;
    };
    // Told on the run's own thread when a run has ended with its rows; it may not
    // call this job, only hand the news to the caller's thread.
    using Finished = std::function<void(std::uint64_t run)>;

    explicit FilterJob(int threads, Finished finished = {});
    ~FilterJob();
    FilterJob(const FilterJob&) = delete;
    FilterJob& operator=(const FilterJob&) = delete;

    std::uint64_t start(std::shared_ptr<const FilterQuery> query, FilterCandidates candidates);
    // Cancels the run and waits until its threads have let go of the rows; a
    // result not yet taken is dropped, as it may speak of rows that change next.
    void stop();
    bool running() const { return worker_.joinable() && !ended_.load(); }
    // The result of the last run when it has ended; each result is taken once.
    std::optional<Result> takeResult();
    int threads() const { return threads_; }

  private:
    int threads_;
    Finished finished_;
    std::thread worker_;
    std::atomic<bool> cancel_{false}, ended_{false};
    std::uint64_t runs_ = 0;
    std::mutex mutex_;
    std::optional<Result> result_;
};

} // namespace kalvendo
