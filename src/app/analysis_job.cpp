/*
 * Finds the catalogue entries whose files lack current facts, decodes those files on background
 * threads and hands the results back for the facts table. The tasks chosen by tasksNeedingAnalysis
 * go to an AnalysisJob, whose workers claim them by index from one atomic counter and run
 * analyseTask on each. Outcomes gather in a list under a mutex until takeResults empties it, and
 * putOutcomes then stores them. The task list is const once the job exists, so workers read it
 * without a lock.
 */
#include "app/analysis_job.h"

#include "analysis/sound_facts.h"
#include "core/parallel.h"
#include "platform/file_system.h"
#include "platform/thread_priority.h"

#include <algorithm>
#include <unordered_set>

namespace kalvendo {

namespace {

// The tasks among stretch entries from first, in their order, before the check
// for keys seen earlier. Entries of one folder follow one another: the folder is
// looked up once for all of them, and where it cannot be, none of its files can.
std::vector<AnalysisTask> tasksOfStretch(const Catalogue& catalogue, Catalogue::Position first,
                                         std::size_t stretch, const FactsTable& facts,
                                         const std::atomic<bool>* cancel) {
    std::vector<AnalysisTask> tasks;
    std::uintptr_t lastFolder = 0;
    bool folderThere = true;
    std::string path;
    for (std::size_t i = 0; i < stretch && first; ++i) {
        if (cancel != nullptr && cancel->load(std::memory_order_relaxed))
            break;
        const SampleRecord& entry = catalogue.getNext(first);
        // Storage keys are compared, not texts. An entry without a folder skips the check and
        // leaves the remembered folder as it was.
        if (!entry.folderPath.empty() && entry.folderPath.storageKey() != lastFolder) {
            lastFolder = entry.folderPath.storageKey();
            folderThere = pathExists(entry.folderPath.str());
        }
        if (!entry.folderPath.empty() && !folderThere)
            continue;
        path = joinPath(entry.folderPath, entry.fileName);
        const std::optional<FileStamp> stamp = fileStamp(path);
        if (!stamp)
            continue;
        FactsKey key{entry.medium.str(), entry.folderPath.str(), entry.fileName.str()};
        const FactsRecord* known = facts.find(key);
        // Any difference in size or time counts, even an older time. A record with frames -1
        // matches here too, so an undecodable file is not tried again until it changes.
        if (known && known->sizeBytes == stamp->sizeBytes && known->modifiedNs == stamp->modifiedNs)
            continue;
        tasks.push_back({std::move(key), std::move(path)});
    }
    return tasks;
}

} // namespace

std::vector<AnalysisTask> tasksNeedingAnalysis(const Catalogue& catalogue, const FactsTable& facts,
                                               const std::atomic<bool>* cancel) {
    // Looking up ten million files takes seconds on one thread: stretches of the
    // catalogue are looked at on several, and their tasks joined in order.
    constexpr std::size_t stretch = 1 << 15;
    std::vector<Catalogue::Position> starts;
    std::size_t i = 0;
    for (Catalogue::Position p = catalogue.getHeadPosition(); p; ++i) {
        // With 70000 entries, starts are kept at 0, 32768 and 65536, and the last stretch covers
        // the remaining 4464.
        if (i % stretch == 0) {
            if (cancel != nullptr && cancel->load(std::memory_order_relaxed))
                return {};
            starts.push_back(p);
        }
        catalogue.getNext(p);
    }
    // Sized beforehand, so that each stretch writes only its own slot and needs no lock.
    std::vector<std::vector<AnalysisTask>> found(starts.size());
    runTasks(starts.size(), workerThreads(), [&](std::size_t s) {
        found[s] = tasksOfStretch(catalogue, starts[s], stretch, facts, cancel);
    });
    std::vector<AnalysisTask> tasks;
    std::unordered_set<FactsKey, FactsKeyHash> seen;
    for (std::vector<AnalysisTask>& part : found) {
        for (AnalysisTask& task : part)
            if (seen.insert(task.key).second)
                tasks.push_back(std::move(task));
        // The swap frees the part's memory at once, which clear would not do.
        std::vector<AnalysisTask>().swap(part);
    }
    return tasks;
}

std::optional<AnalysisOutcome> analyseTask(const AnalysisTask& task,
                                           const std::atomic<bool>* cancel) {
    // The stamp is taken before decoding: if the file changes meanwhile, the record keeps the old
    // stamp and the next search finds the file again.
    const std::optional<FileStamp> stamp = fileStamp(task.path);
    if (!stamp)
        return std::nullopt;
    AnalysisResult result = analyseSound(task.path, cancel);
    AnalysisOutcome outcome{task.key, {stamp->sizeBytes, stamp->modifiedNs, {}}};
    switch (result.status) {
    case AnalysisStatus::Done:
        outcome.record.facts = std::move(result.facts);
        return outcome;
    case AnalysisStatus::NotDecodable:
        outcome.record.facts.frames = -1;
        return outcome;
    case AnalysisStatus::NotOpened:
    case AnalysisStatus::Cancelled:
        break;
    }
    return std::nullopt;
}

AnalysisJob::AnalysisJob(std::vector<AnalysisTask> tasks, int threads) : tasks_(std::move(tasks)) {
    // At least one worker and no more than there are tasks: 8 threads for 3 tasks give 3, and 0
    // threads give 1.
    const auto count = std::clamp<std::size_t>(static_cast<std::size_t>(std::max(threads, 1)), 1,
                                               std::max<std::size_t>(tasks_.size(), 1));
    for (std::size_t i = 0; i < count; ++i)
        workers_.emplace_back([this] { work(); });
}

AnalysisJob::~AnalysisJob() {
    // Without this, the wait would last until every remaining task was decoded.
    cancel();
    wait();
}

void AnalysisJob::cancel() {
    cancel_.store(true);
}

void AnalysisJob::wait() {
    for (std::thread& worker : workers_)
        if (worker.joinable())
            worker.join();
}

std::vector<AnalysisOutcome> AnalysisJob::takeResults() {
    std::vector<AnalysisOutcome> taken;
    const std::lock_guard lock(resultsMutex_);
    taken.swap(results_);
    return taken;
}

void AnalysisJob::work() {
    lowerThreadPriority();
    for (;;) {
        // Each worker gets a different index. One claimed after cancelling is dropped and never
        // counted in done_, which is why finished() also looks at stopped_.
        const std::size_t i = next_.fetch_add(1);
        if (i >= tasks_.size() || cancel_.load())
            break;
        std::optional<AnalysisOutcome> outcome = analyseTask(tasks_[i], &cancel_);
        if (outcome && !cancel_.load()) {
            const std::lock_guard lock(resultsMutex_);
            results_.push_back(std::move(*outcome));
        }
        // Counted after the result is stored, so once done_ reaches the total, every result can be
        // taken.
        done_.fetch_add(1);
    }
    stopped_.fetch_add(1);
}

int defaultAnalysisThreads() {
    const unsigned cores = std::thread::hardware_concurrency();
    // About three quarters of the cores: 8 give 6, 32 give 24 and are held to 16; an unknown count
    // (0) gives 2.
    return static_cast<int>(std::clamp(cores == 0 ? 2u : cores - cores / 4, 1u, 16u));
}

void putOutcomes(FactsTable& facts, std::vector<AnalysisOutcome> outcomes) {
    for (AnalysisOutcome& outcome : outcomes)
        facts.put(outcome.key, std::move(outcome.record));
}

} // namespace kalvendo
