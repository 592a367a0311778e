/*
 * Lets a test run code that may crash, hang, use up memory or wait on a pipe, without losing the
 * test program. Risky code runs in a forked child, whose end comes back as one number. The memory
 * limit changes the process that calls it, so it fits inside such a child, while the pipe partner
 * works on a thread beside the code under test.
 */
#include "support/hostile_files.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KALVENDO_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KALVENDO_TEST_SANITIZED 1
#endif
#endif

namespace kalvendo::test {

int runInChild(const std::function<int()>& body, bool unprivileged, unsigned timeoutSeconds) {
    // Empties the stdio buffers before the fork; otherwise the child would inherit unwritten text
    // and could print it a second time.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(timeoutSeconds);
        // The group goes first, because after setuid the process may no longer change it. Exit
        // code 100 means that giving up the rights failed.
        if (unprivileged && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(100);
        // Nothing may return into the test framework, which would run on in the child.
        try {
            ::_exit(body());
        } catch (...) {
            ::_exit(102);
        }
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // On Linux a child ended by SIGKILL, signal 9, gives 137, and one stopped by the alarm, signal
    // 14, gives 142.
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 101;
}

bool limitMemoryGrowth(std::size_t extraBytes) {
#ifdef KALVENDO_TEST_SANITIZED
    (void)extraBytes;
    return false;
#else
    unsigned long pages = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr)
        return false;
    // The first number in statm is the total virtual size in pages, the same quantity that
    // RLIMIT_AS limits.
    const bool read = std::fscanf(statm, "%lu", &pages) == 1;
    std::fclose(statm);
    if (!read)
        return false;
    struct rlimit limit {};
    // With 10000 pages of 4096 bytes and 1048576 extra, the limit is 42008576 bytes. The hard
    // limit drops too, so an unprivileged process cannot raise it again.
    limit.rlim_cur = limit.rlim_max =
        pages * static_cast<unsigned long>(::sysconf(_SC_PAGESIZE)) + extraBytes;
    return ::setrlimit(RLIMIT_AS, &limit) == 0;
#endif
}

FifoPartner::FifoPartner(std::string path, Role role, std::string bytes)
    : path_(std::move(path)), bytes_(std::move(bytes)) {
    thread_ = std::thread(role == Writer ? &FifoPartner::write : &FifoPartner::read, this);
}

FifoPartner::~FifoPartner() {
    // Must be set before the join, which could otherwise last until the thread's five-second
    // deadline.
    stop_ = true;
    thread_.join();
}

void FifoPartner::write() {
    // A reader that goes away while we write must not end the test with SIGPIPE.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!stop_ && std::chrono::steady_clock::now() < deadline) {
        const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK); // fails until a reader comes
        if (fd < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        (void)!::write(fd, bytes_.data(), bytes_.size());
        ::close(fd);
        return;
    }
}

void FifoPartner::read() {
    // A non-blocking open for reading succeeds even with no writer there, and it releases a writer
    // that is blocked in its own open.
    const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    char buffer[4096];
    while (fd >= 0 && !stop_ && std::chrono::steady_clock::now() < deadline) {
        // 0 means that no writer has the pipe open, and a negative result usually that it is empty
        // for now. Neither ends the loop, so writers may come one after another.
        if (::read(fd, buffer, sizeof buffer) <= 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (fd >= 0)
        ::close(fd);
}

std::string makeFifo(const std::string& path) {
    if (::mkfifo(path.c_str(), 0644) != 0)
        throw std::runtime_error("mkfifo failed: " + path);
    return path;
}

} // namespace kalvendo::test
