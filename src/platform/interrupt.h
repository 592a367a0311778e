#pragma once

#include <atomic>

namespace kalvendo {

// From the first call on, an interrupt (SIGINT, SIGTERM or SIGHUP) no longer ends
// the process: it sets the flag returned, so that the work in progress can stop
// and leave the files it would have written as they were. A second interrupt ends
// the process as usual. A signal the process was started to ignore stays ignored,
// and one that was blocked is let through (one that came already is taken now).
const std::atomic<bool>& stopOnInterrupt();

} // namespace kalvendo
