#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace kalvendo {

// How many threads the long passes over every entry use: one per processor, at
// most eight, as more only wait for memory.
inline int workerThreads() {
    const unsigned processors = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(processors, 1u, 8u));
}

// Runs task(0) ... task(tasks - 1) on up to threads threads, each task once, the
// calling thread taking its share; returns when all have run. The first exception
// that a task throws is thrown again here once every thread has stopped; tasks not
// yet started then do not run.
//
// With waiting, the calling thread runs no task but calls waiting() about every
// 30 ms until the tasks are done, for a progress display.
template <typename Task, typename Waiting>
void runTasks(std::size_t tasks, int threads, Task&& task, Waiting&& waiting) {
    constexpr bool waits = !std::is_same_v<std::decay_t<Waiting>, std::nullptr_t>;
    const std::size_t wanted =
        std::min<std::size_t>(tasks, static_cast<std::size_t>(std::max(threads, 1)));
    const std::size_t helpers = waits ? wanted : wanted - (tasks > 0);
    if (helpers == 0) {
        for (std::size_t i = 0; i < tasks; ++i)
            task(i);
        return;
    }
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::exception_ptr failure;
    std::atomic_flag failureTaken;
    std::mutex mutex;
    std::condition_variable allDone;
    std::size_t running = 0;
    auto work = [&] {
        for (;;) {
            const std::size_t i = next.fetch_add(1);
            if (i >= tasks || failed.load())
                return;
            try {
                task(i);
            } catch (...) {
                if (!failureTaken.test_and_set())
                    failure = std::current_exception();
                failed.store(true);
            }
        }
    };
    auto helper = [&] {
        work();
        const std::lock_guard lock(mutex);
        if (--running == 0)
            allDone.notify_all();
    };
    std::vector<std::thread> workers;
    workers.reserve(helpers);
    try {
        for (std::size_t i = 0; i < helpers; ++i) {
            {
                const std::lock_guard lock(mutex);
                ++running;
            }
            try {
                workers.emplace_back(helper);
            } catch (...) {
                const std::lock_guard lock(mutex);
                --running;
                throw;
            }
        }
    } catch (...) {
        // No thread to be had: the ones started and this one do the work.
    }
    if constexpr (waits) {
        std::unique_lock lock(mutex);
        while (running > 0) {
            if (allDone.wait_for(lock, std::chrono::milliseconds(30), [&] { return running == 0; }))
                break;
            lock.unlock();
            waiting();
            lock.lock();
        }
    }
    work();
    for (std::thread& worker : workers)
        worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

template <typename Task> void runTasks(std::size_t tasks, int threads, Task&& task) {
    runTasks(tasks, threads, std::forward<Task>(task), nullptr);
}

} // namespace kalvendo
