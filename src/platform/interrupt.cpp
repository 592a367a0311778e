/*
 * Turns the first stop signal into a flag that running work can poll, and puts the default action
 * back for the signal that came, so that its repeat ends the process.
 */
#include "platform/interrupt.h"

#include <csignal>

namespace kalvendo {

namespace {

std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

constexpr int stopSignals[] = {SIGINT, SIGTERM, SIGHUP};

void onInterrupt(int signal) {
    interrupted.store(true);
    // The next one ends the process.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
}

void install() {
    sigset_t unblock;
    sigemptyset(&unblock);
    for (const int signal : stopSignals) {
        struct sigaction before {};
        if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = onInterrupt;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
        // Collected here and unblocked after the loop, so that a pending signal meets the handler
        // and not the default action.
        sigaddset(&unblock, signal);
    }
    ::pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
}

} // namespace

const std::atomic<bool>& stopOnInterrupt() {
    // The initialiser of the static runs install once, even when several threads ask together.
    static const bool installed = (install(), true);
    (void)installed;
    return interrupted;
}

} // namespace kalvendo
