#pragma once

namespace kalvendo {

// Makes the calling thread yield to everything else: the lowest useful CPU
// priority (nice 19) and the idle I/O class, where the system has them, so that
// background work never makes playing or the window wait. False when the system
// refused both.
bool lowerThreadPriority();

// Whether standard error goes to a terminal.
bool standardErrorIsTerminal();

} // namespace kalvendo
