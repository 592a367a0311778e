#pragma once

#include "analysis/facts_table.h"
#include "core/catalogue.h"

#include <atomic>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kalvendo {

// One file to analyse: the entry's key and the file's full path.
struct AnalysisTask {
    FactsKey key;
    std::string path;
};

// What analysing one file gave. A file that could not be read (gone, or on a
// medium that is not there) gives nothing, so the facts it has stay; a file that is
// read but cannot be decoded gets a record with frames -1.
struct AnalysisOutcome {
    FactsKey key;
    FactsRecord record;
};

// The entries whose files are present and have no facts, or whose size or
// modification time differ from those of their facts; each key once, in catalogue
// order. When cancel is given and becomes true, it stops soon and gives what it found so
// far, which is then no answer.
std::vector<AnalysisTask> tasksNeedingAnalysis(const Catalogue& catalogue, const FactsTable& facts,
                                               const std::atomic<bool>* cancel = nullptr);

// Analyses one file: its stamp before decoding, then its facts. Nothing when the
// file cannot be read or the analysis was cancelled.
std::optional<AnalysisOutcome> analyseTask(const AnalysisTask& task,
                                           const std::atomic<bool>* cancel = nullptr);

// Analyses the tasks on worker threads of the lowest priority, each file once. It
// reads only the tasks it was handed; the thread that owns it collects the results
// in batches with takeResults and alone puts them into the catalogue's facts.
class AnalysisJob {
  public:
    AnalysisJob(std::vector<AnalysisTask> tasks, int threads);
    ~AnalysisJob(); // cancels and waits for the workers
    AnalysisJob(const AnalysisJob&) = delete;
    AnalysisJob& operator=(const AnalysisJob&) = delete;

    void cancel();
    bool cancelled() const { return cancel_.load(); }
    // Waits until every worker has stopped.
    void wait();
    // The results that came in since the last call.
    std::vector<AnalysisOutcome> takeResults();
    std::size_t total() const { return tasks_.size(); }
    // Files finished, with or without a result.
    std::size_t done() const { return done_.load(); }
    bool finished() const {
        return done_.load() == tasks_.size() || stopped_.load() == workers_.size();
    }

  private:
    void work();

    const std::vector<AnalysisTask> tasks_;
    std::atomic<std::size_t> next_{0};
    std::atomic<std::size_t> done_{0};
    std::atomic<std::size_t> stopped_{0};
    std::atomic<bool> cancel_{false};
    std::mutex resultsMutex_;
    std::vector<AnalysisOutcome> results_;
    std::vector<std::thread> workers_;
};

// The threads an analysis uses when none is asked for.
int defaultAnalysisThreads();

// Puts every outcome into the facts table.
void putOutcomes(FactsTable& facts, std::vector<AnalysisOutcome> outcomes);

} // namespace kalvendo
