#include "app/analysis_job.h"

#include "analysis/sound_facts.h"
#include "platform/file_system.h"
#include "platform/thread_priority.h"

#include <algorithm>
#include <unordered_set>

namespace kalvendo {

std::vector<AnalysisTask> tasksNeedingAnalysis(const Catalogue& catalogue,
                                               const FactsTable& facts) {
    std::vector<AnalysisTask> tasks;
    std::unordered_set<FactsKey, FactsKeyHash> seen;
    for (const SampleRecord& entry : catalogue) {
        FactsKey key{entry.medium.str(), entry.folderPath.str(), entry.fileName.str()};
        if (seen.contains(key))
            continue;
        std::string path = joinPath(entry.folderPath, entry.fileName);
        const std::optional<FileStamp> stamp = fileStamp(path);
        if (!stamp)
            continue;
        const FactsRecord* known = facts.find(key);
        if (known && known->sizeBytes == stamp->sizeBytes && known->modifiedNs == stamp->modifiedNs)
            continue;
        seen.insert(key);
        tasks.push_back({std::move(key), std::move(path)});
    }
    return tasks;
}

std::optional<AnalysisOutcome> analyseTask(const AnalysisTask& task,
                                           const std::atomic<bool>* cancel) {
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
    const auto count = std::clamp<std::size_t>(static_cast<std::size_t>(std::max(threads, 1)), 1,
                                               std::max<std::size_t>(tasks_.size(), 1));
    for (std::size_t i = 0; i < count; ++i)
        workers_.emplace_back([this] { work(); });
}

AnalysisJob::~AnalysisJob() {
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
        const std::size_t i = next_.fetch_add(1);
        if (i >= tasks_.size() || cancel_.load())
            break;
        std::optional<AnalysisOutcome> outcome = analyseTask(tasks_[i], &cancel_);
        if (outcome && !cancel_.load()) {
            const std::lock_guard lock(resultsMutex_);
            results_.push_back(std::move(*outcome));
        }
        done_.fetch_add(1);
    }
    stopped_.fetch_add(1);
}

int defaultAnalysisThreads() {
    const unsigned cores = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(cores == 0 ? 2u : cores - cores / 4, 1u, 16u));
}

void putOutcomes(FactsTable& facts, std::vector<AnalysisOutcome> outcomes) {
    for (AnalysisOutcome& outcome : outcomes)
        facts.put(outcome.key, std::move(outcome.record));
}

} // namespace kalvendo
