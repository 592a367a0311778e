#include "platform/thread_priority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kalvendo {

bool lowerThreadPriority() {
#ifdef __linux__
    // On Linux both calls take a thread id and change that thread alone.
    const auto thread = static_cast<id_t>(::syscall(SYS_gettid));
    const bool cpu = ::setpriority(PRIO_PROCESS, thread, 19) == 0;
    constexpr int whoProcess = 1;      // IOPRIO_WHO_PROCESS
    constexpr int idleClass = 3 << 13; // IOPRIO_PRIO_VALUE(IOPRIO_CLASS_IDLE, 0)
    const bool io = ::syscall(SYS_ioprio_set, whoProcess, 0, idleClass) == 0;
    return cpu || io;
#else
    return false;
#endif
}

bool standardErrorIsTerminal() {
    return ::isatty(2) == 1;
}

} // namespace kalvendo
